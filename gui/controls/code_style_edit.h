#pragma once

#include <Qsci/qsciscintillabase.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ILoader;
class QContextMenuEvent;
class QKeyEvent;

namespace quillon {

// A document for the editor, filled away from the window's thread: the component splits a
// text into lines as it takes it, which for the listing of a mebibyte of code would hold up
// the window for tens of milliseconds. Made by CodeStyleEdit::NewDocument on the window's
// thread; Append may then run on any one thread at a time; CodeStyleEdit::ReplaceDocument
// shows it. Dropped unshown, it is freed.
class LoadedDocument {
 public:
  LoadedDocument() = default;
  ~LoadedDocument();
  LoadedDocument(LoadedDocument&& other) noexcept;
  LoadedDocument& operator=(LoadedDocument&& other) noexcept;
  LoadedDocument(const LoadedDocument&) = delete;
  LoadedDocument& operator=(const LoadedDocument&) = delete;

  // Adds text at the end; false when the component could not take it (no memory), and the
  // document is then of no use.
  bool Append(std::string_view text);
  bool Usable() const { return m_loader != nullptr && m_ok; }

 private:
  friend class CodeStyleEdit;
  explicit LoadedDocument(ILoader* loader) : m_loader(loader) {}
  // The component's document, which the caller now owns a reference to.
  void* TakeDocument();

  ILoader* m_loader = nullptr;
  bool m_ok = true;
};

// The code editor: a bare Scintilla component driven by its own messages. It holds its
// text in UTF-8 on every system, so that nothing typed is lost to a narrower code page;
// Text and SetText pass the UTF-8 bytes through unchanged.
class CodeStyleEdit : public QsciScintillaBase {
  Q_OBJECT

 public:
  // The narrowest line-number margin, in pixels.
  static constexpr int kMinLineNumberMarginWidth = 32;

  explicit CodeStyleEdit(QWidget* parent = nullptr);
  ~CodeStyleEdit() override;

  // The whole text, as the editor holds it (SCI_GETLENGTH + SCI_GETTEXT).
  std::string Text() const;
  // Replaces the whole text (SCI_SETTEXT).
  void SetText(std::string_view bytes);

  // A marker in the symbol margin beside a line (0-based) that does not assemble back to
  // its bytes. Markers move with their lines as the text is edited.
  void MarkLine(int line);
  void ClearLineMarks();
  bool LineMarked(int line) const;

  // Widens the line-number margin (margin 0) to fit the largest line number in the font of
  // the line numbers; it is never narrower than kMinLineNumberMarginWidth. Runs by itself
  // whenever the number of lines changes; call it after the margin's font has changed.
  void FitLineNumberMargin();

  // An empty document for ReplaceDocument, to be filled on any thread.
  LoadedDocument NewDocument();
  // Shows document in place of the whole text, from line 1, as one step that Undo takes
  // back. The documents that undo steps go back to are kept while, with the one replaced,
  // they weigh at most undo_budget (a document weighs twice its length: its text and its
  // styles); past that the older ones go, but the step just made always stays. A document
  // that is not Usable changes nothing.
  void ReplaceDocument(LoadedDocument document, size_t undo_budget);

  // Undo and redo as the keys (Ctrl+Z, Alt+Backspace; Ctrl+Y) and the context menu give
  // them: the component's own steps, and past the first of a replaced document, back to the
  // document it replaced.
  void Undo();
  void Redo();
  bool CanUndo() const;
  bool CanRedo() const;

 signals:
  // Another document is shown. What the component keeps per document (the lexer and its
  // keyword lists) must be set again; the code page and line ends are set here.
  void DocumentReplaced();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct KeptDocument {
    void* document = nullptr;  // a reference this editor holds
    size_t weight = 0;
    size_t undos = 0;  // the document's own steps undone, which redo gives back first
  };

  void Show(void* document);
  void* HoldCurrentDocument();
  void ReleaseDocument(void* document);
  void DropRedoDocuments();
  size_t Weight() const;

  // Makes the loaders. The component's loader request disturbs the view that makes it (its
  // line display state is reset), so it goes to an editor that is never shown.
  std::unique_ptr<QsciScintillaBase> m_loader_factory;
  std::vector<KeptDocument> m_undo_documents;  // the latest last
  std::vector<KeptDocument> m_redo_documents;  // the next last
  size_t m_undo_weight = 0;
  size_t m_undos = 0;  // the shown document's own steps undone, which redo gives back first
};

}  // namespace quillon
