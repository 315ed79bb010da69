// ecx_asm for Windows: the disassembler Quillon runs. It runs ndisasm.exe (beside it, else
// on the search path) with its own arguments and writes ndisasm's listing in the line form
// the listing reads: one line per instruction (the continuation lines of a long instruction
// joined to it), each ended by "\r\n". A large file is decoded by several ndisasm runs at
// once and stitched into exactly the listing of one run. ndisasm's messages go to standard
// error; the exit status is ndisasm's.

#include <windows.h>

#include <string>
#include <vector>

#include "adapters/adapter-win32.h"
#include "adapters/disasm_run.h"
#include "platform/windows_text-win32.h"

int main() {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  std::vector<std::string> args;
  for (const std::wstring& argument : quillon::AdapterArguments()) {
    args.push_back(quillon::WideToUtf8(argument));
  }
  return quillon::RunDisasm(args, 1, 2);
}
