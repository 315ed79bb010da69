/*
 * Loads Qt's Chinese catalogue and installs it, together with a fixed word table for the editor's
 * context menu, into the application while the object lives; the destructor removes both. The
 * folders are tried in order: the program's "translations" folder when a program folder is given,
 * then Qt's own translation folder. Qt's catalogue is installed and removed only when a load
 * succeeded, which m_qt_loaded records.
 */
#include "window/chinese_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

#include <cstring>

namespace quillon {

namespace {

constexpr char kQtCatalogue[] = "qtbase_zh_CN";

}  // namespace

ChineseTranslations::ChineseTranslations(const QString& program_folder) {
  QStringList folders;
  if (!program_folder.isEmpty())
    folders << QDir(program_folder).filePath(QStringLiteral("translations"));
  folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // The first folder that loads the catalogue wins and the search stops there.
  for (const QString& folder : folders) {
    if (m_qt.load(QString::fromLatin1(kQtCatalogue), folder)) {
      m_qt_loaded = true;
      break;
    }
  }
  if (m_qt_loaded) QCoreApplication::installTranslator(&m_qt);
  QCoreApplication::installTranslator(&m_editor_menu);
}

ChineseTranslations::~ChineseTranslations() {
  QCoreApplication::removeTranslator(&m_editor_menu);
  if (m_qt_loaded) QCoreApplication::removeTranslator(&m_qt);
}

QString ChineseTranslations::EditorMenu::translate(const char* context, const char* source_text,
                                                   const char*, int) const {
  // Any other context or a null argument gives an empty string, so Qt tries the next installed
  // translator or keeps the source text.
  if (!context || !source_text || std::strcmp(context, "ContextMenu") != 0) return {};
  static const struct {
    const char* english;
    const char* chinese;
  } kItems[] = {
      {"Undo", "撤消"},  {"Redo", "重做"},   {"Cut", "剪切"},        {"Copy", "复制"},
      {"Paste", "粘贴"}, {"Delete", "删除"}, {"Select All", "全选"},
  };
  for (const auto& item : kItems) {
    if (std::strcmp(source_text, item.english) == 0) return QString::fromUtf8(item.chinese);
  }
  return {};
}

}  // namespace quillon
