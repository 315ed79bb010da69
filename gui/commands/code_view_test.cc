/*
 * Tests the code view against a real editor, twelve pickers named after kSchemeSlots with their
 * default colours, a font chooser, a status bar and a scheme path inside a fresh temporary folder.
 * Most tests call StartCodeView first, then change pickers or the chooser, call ApplyColourScheme
 * and read the result back through Scintilla messages. ReadLook takes a snapshot of everything
 * readable, so whole looks can be compared for equality. Further tests drive the pickers'
 * drop-downs and the font dialog as a user would, and cover loading, saving, reverting and
 * restoring the scheme file, including writes that fail.
 */
#include "commands/code_view.h"
#include "commands/tool_bridge.h"

#include <Qsci/qsciscintillabase.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFontDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "controls/code_style_edit.h"
#include "controls/color_picker.h"
#include "controls/colour_palette.h"
#include "controls/common_dlg.h"
#include "controls/font_substitutes.h"
#include "controls/status_bar.h"
#include "platform/file_ops.h"
#include "scheme/scheme.h"
#include "scheme/scheme_block.h"
#include "testsupport/file_permissions.h"
#include "testsupport/scoped_temp_dir.h"

namespace quillon {
namespace {

using Sci = QsciScintillaBase;

// kCyan holds the same number as kOperandSizeColour, so cases can check the fixed colour; kBlack
// and kWhite are the component's own colours for styles the scheme leaves alone.
constexpr int kCyan = 16776960;
constexpr int kBlack = 0;
constexpr int kWhite = 16777215;

// Twelve colours that differ from each other and from the defaults.
const SchemeColours kCustom = {0x000011, 0x002200, 0x330000, 0x004444, 0x550055, 0x101010,
                               0x000077, 0x080808, 0x999900, 0xAAAAAA, 0x00BB00, 0xCC00CC};

// Everything of the editor's look that can be read back.
struct Look {
  // Numbers are appended in a fixed order, so the defaulted == compares them position by position;
  // font names are kept apart as strings.
  std::vector<long> numbers;
  std::vector<std::string> fonts;
  bool operator==(const Look&) const = default;
};

// Every control is a child of m_window, so the window deletes them; CodeView only points at them.
class CodeViewTest : public testing::Test {
 protected:
  CodeViewTest() {
    m_view.editor = new CodeStyleEdit(&m_window);
    for (size_t i = 0; i < kSchemeSlots.size(); ++i) {
      auto* picker = new ColorPicker(&m_window);
      // The object names come from kSchemeSlots, so the PickerForSlot test can check that slot n
      // maps to the n-th entry.
      picker->setObjectName(QString::fromUtf8(
          kSchemeSlots[i].picker.data(), static_cast<qsizetype>(kSchemeSlots[i].picker.size())));
      picker->SetColour(kSchemeSlots[i].default_colour);
      m_view.pickers[i] = picker;
    }
    m_view.font_chooser = new CommonDlg(CodePage::kUtf8, &m_window);
    m_view.status = new StatusBar(&m_window);
    m_view.dialog_parent = &m_window;
    // A path in the test's own temporary folder, so each test starts with no scheme file.
    m_view.scheme_path = m_dir.File("data.dsn");
    m_view.code_page = CodePage::kUtf8;
    m_view.editor->resize(600, 400);
  }

  // A thin wrapper around SendScintilla for messages that take two integers; both default to 0.
  long Send(unsigned int message, unsigned long w = 0, long l = 0) const {
    return m_view.editor->SendScintilla(message, w, l);
  }
  int Fore(int style) const { return static_cast<int>(Send(Sci::SCI_STYLEGETFORE, style)); }
  int Back(int style) const { return static_cast<int>(Send(Sci::SCI_STYLEGETBACK, style)); }
  long Size(int style) const { return Send(Sci::SCI_STYLEGETSIZE, style); }
  std::string Font(int style) const {
    // Zero-filled, so the name written by SCI_STYLEGETFONT is terminated.
    char buffer[256] = {};
    m_view.editor->SendScintilla(Sci::SCI_STYLEGETFONT, static_cast<unsigned long>(style), buffer);
    return buffer;
  }

  // The width of text in the line numbers' style.
  long LineNumberWidth(const char* text) const {
    // Measured in the line-number style, so it follows the scheme's font; the tests add the 3
    // pixels of padding Scintilla keeps.
    return m_view.editor->SendScintilla(Sci::SCI_TEXTWIDTH,
                                        static_cast<unsigned long>(Sci::STYLE_LINENUMBER), text);
  }

  // Puts text in the editor, in its document or in a new one as the commands fill it, and
  // lexes all of it.
  void Lex(const std::string& text, bool new_document = false) {
    // FillEditor replaces the document, which exercises the DocumentReplaced connection that sets
    // the lexer again; SetText keeps the same document.
    if (new_document) {
      FillEditor(m_view.editor, text);
    } else {
      m_view.editor->SetText(text);
    }
    // Lexes from 0 to the end (-1) now, instead of waiting for painting, so SCI_GETSTYLEAT is
    // defined at every position.
    Send(Sci::SCI_COLOURISE, 0, -1);
  }

  Look ReadLook() const {
    Look look;
    // Styles 0..39 include STYLE_DEFAULT (32) and STYLE_LINENUMBER (33), so the snapshot covers
    // every style the scheme touches and some it must not.
    for (int style = 0; style < 40; ++style) {
      look.numbers.insert(look.numbers.end(), {Fore(style), Back(style), Size(style),
                                               Send(Sci::SCI_STYLEGETBOLD, style)});
      look.fonts.push_back(Font(style));
    }
    for (int margin = 0; margin < 5; ++margin) {
      look.numbers.push_back(Send(Sci::SCI_GETMARGINTYPEN, margin));
      look.numbers.push_back(Send(Sci::SCI_GETMARGINWIDTHN, margin));
    }
    look.numbers.push_back(Send(Sci::SCI_GETCARETFORE));
    look.numbers.push_back(Send(Sci::SCI_GETLEXER));
    return look;
  }

  // Sets the colours only; callers call ApplyColourScheme themselves when the editor must follow.
  void SetPickers(const SchemeColours& colours) {
    for (int slot = 1; slot <= 12; ++slot)
      PickerForSlot(m_view, slot)->SetColour(colours[slot - 1]);
  }
  SchemeColours PickerColours() const {
    SchemeColours colours{};
    for (int slot = 1; slot <= 12; ++slot)
      colours[slot - 1] = PickerForSlot(m_view, slot)->Colour();
    return colours;
  }

  QWidget m_window;
  ScopedTempDir m_dir;
  CodeView m_view;
};

TEST_F(CodeViewTest, PickerForSlot) {
  for (int slot = 1; slot <= 12; ++slot) {
    EXPECT_EQ(PickerForSlot(m_view, slot)->objectName().toStdString(),
              kSchemeSlots[slot - 1].picker);
  }
  EXPECT_EQ(PickerForSlot(m_view, 0), nullptr);
  EXPECT_EQ(PickerForSlot(m_view, 13), nullptr);
}

TEST_F(CodeViewTest, TokensTakeTheirSlotsColours) {
  StartCodeView(m_view);
  // kCustom's colours all differ, so each expected colour names exactly one slot.
  SetPickers(kCustom);
  ApplyColourScheme(m_view);
  const int background = kCustom[5];
  // slot(n) is 1-based like PickerForSlot: slot(1) is kCustom[0].
  auto slot = [](int n) { return kCustom[n - 1]; };
  struct Case {
    std::string line;
    std::string token;
    int fore;
    int back;
  };
  const Case cases[] = {
      {"MOV EAX, DS:[ESI+0x10]", "MOV", slot(2), background},
      {"MOV EAX, DS:[ESI+0x10]", "EAX", slot(1), background},
      {"MOV EAX, DS:[ESI+0x10]", ",", slot(4), background},
      {"MOV EAX, DS:[ESI+0x10]", "DS", slot(1), background},
      {"MOV EAX, DS:[ESI+0x10]", ":[", slot(4), background},
      {"MOV EAX, DS:[ESI+0x10]", "ESI", slot(1), background},
      {"MOV EAX, DS:[ESI+0x10]", "+", slot(4), background},
      {"MOV EAX, DS:[ESI+0x10]", "0x10", slot(5), background},
      {"MOV EAX, DS:[ESI+0x10]", "]", slot(4), background},
      {"MOV EAX, DS:[ESI+0x10]", " ", background, background},
      {"mov dword ptr ss:[ebp-4], 1", "dword", kCyan, background},
      {"mov dword ptr ss:[ebp-4], 1", "ptr", kCyan, background},
      {"mov dword ptr ss:[ebp-4], 1", "ss", kCyan, background},
      {"mov dword ptr fs:[ebp-4], 1", "fs", kCyan, background},
      {"mov dword ptr ss:[ebp-4], 1", "ebp", slot(1), background},
      {"mov dword ptr ss:[ebp-4], 1", "mov", slot(2), background},
      {"mov dword ptr ss:[ebp-4], 1", "4", slot(5), background},
      {"mov byte ptr [eax], 1", "byte", kCyan, background},
      {"jnz next", "jnz", slot(3), background},
      {"jmp next", "jmp", slot(3), background},
      {"call next", "call", slot(3), background},
      {"JE next", "JE", slot(3), background},
      {"jnz next", "next", slot(7), background},
      {"loop next", "loop", slot(2), background},
      {"ret", "ret", slot(2), background},
      {"sbb eax, 1", "sbb", slot(2), background},
      {"scas", "scas", slot(2), background},
      {"mov es, ax", "es", slot(7), background},
      {"mov ax, gs", "gs", slot(7), background},
      {"mov si, sp", "si", slot(7), background},
      {"mov si, sp", "sp", slot(7), background},
      {"x db 1", "db", slot(7), background},
      // The scheme does not reach comments and strings: the component's black on white.
      {"nop ; note", "; note", kBlack, kWhite},
      {"db \"str\"", "\"str\"", kBlack, kWhite},
      {"db 'c'", "'c'", kBlack, kWhite},
      {"db \"open", "\"open", kBlack, kWhite},
      // Characters that start no token are drawn in the background colour.
      {"{x}", "{", background, background},
      {"{x}", "}", background, background},
      {"mov eax, 你好", "你好", background, background},
      {"mov ab你好cd, 1", "你好", background, background},
      {"mov ab你好cd, 1", "cd", slot(7), background},
      {"nop ; 注释", "; 注释", kBlack, kWhite},
  };
  // Each line is lexed twice: first in the same document, then in a new one, which passes only if
  // the lexer was attached again after the document was replaced.
  for (const bool new_document : {false, true}) {
    for (const Case& c : cases) {
      Lex(c.line, new_document);
      // Each token's first occurrence is the one meant; for example "es" in "mov es, ax" is found
      // at 4, not inside another word.
      const size_t at = c.line.find(c.token);
      ASSERT_NE(at, std::string::npos);
      // Checks every byte of the token, so the six UTF-8 bytes of 你好 must all carry the background
      // style.
      for (size_t pos = at; pos < at + c.token.size(); ++pos) {
        const int style = static_cast<int>(Send(Sci::SCI_GETSTYLEAT, pos));
        EXPECT_EQ(Fore(style), c.fore)
            << c.line << " / " << c.token << " style " << style << " new " << new_document;
        EXPECT_EQ(Back(style), c.back)
            << c.line << " / " << c.token << " style " << style << " new " << new_document;
      }
    }
  }
  // The text area beyond the lines and the line numbers.
  EXPECT_EQ(Back(Sci::STYLE_DEFAULT), background);
  // Line numbers take slot 9 on slot 8, and the caret takes slot 12.
  EXPECT_EQ(Fore(Sci::STYLE_LINENUMBER), slot(9));
  EXPECT_EQ(Back(Sci::STYLE_LINENUMBER), slot(8));
  EXPECT_EQ(Send(Sci::SCI_GETCARETFORE), slot(12));
}

TEST_F(CodeViewTest, StylesOutsideTheSchemeKeepTheComponentsDefaults) {
  // A fresh editor with no lexer and no scheme gives the component's own look as the reference.
  CodeStyleEdit fresh;
  auto look_of = [](const CodeStyleEdit& editor, int style) {
    char font[256] = {};
    editor.SendScintilla(Sci::SCI_STYLEGETFONT, static_cast<unsigned long>(style), font);
    return std::to_string(editor.SendScintilla(Sci::SCI_STYLEGETFORE, style)) + "/" +
           std::to_string(editor.SendScintilla(Sci::SCI_STYLEGETBACK, style)) + "/" + font + "/" +
           std::to_string(editor.SendScintilla(Sci::SCI_STYLEGETSIZE, style));
  };
  StartCodeView(m_view);
  // These styles are not among the nine that ApplyColourScheme sets, so they must match the fresh
  // editor exactly.
  for (int style : {1, 3, 9, 11, 12, 13, 14}) {
    EXPECT_EQ(look_of(*m_view.editor, style), look_of(fresh, style)) << style;
  }
  EXPECT_EQ(Fore(1), kBlack);
  EXPECT_EQ(Back(1), kWhite);
  // No style copies another: the default style keeps its font.
  char font[256] = {};
  // The default style's font matches the fresh editor's and differs from style 6's, so setting its
  // background did not give it the scheme's font.
  fresh.SendScintilla(Sci::SCI_STYLEGETFONT, static_cast<unsigned long>(Sci::STYLE_DEFAULT), font);
  EXPECT_EQ(Font(Sci::STYLE_DEFAULT), font);
  EXPECT_NE(Font(Sci::STYLE_DEFAULT), Font(6));
}

TEST_F(CodeViewTest, SchemeFontAndMargins) {
  StartCodeView(m_view);
  m_view.font_chooser->SetFaceName(QStringLiteral("DejaVu Sans Mono"));
  m_view.font_chooser->SetPointSize(36);
  ApplyColourScheme(m_view);
  // The nine styles that SetAsmStyle sets in ApplyColourScheme, each with the chooser's face and
  // size.
  for (int style : {0, 2, 4, 5, 6, 7, 8, 10, static_cast<int>(Sci::STYLE_LINENUMBER)}) {
    EXPECT_EQ(Font(style), "DejaVu Sans Mono") << style;
    EXPECT_EQ(Size(style), 36) << style;
  }
  EXPECT_EQ(Send(Sci::SCI_GETMARGINTYPEN, 0), Sci::SC_MARGIN_NUMBER);
  // At 36 points even "1" needs more than 32 pixels; the margin follows the font.
  EXPECT_GT(Send(Sci::SCI_GETMARGINWIDTHN, 0), 32);
  // The width of the widest single digit plus the 3 pixels of padding.
  EXPECT_GE(Send(Sci::SCI_GETMARGINWIDTHN, 0), LineNumberWidth("9") + 3);
  EXPECT_EQ(Send(Sci::SCI_GETMARGINTYPEN, 1), Sci::SC_MARGIN_SYMBOL);
  // The symbol margin keeps its fixed width of 8 whatever the font.
  EXPECT_EQ(Send(Sci::SCI_GETMARGINWIDTHN, 1), 8);
  // A Chinese face name reaches the component as UTF-8.
  m_view.font_chooser->SetFaceName(QStringLiteral("文泉驿等宽微米黑"));
  ApplyColourScheme(m_view);
  EXPECT_EQ(Font(6), "文泉驿等宽微米黑");
}

TEST_F(CodeViewTest, LineNumberMarginFitsTheLargestNumber) {
  StartCodeView(m_view);
  // The built-in font: a few lines fit the narrowest margin.
  Lex("nop\r\nret\r\n");
  EXPECT_EQ(Send(Sci::SCI_GETMARGINWIDTHN, 0), 32);
  std::string text;
  // 150000 copies of "nop\r\n" leave an empty line after the last CRLF, so the editor counts
  // 150001 lines.
  for (int i = 0; i < 150000; ++i) text += "nop\r\n";
  m_view.editor->SetText(text);
  ASSERT_EQ(Send(Sci::SCI_GETLINECOUNT), 150001);
  // Scintilla draws the number right-aligned with 3 pixels of padding; all six digits must
  // fit ("150001" once showed as "01").
  const long wide = Send(Sci::SCI_GETMARGINWIDTHN, 0);
  EXPECT_GE(wide, LineNumberWidth("150001") + 3);
  // A larger font widens it again; fewer lines narrow it, never below 32.
  m_view.font_chooser->SetPointSize(20);
  ApplyColourScheme(m_view);
  EXPECT_GE(Send(Sci::SCI_GETMARGINWIDTHN, 0), LineNumberWidth("150001") + 3);
  EXPECT_GT(Send(Sci::SCI_GETMARGINWIDTHN, 0), wide);
  m_view.font_chooser->SetPointSize(12);
  ApplyColourScheme(m_view);
  m_view.editor->SetText("nop");
  EXPECT_EQ(Send(Sci::SCI_GETMARGINWIDTHN, 0), 32);
  // Typing line after line widens it as the digits grow.
  m_view.editor->SetText(text.substr(0, 98 * 5));
  ASSERT_EQ(Send(Sci::SCI_GETLINECOUNT), 99);
  const long two_digits = Send(Sci::SCI_GETMARGINWIDTHN, 0);
  // Moves the caret to the end, so the key press appends a line through the editor's own input,
  // not through SetText.
  Send(Sci::SCI_DOCUMENTEND);
  QTest::keyClick(m_view.editor, Qt::Key_Return);
  ASSERT_EQ(Send(Sci::SCI_GETLINECOUNT), 100);
  EXPECT_GE(Send(Sci::SCI_GETMARGINWIDTHN, 0), LineNumberWidth("100") + 3);
  EXPECT_GE(Send(Sci::SCI_GETMARGINWIDTHN, 0), two_digits);
}

TEST_F(CodeViewTest, FixedsysDrawsAsAFixedPitchFace) {
  // With the substitutions installed, the test expects Fixedsys to draw at a fixed pitch: "WWWW"
  // and "iiii" must be equally wide and not zero.
  InstallFontSubstitutions();
  StartCodeView(m_view);
  EXPECT_EQ(m_view.font_chooser->FaceName(), QStringLiteral("Fixedsys"));
  for (int style : {5, 6, 7}) {
    EXPECT_EQ(Font(style), "Fixedsys");
    const long wide = m_view.editor->SendScintilla(Sci::SCI_TEXTWIDTH, style, "WWWW");
    const long narrow = m_view.editor->SendScintilla(Sci::SCI_TEXTWIDTH, style, "iiii");
    EXPECT_GT(narrow, 0);
    EXPECT_EQ(wide, narrow) << style;
  }
  // Saving the built-in scheme writes exactly the default block, so the face name is stored as
  // Fixedsys, not as any face drawn in its place.
  SaveScheme(m_view);
  EXPECT_EQ(ReadWholeFile(m_view.scheme_path), DefaultSchemeBlock());
}

TEST_F(CodeViewTest, SizesTheEditorCannotDrawUseTheBuiltInSize) {
  StartCodeView(m_view);
  // Neither 0 nor 513 can be drawn; both reach the editor as 12, while the chooser keeps the
  // number it was given.
  for (int size : {0, 513}) {
    m_view.font_chooser->SetPointSize(size);
    ApplyColourScheme(m_view);
    EXPECT_EQ(Size(6), 12) << size;
    EXPECT_EQ(m_view.font_chooser->PointSize(), size);
  }
}

TEST_F(CodeViewTest, ApplyingTwiceEqualsApplyingOnce) {
  StartCodeView(m_view);
  SetPickers(kCustom);
  ApplyColourScheme(m_view);
  // The second apply must leave every readable value as the first left it.
  const Look once = ReadLook();
  ApplyColourScheme(m_view);
  EXPECT_EQ(ReadLook(), once);
}

TEST_F(CodeViewTest, StartCodeView) {
  // A face name given as double-byte code-page bytes; the case expects the chooser to hold it as
  // the Unicode name listed beside it.
  const std::string song_gbk = "\xCB\xCE\xCC\xE5";
  const std::string custom_text = SchemeText(kCustom, "DejaVu Sans Mono", 20);
  struct Case {
    const char* name;
    std::optional<std::string> file;
    SchemeColours colours;
    std::string face;
    int size;
  };
  SchemeColours first_three = DefaultSchemeColours();
  first_three[0] = 255;
  first_three[1] = 0;
  first_three[2] = 16777215;
  // No file and an empty file give the defaults; a block cut to 40 bytes is damaged and also gives
  // them. One colour line of three numbers sets only the first three slots, a size of -5 comes
  // back as 0, and a missing font line keeps the built-in font.
  const Case cases[] = {
      {"no file", std::nullopt, DefaultSchemeColours(), "Fixedsys", 12},
      {"empty file", std::string(), DefaultSchemeColours(), "Fixedsys", 12},
      {"saved scheme", PackSchemeBlock(custom_text), kCustom, "DejaVu Sans Mono", 20},
      {"damaged", PackSchemeBlock(custom_text).substr(0, 40), DefaultSchemeColours(), "Fixedsys",
       12},
      {"short first line", PackSchemeBlock("255,0,16777215\r\nCourier New,-5"), first_three,
       "Courier New", 0},
      {"no font line", PackSchemeBlock("255,0,16777215"), first_three, "Fixedsys", 12},
      {"GBK face name", PackSchemeBlock("255,0,16777215\r\n" + song_gbk + ",10"), first_three,
       "宋体", 10},
  };
  for (const Case& c : cases) {
    // Each case starts from a deleted file and from controls reset to defaults, an empty face,
    // size 0 and no kind, so StartCodeView must set every value itself.
    DeleteWholeFile(m_view.scheme_path);
    if (c.file) {
      ASSERT_TRUE(WriteWholeFile(m_view.scheme_path, *c.file));
    }
    SetPickers(DefaultSchemeColours());
    m_view.font_chooser->SetFaceName(QString());
    m_view.font_chooser->SetPointSize(0);
    m_view.font_chooser->SetKind(CommonDlg::Kind::kNone);
    StartCodeView(m_view);
    EXPECT_EQ(PickerColours(), c.colours) << c.name;
    EXPECT_EQ(m_view.font_chooser->FaceName().toStdString(), c.face) << c.name;
    EXPECT_EQ(m_view.font_chooser->PointSize(), c.size) << c.name;
    EXPECT_EQ(m_view.font_chooser->GetKind(), CommonDlg::Kind::kFontDialog) << c.name;
    EXPECT_EQ(Send(Sci::SCI_GETLEXER), Sci::SCLEX_ASM) << c.name;
    // Style 7 shows slot 1, the default background shows slot 6 and style 7 shows the face, so the
    // scheme was also applied after loading.
    EXPECT_EQ(Fore(7), c.colours[0]) << c.name;
    EXPECT_EQ(Back(Sci::STYLE_DEFAULT), c.colours[5]) << c.name;
    EXPECT_EQ(Font(7), c.face) << c.name;
  }
}

TEST_F(CodeViewTest, OnAGbkSystemTheFileHoldsGbk) {
  // A new chooser on the double-byte code page stands in for the fixture's; the old one stays a
  // child of m_window.
  m_view.code_page = CodePage::kDoubleByte;
  m_view.font_chooser = new CommonDlg(CodePage::kDoubleByte, &m_window);
  const std::string song_gbk = "\xCB\xCE\xCC\xE5";
  ASSERT_TRUE(WriteWholeFile(m_view.scheme_path, PackSchemeBlock("1,2,3\r\n" + song_gbk + ",10")));
  StartCodeView(m_view);
  EXPECT_EQ(m_view.font_chooser->FaceName(), QStringLiteral("宋体"));
  EXPECT_EQ(Font(6), "宋体");  // the component takes UTF-8 names
  SaveScheme(m_view);
  const std::string text = UnpackSchemeBlock(ReadWholeFile(m_view.scheme_path));
  // Compares only from the first CRLF on, so the face's bytes must come back exactly as they were
  // read.
  EXPECT_EQ(text.substr(text.find("\r\n")), "\r\n" + song_gbk + ",10");
}

// Opens the picker's drop-down the way a user does and clicks preset index.
void ConfirmPreset(ColorPicker* picker, int index) {
  // The click opens the drop-down as a user does; the second click confirms the preset at the
  // centre of its cell.
  QTest::mouseClick(picker, Qt::LeftButton);
  ColourPalette* palette = picker->OpenPalette();
  ASSERT_NE(palette, nullptr);
  QTest::mouseClick(palette, Qt::LeftButton, {}, palette->CellRect(index).center());
}

TEST_F(CodeViewTest, AConfirmedColourInAnyPickerRestylesTheEditor) {
  m_window.show();
  StartCodeView(m_view);
  const int preset = 3;
  const int colour = ColourPalette::Presets()[preset];
  struct Case {
    int slot;
    std::function<long()> shown;
  };
  // Slots 3 to 12 only reach the editor through the routing to slot 1's handler, so each of these
  // cases checks one forwarded picker as well as slot 1.
  const Case cases[] = {
      {1, [&] { return Fore(7); }},
      {3, [&] { return Fore(10); }},
      {6, [&] { return Back(Sci::STYLE_DEFAULT); }},
      {7, [&] { return Fore(5); }},
      {8, [&] { return Back(Sci::STYLE_LINENUMBER); }},
      {12, [&] { return Send(Sci::SCI_GETCARETFORE); }},
  };
  for (const Case& c : cases) {
    // The preset must differ from the slot's default, or an unchanged display would pass.
    ASSERT_NE(kSchemeSlots[c.slot - 1].default_colour, colour);
    ConfirmPreset(PickerForSlot(m_view, c.slot), preset);
    EXPECT_EQ(PickerForSlot(m_view, c.slot)->Colour(), colour) << c.slot;
    EXPECT_EQ(c.shown(), colour) << c.slot;
  }
  // The colour already held, confirmed again, still restyles.
  Send(Sci::SCI_STYLESETFORE, 5, 0x123456);
  ConfirmPreset(PickerForSlot(m_view, 7), preset);
  EXPECT_EQ(Fore(5), colour);
}

TEST_F(CodeViewTest, SaveChangeRevert) {
  StartCodeView(m_view);
  SaveScheme(m_view);
  const std::string saved_default = ReadWholeFile(m_view.scheme_path);
  // The default scheme saves as the default block, and that block unpacks to the default text.
  EXPECT_EQ(saved_default, DefaultSchemeBlock());
  EXPECT_EQ(UnpackSchemeBlock(saved_default), DefaultSchemeText());

  SetPickers(kCustom);
  m_view.font_chooser->SetFaceName(QStringLiteral("宋体"));
  m_view.font_chooser->SetPointSize(15);
  ApplyColourScheme(m_view);
  SaveScheme(m_view);
  const std::string saved = ReadWholeFile(m_view.scheme_path);
  EXPECT_EQ(UnpackSchemeBlock(saved), SchemeText(kCustom, "宋体", 15));
  const Look saved_look = ReadLook();

  SetPickers(DefaultSchemeColours());
  m_view.font_chooser->SetFaceName(QStringLiteral("Courier New"));
  m_view.font_chooser->SetPointSize(9);
  ApplyColourScheme(m_view);
  ASSERT_NE(ReadLook(), saved_look);

  // Reverting reloads the saved file into the pickers and the chooser and applies it, without
  // writing the file or leaving a status message.
  RevertScheme(m_view);
  EXPECT_EQ(PickerColours(), kCustom);
  EXPECT_EQ(m_view.font_chooser->FaceName(), QStringLiteral("宋体"));
  EXPECT_EQ(m_view.font_chooser->PointSize(), 15);
  EXPECT_EQ(ReadLook(), saved_look);
  EXPECT_EQ(ReadWholeFile(m_view.scheme_path), saved);
  EXPECT_EQ(m_view.status->Text(), QString());
}

TEST_F(CodeViewTest, RestoreDefaultLeavesTheFileAlone) {
  StartCodeView(m_view);
  const Look default_look = ReadLook();
  SetPickers(kCustom);
  m_view.font_chooser->SetPointSize(30);
  // Saved without applying first: the file is built from the pickers and the chooser, not from the
  // editor.
  SaveScheme(m_view);
  const std::string saved = ReadWholeFile(m_view.scheme_path);

  int events = 0;
  for (ColorPicker* picker : m_view.pickers) {
    // Counts ColourConfirmed on every picker, to show that restore and revert set colours without
    // raising picker events.
    QObject::connect(picker, &ColorPicker::ColourConfirmed, [&events] { ++events; });
  }
  RestoreDefaultScheme(m_view);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(PickerColours(), DefaultSchemeColours());
  EXPECT_EQ(m_view.font_chooser->FaceName(), QStringLiteral("Fixedsys"));
  EXPECT_EQ(m_view.font_chooser->PointSize(), 12);
  EXPECT_EQ(ReadLook(), default_look);
  // Restoring the defaults changes the controls and the look only; the saved file stays as it was,
  // so a revert afterwards brings back the custom scheme.
  EXPECT_EQ(ReadWholeFile(m_view.scheme_path), saved);

  RevertScheme(m_view);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(PickerColours(), kCustom);
  EXPECT_EQ(m_view.font_chooser->PointSize(), 30);
}

TEST_F(CodeViewTest, RevertWithoutAUsableFileGivesTheDefault) {
  StartCodeView(m_view);
  const Look default_look = ReadLook();
  // No file, an empty file and a default block cut to 50 bytes must each revert to the built-in
  // scheme.
  for (const std::optional<std::string>& file :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>(std::string(DefaultSchemeBlock().substr(0, 50)))}) {
    DeleteWholeFile(m_view.scheme_path);
    if (file) {
      ASSERT_TRUE(WriteWholeFile(m_view.scheme_path, *file));
    }
    SetPickers(kCustom);
    m_view.font_chooser->SetFaceName(QStringLiteral("Courier New"));
    ApplyColourScheme(m_view);
    RevertScheme(m_view);
    EXPECT_EQ(PickerColours(), DefaultSchemeColours());
    EXPECT_EQ(m_view.font_chooser->FaceName(), QStringLiteral("Fixedsys"));
    EXPECT_EQ(ReadLook(), default_look);
  }
}

// Runs action on the font dialog once ChooseEditorFont has opened it.
void WithFontDialog(const CodeView& view, std::function<void(QFontDialog*)> action) {
  // ChooseEditorFont blocks in the dialog's modal loop, so a 20 ms timer polls for the modal
  // QFontDialog and runs the action inside that loop; it stops first so the action runs once.
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
      timer.stop();
      action(dialog);
    }
  });
  timer.start();
  ChooseEditorFont(view);
}

TEST_F(CodeViewTest, CancellingTheFontDialogChangesNothing) {
  StartCodeView(m_view);
  const Look before = ReadLook();
  bool seen = false;
  WithFontDialog(m_view, [&](QFontDialog* dialog) {
    seen = true;
    // A font picked and then rejected must leave the chooser, the editor and the file as they
    // were.
    dialog->setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 30));
    dialog->reject();
  });
  EXPECT_TRUE(seen);
  EXPECT_EQ(m_view.font_chooser->FaceName(), QStringLiteral("Fixedsys"));
  EXPECT_EQ(m_view.font_chooser->PointSize(), 12);
  EXPECT_EQ(ReadLook(), before);
}

TEST_F(CodeViewTest, AChosenFontRestylesTheEditorButNotItsBoldness) {
  StartCodeView(m_view);
  WithFontDialog(m_view, [](QFontDialog* dialog) {
    QFont font(QStringLiteral("DejaVu Serif"), 20);
    font.setBold(true);
    dialog->setCurrentFont(font);
    dialog->accept();
  });
  EXPECT_EQ(m_view.font_chooser->FaceName(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(m_view.font_chooser->PointSize(), 20);
  EXPECT_EQ(Font(6), "DejaVu Serif");
  EXPECT_EQ(Size(6), 20);
  // The face and size are taken but boldness is not, since SetAsmStyle passes no weight; the
  // choice is not saved to the file either.
  EXPECT_EQ(Send(Sci::SCI_STYLEGETBOLD, 6), 0);
  EXPECT_FALSE(PathExists(m_view.scheme_path));
}

TEST_F(CodeViewTest, ASaveThatCannotBeWrittenIsReported) {
  StartCodeView(m_view);
  ASSERT_TRUE(WriteWholeFile(m_dir.File("plain"), "x"));
  struct Case {
    std::string path;
    QString status;
  };
  // Both a missing folder and a path that runs through a plain file must give the same report and
  // create no file.
  const Case cases[] = {
      {m_dir.File("missing") + "/data.dsn", QStringLiteral("配色未保存：文件夹不存在")},
      {m_dir.File("plain") + "/data.dsn", QStringLiteral("配色未保存：文件夹不存在")},
  };
  for (const Case& c : cases) {
    m_view.status->Clear();
    m_view.scheme_path = c.path;
    SaveScheme(m_view);
    EXPECT_EQ(m_view.status->Text(), c.status) << c.path;
    EXPECT_FALSE(PathExists(c.path));
  }
  // A later save that works takes the report away.
  m_view.scheme_path = m_dir.File("data.dsn");
  SaveScheme(m_view);
  EXPECT_EQ(m_view.status->Text(), QString());
  EXPECT_EQ(ReadWholeFile(m_view.scheme_path), DefaultSchemeBlock());
}

TEST_F(CodeViewTest, AFailedWriteKeepsTheOldFile) {
  // A file size limit stops writes for root too.
  StartCodeView(m_view);
  SaveScheme(m_view);
  const std::string old_file = ReadWholeFile(m_view.scheme_path);
  SetPickers(kCustom);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which would end the process; ignoring it makes the
  // write fail with an error the save can report.
  const sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
  // A 16-byte limit lets the save start but not finish, while the hard limit stays as it was so
  // the old limit can be set back.
  const rlimit small{16, saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  SaveScheme(m_view);
  // The limit and the handler are restored before the checks, so a failed check does not leave
  // them set.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(m_view.status->Text(), QStringLiteral("配色未保存：文件大小超出限制"));
  EXPECT_EQ(ReadWholeFile(m_view.scheme_path), old_file);
  // The failed save keeps the old file's content and leaves scheme_path where it was.
  EXPECT_EQ(m_dir.File("data.dsn"), m_view.scheme_path);
}

TEST_F(CodeViewTest, ASaveIntoAReadOnlyFolderKeepsTheOldFile) {
  ScopedFileModesApply modes;  // folder permissions stop root too
  ASSERT_TRUE(modes.ok());
  StartCodeView(m_view);
  SaveScheme(m_view);
  const std::string old_file = ReadWholeFile(m_view.scheme_path);
  SetPickers(kCustom);
  // Mode 0500 lets the folder be read but lets no file be created or replaced in it; 0700 is set
  // back before the checks.
  ASSERT_EQ(chmod(m_dir.path().c_str(), 0500), 0);
  SaveScheme(m_view);
  chmod(m_dir.path().c_str(), 0700);
  EXPECT_EQ(m_view.status->Text(), QStringLiteral("配色未保存：没有写入权限"));
  EXPECT_EQ(ReadWholeFile(m_view.scheme_path), old_file);
}

}  // namespace
}  // namespace quillon
