#pragma once

#include <QString>
#include <QTranslator>

namespace quillon {

// Qt's own texts (the colour and font dialogs and their fields' context menus, the editor's
// context menu) in Chinese like the rest of the window, whatever the system's language. Installed
// into the application for as long as the object lives.
class ChineseTranslations {
 public:
  // program_folder: looked in first (its "translations" folder), for a build that carries
  // Qt's translation files beside the program; then Qt's own translation folder.
  explicit ChineseTranslations(const QString& program_folder = {});
  ~ChineseTranslations();
  ChineseTranslations(const ChineseTranslations&) = delete;
  ChineseTranslations& operator=(const ChineseTranslations&) = delete;

  // False when Qt's Chinese translation file was found nowhere.
  bool QtLoaded() const { return m_qt_loaded; }

 private:
  // The editor's context menu comes from Scintilla, which has no Chinese catalogue; its
  // words are those of Qt's own edit menus in Chinese.
  class EditorMenu : public QTranslator {
   public:
    QString translate(const char* context, const char* source_text, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }
  };

  QTranslator m_qt;
  EditorMenu m_editor_menu;
  bool m_qt_loaded = false;
};

}  // namespace quillon
