/*
 * Reads /proc to tell whether a process has left or become a zombie, to wait for that with a
 * deadline, and to list the children that its threads record.
 */
#include "testsupport/process_gone.h"

#include <dirent.h>

#include <fstream>
#include <string>
#include <thread>

namespace quillon {

bool ProcessGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  // The last ')' ends the command name, which may itself hold ')'; the state letter comes one
  // space after it.
  const size_t close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

bool ProcessGoesAway(pid_t pid, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!ProcessGone(pid)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::vector<pid_t> ChildProcesses(pid_t pid) {
  std::vector<pid_t> children;
  const std::string folder =
      pid == 0 ? std::string("/proc/self/task/") : "/proc/" + std::to_string(pid) + "/task/";
  DIR* tasks = ::opendir(folder.c_str());
  if (!tasks) return children;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    // Each thread keeps its own children file, so the lists of all threads are joined.
    std::ifstream list(folder + task->d_name + "/children");
    for (pid_t pid; list >> pid;) children.push_back(pid);
  }
  ::closedir(tasks);
  return children;
}

}  // namespace quillon
