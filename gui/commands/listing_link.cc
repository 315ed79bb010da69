#include "commands/listing_link.h"

#include <QItemSelectionModel>
#include <QModelIndex>
#include <QObject>

#include "controls/code_style_edit.h"
#include "controls/list_view.h"

namespace quillon {

namespace {

int CaretLine(CodeStyleEdit* editor) {
  const long position = editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  return static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                                static_cast<unsigned long>(position)));
}

}  // namespace

void LinkListingAndEditor(ListView* listing, CodeStyleEdit* editor) {
  // Each side leaves the other alone when it already shows the same line, so a move made
  // by one side does not come back to it; a stretch of selected rows stays selected.
  QObject::connect(listing->selectionModel(), &QItemSelectionModel::currentRowChanged, editor,
                   [editor](const QModelIndex& current) {
                     if (!current.isValid() || CaretLine(editor) == current.row()) return;
                     editor->SendScintilla(QsciScintillaBase::SCI_GOTOLINE,
                                           static_cast<unsigned long>(current.row()));
                   });
  QObject::connect(editor, &QsciScintillaBase::SCN_UPDATEUI, listing,
                   [listing, editor](int updated) {
                     if (!(updated & QsciScintillaBase::SC_UPDATE_SELECTION)) return;
                     const int line = CaretLine(editor);
                     const QModelIndex current = listing->selectionModel()->currentIndex();
                     if (current.isValid() && current.row() == line &&
                         listing->selectionModel()->isRowSelected(line, {})) {
                       return;
                     }
                     listing->SelectRow(line);
                   });
}

}  // namespace quillon
