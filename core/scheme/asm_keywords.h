#pragma once

#include <string_view>

namespace quillon {

// The words the editor's assembler lexer colours, one lower-case text per keyword list;
// the lexer treats a run of spaces as one separator. Lists 3 and 5 stay empty.

// List 0, style 6: instructions and prefixes.
inline constexpr std::string_view kAsmInstructionWords =
    "aaa aad aam aas adc add and arpl bound bsf bsr bswap bt btc btr bts cbw cdq clc cld "
    "cli clts cmc cmov cmp cmps cmpsb cmpsd cmpsw cmpxchg cmpxchg8b cpuid cwd cwde daa "
    "das dec div emms enter esc fcmov fcomi fwait finit fadd fsub fld fild fbld fldz "
    "fld1 fldpi fldl2t fld2e fldlg2 fldln2 fst fstp fist fistp fbst fbstp fcom ficom "
    "ficomp fcomp ftst fucom fucomp fucompp fxam faddp fiadd fsubp fsubr fsubrp fisub "
    "fisubr fmul fmulp fimul fdiv fdivp fidiv fdivr fdivrp fidivr fsqrt fscale fprem1 "
    "fprem frndint fabs fchs f2xm1 fyl2x fcos fptan fpatan fsin fsincos fyl2xp1 fstsw "
    "fnstsw fldcw fstcw fclex fstenv fldenv fsave frstor fincstp fdecstp ffree fnop wait "
    "hlt idiv imul in inc ins insb insd insw int into invd invlpg iret iretd lahf lar "
    "lds lea leave les lfs lgdt lgs lidt lldt lmsw lock lods lodsb lodsd lodsw loop "
    "loope loopne loopnz loopz lsl lss ltr mov movd movq movs movsb movsd movsw movsx "
    "movzx msw mul neg nop not xor or out outs outsb outsd outsw packsswb packssdw paddb "
    "paddw paddd paddsb paddsw paddusb paddusw pand pandn setng setnge setnl setnle "
    "setno setnp setns setnz seto setp setpe setpo sets setz sgdt shld shrd sidt sldt "
    "smsw stc std sti stos stosb stosd stosw str sub test verr verw wbinvd wrmsr xadd "
    "xchg xlat xlatb invoke addr pcmpeqb pcmpeqw pcmpeqd pcmpgtb pcmpgtw pcmpgtd pmulhw "
    "pmullw pmaddwd pop popa popad popf popfd por psllw pslld psllq psrlw psrld psrlq "
    "psraw psrad psubb psubw psubd psubsb psubsw psubusb psubusw punpckhbw punpckhwd "
    "punpckhdq punpcklbw punpcklwd punpckldq push pusha pushad pushf pushfd rcl rcr "
    "rdmsr rdpmc rdtsc rep repe repne repnz repz ret retf retn rol ror rsm sahf sal sar "
    "sbb  scas scasb scasd scasw setae setb setbe setc sete setg setge setl setle setna "
    "setnae setnb setnc setne shr shl";

// List 1, style 7: registers.
inline constexpr std::string_view kAsmRegisterWords =
    "eax ebx ecx edx edi esi ebp esp eip ah al ax bh bl bp bx ch cl cs cx dh di dl ds dx";

// List 2, style 8: operand sizes, "ptr" and segment registers; fixed cyan.
inline constexpr std::string_view kAsmOperandSizeWords = "dword byte word qword ptr ss ds fs";

// List 4, style 10: jumps and calls.
inline constexpr std::string_view kAsmJumpWords =
    "call ja jae jb jbe jc jcxz je jecxz jg jge jl jle jmp jna jnae jnb jnbe jnc jne jng "
    "jnge jnl jnle jno jnp jns jnz jo jp jpe jpo js jz";

}  // namespace quillon
