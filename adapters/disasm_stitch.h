#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/disasm_lines.h"

namespace quillon {

// Joins the outputs of several ndisasm runs over one file, each started at its own place
// ("-e start -o origin+start"), into exactly the listing that one run from the start gives.
//
// Why it is exact: ndisasm reads the file into a 64-byte window and decodes while at least
// 32 bytes of it are left; then it moves the undecoded rest to the window's front and fills
// the window again. An instruction's text and length depend on its bytes, the mode, its
// address and how much of the window is filled behind it (a run of prefixes longer than
// the rest of the window is cut short). So once two runs fill their window from the same
// place, every byte of their state is the same and so is all they write from there on.
// Each run's window starts follow from its own instructions: the first instruction that
// starts more than 32 bytes after the window start begins the next window. The stitcher
// follows those starts for every run and hands over from one run to the next at the first
// window start they share. Until that start is found the earlier run simply goes on, so
// a stretch where the runs never meet is decoded by one run, as one run would.
class DisasmStitcher {
 public:
  // file_size: the file's length; origin: the address of its first byte; starts: where each
  // run's decode begins, increasing, the first at 0 (that run is the plain one).
  DisasmStitcher(uint64_t file_size, uint64_t origin, std::vector<uint64_t> starts);

  // ndisasm's standard output of one run, in pieces as they come.
  void Add(size_t run, std::string_view output);
  // The run's output is complete.
  void End(size_t run);

  // Hands the part of the listing that is known and not yet taken to sink, in order, in one
  // or more pieces: one line per instruction, each ended by "\r\n", as DisasmLineJoiner
  // gives them. Stops early when sink returns false, and returns false then.
  bool Take(const std::function<bool(std::string_view)>& sink);

  // The whole listing has been taken.
  bool Finished() const { return m_finished && m_given.empty(); }
  // The run's output can still be used; when false its process may be stopped.
  bool Needed(size_t run) const;
  // Reading the run now helps: a run that is needed, and either is the one the listing
  // comes from, is waited for, or holds less than buffer_limit bytes not yet used.
  bool Wanted(size_t run, size_t buffer_limit) const;
  // How often the listing went on from a later run.
  size_t Handovers() const { return m_handovers; }

 private:
  // A place where a run fills its window: the file offset, and where the line of the
  // instruction there begins in the run's text (counted from the text's very start).
  struct Window {
    uint64_t pos;
    size_t offset;
  };
  struct Run {
    uint64_t start = 0;
    DisasmLineJoiner joiner;
    std::string text;       // joined lines, from text_base on
    size_t text_base = 0;   // what has been dropped from the front of text
    size_t scanned = 0;     // text is cut into lines up to here
    size_t given = 0;       // text is given out (or dropped) up to here
    uint64_t last_pos = 0;  // of the last line
    bool any_line = false;
    std::vector<Window> windows;  // increasing; those before window_index may be dropped
    size_t window_index = 0;      // the next window to compare (or to probe, for a later run)
    bool windows_open = true;     // more windows may follow
    bool ended = false;
    bool usable = true;  // lines parsed, increasing, from its start on
    bool dropped = false;
  };

  class LineScan;
  enum class Answer { kYes, kNo, kUnknown };
  Answer HasWindowAt(Run& run, uint64_t pos);
  // Gives out the current run's text up to the absolute offset end.
  void GiveOutTo(size_t end);
  void Advance();
  void Compact(Run& run);

  // Text given out and not yet taken: a stretch of one run's text, by absolute offsets.
  struct Given {
    size_t run;
    size_t begin;
    size_t end;
  };

  uint64_t m_file_size;
  uint64_t m_origin;
  std::vector<Run> m_runs;
  size_t m_current = 0;  // the run the listing comes from now
  size_t m_waiting_on = SIZE_MAX;
  bool m_finished = false;
  size_t m_handovers = 0;
  std::vector<Given> m_given;
};

}  // namespace quillon
