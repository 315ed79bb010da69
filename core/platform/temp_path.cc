/*
 * Builds temporary file names from a tick count plus a per-reserver counter, and places two of
 * them inside a fresh private directory for the commands. Reserve only tests names through the
 * callback and creates nothing, so ReservePair adds the source path to the taken test for the
 * binary path. ReserveTempPaths makes the directory, and ReleaseTempPaths removes it with its
 * contents and empties the paths.
 */
#include "platform/temp_path.h"

#include <cstdio>

#include "platform/file_ops.h"
#include "platform/tick_count.h"

namespace quillon {

namespace {

std::string Candidate(const std::string& directory, uint32_t n) {
  char name[16];
  // Eight hex digits, ".tmp" and the terminator need 13 bytes, which fit in the 16 here.
  std::snprintf(name, sizeof name, "%x.tmp", static_cast<unsigned>(n));
  return directory + name;
}

}  // namespace

std::string TempPathReserver::Reserve(const std::string& directory, uint32_t tick,
                                      const ExistsTest& exists) {
  std::string prefix = directory;
  if (!prefix.empty() && prefix.back() != kPathSeparator) prefix += kPathSeparator;
  // Adding the count keeps reservations made in one tick apart: two calls at tick 0x10 start at
  // 10.tmp and 11.tmp.
  uint32_t n = tick + m_count;  // wraps at 2^32
  ++m_count;
  std::string path = Candidate(prefix, n);
  while (exists(path)) path = Candidate(prefix, ++n);
  return path;
}

TempPathReserver& ProcessTempPathReserver() {
  static TempPathReserver reserver;
  return reserver;
}

TempPaths ReservePair(const std::string& directory, TempPathReserver& reserver,
                      uint32_t source_tick, uint32_t binary_tick,
                      const TempPathReserver::ExistsTest& exists) {
  TempPaths paths;
  paths.directory = directory;
  paths.source_path = reserver.Reserve(directory, source_tick, exists);
  // Reserving creates no file, so after a skipped name the next reservation in the same
  // millisecond arrives at the source path again; the commands need two files.
  paths.binary_path = reserver.Reserve(directory, binary_tick, [&](const std::string& path) {
    return path == paths.source_path || exists(path);
  });
  return paths;
}

TempPaths ReserveTempPaths(const std::string& parent, TempPathReserver& reserver) {
  const std::optional<std::string> directory = MakePrivateDirectory(parent);
  if (!directory) return TempPaths{};
  const auto exists = [](const std::string& path) { return PathExists(path); };
  // Read before the second TickCount call, so the two ticks may differ.
  const uint32_t source_tick = TickCount();
  return ReservePair(*directory, reserver, source_tick, TickCount(), exists);
}

void ReleaseTempPaths(TempPaths& paths) {
  if (!paths.directory.empty()) RemoveDirectoryTree(paths.directory);
  paths = TempPaths{};
}

}  // namespace quillon
