#pragma once

#include <cstddef>

namespace quillon {

// The most bytes the commands hand to the disassembler or take from the assembler. A
// mebibyte of code makes about 430,000 listing rows and 18 MB of disassembler output, which
// the window takes in about a second; larger inputs are refused with a status message.
inline constexpr size_t kMaxToolBytes = size_t{1} << 20;

// The largest file the assembler may write (its RLIMIT_FSIZE). One byte more than the
// commands accept, so that an output that is too large is still seen as too large; nasm is
// stopped by SIGXFSZ as soon as it writes past it. Without it one line ("resb 0x7fffffff")
// wrote 1.3 GB into the temporary folder within the time limit.
inline constexpr size_t kMaxAssemblerFileBytes = kMaxToolBytes + 1;

// The address space the assembler may take (its RLIMIT_AS). nasm keeps the whole output in
// memory until it ends, so one line ("times 20 incbin ...") took 1 GB in 7 s. The accepted
// inputs stay far below the bound: a mebibyte of output from 262,144 labelled lines peaks at
// 88 MB, and a million symbols, which take longer than the time limit, at 214 MB.
inline constexpr size_t kMaxAssemblerMemoryBytes = size_t{512} << 20;

}  // namespace quillon
