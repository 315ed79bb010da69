/*
 * Switches an editor to the component's built-in assembler lexer and gives it the word lists it
 * colours by.
 */
#include <Qsci/qsciscintillabase.h>

#include <cstdint>
#include <string>

#include "commands/code_view.h"
#include "controls/code_style_edit.h"
#include "scheme/asm_keywords.h"

namespace quillon {

namespace {

void SetKeywords(CodeStyleEdit* editor, unsigned long list, std::string_view words) {
  // SCI_SETKEYWORDS reads a NUL-terminated string, which a string_view need not be, so the words
  // are copied first.
  const std::string terminated(words);
  editor->SendScintilla(QsciScintillaBase::SCI_SETKEYWORDS, static_cast<uintptr_t>(list),
                        terminated.c_str());
}

}  // namespace

void ConfigureAsmLexer(CodeStyleEdit* editor) {
  editor->SendScintilla(QsciScintillaBase::SCI_SETLEXER,
                        static_cast<unsigned long>(QsciScintillaBase::SCLEX_ASM));
  SetKeywords(editor, 0, kAsmInstructionWords);
  SetKeywords(editor, 1, kAsmRegisterWords);
  SetKeywords(editor, 2, kAsmOperandSizeWords);
  // Set 3 stays empty, so only four of the lexer's word sets are filled.
  SetKeywords(editor, 4, kAsmJumpWords);
}

}  // namespace quillon
