#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

// Is told of each line a DisasmLineJoiner appends, while that line is still at hand.
class DisasmLineSink {
 public:
  // line: the line as ndisasm wrote it, without its line end (of a joined line, the first
  // one); offset: where the appended line begins in the output.
  virtual void Line(std::string_view line, size_t offset) = 0;

 protected:
  ~DisasmLineSink() = default;
};

// Turns ndisasm's standard output into the listing's line form, a piece at a time: one line
// per instruction, each ended by "\r\n". ndisasm writes the bytes of an instruction longer
// than eight bytes on continuation lines of their own ("         -563412"); their digits are
// joined to the instruction's byte field, so that "00000000  C780000100000100  mov ..." and
// "         -0000" become "00000000  C7800001000001000000  mov ...". Any other text passes
// through with its line ends turned into "\r\n" (a "\r\n" already there stays as it is).
class DisasmLineJoiner {
 public:
  // Appends to out the lines of piece that are known to be whole: a line waits until the
  // start of the next one shows that no continuation follows it. sink, when given, is told
  // of each line.
  void Add(std::string_view piece, std::string* out, DisasmLineSink* sink = nullptr);
  // Appends whatever still waits; a last line without a line end gets none.
  void Finish(std::string* out, DisasmLineSink* sink = nullptr);

 private:
  // Joins what is whole in text (which begins where a line begins), keeps the rest in m_held.
  void Process(std::string_view text, bool at_end, std::string* out, DisasmLineSink* sink);

  std::string m_held;       // begins where a line begins
  bool m_held_open = true;  // m_held has no line end yet
};

// Converts a whole output at once.
std::string JoinDisasmLines(std::string_view output);

// True when line (without its line end) is one of ndisasm's continuation lines.
bool IsContinuationLine(std::string_view line);

}  // namespace quillon
