#include "controls/common_dlg.h"

#include <QFont>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <string>

#include "controls/qt_text.h"

namespace quillon {

namespace {

double VerticalDotsPerInch(const QWidget* parent) {
  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

}  // namespace

int PointsToPixelHeight(int points, double dots_per_inch) {
  return static_cast<int>(std::lround(points * dots_per_inch / 72.0));
}

int PixelHeightToPoints(int pixels, double dots_per_inch) {
  if (dots_per_inch <= 0) return 0;
  return static_cast<int>(std::lround(pixels * 72.0 / dots_per_inch));
}

CommonDlg::CommonDlg(QObject* parent) : CommonDlg(SystemCodePage(), parent) {}

CommonDlg::CommonDlg(CodePage code_page, QObject* parent)
    : QObject(parent), m_code_page(code_page) {}

void CommonDlg::SetFaceName(const QString& face_name) {
  const std::string bytes = FromQString(face_name, m_code_page);
  if (bytes.size() <= kMaxFaceNameBytes) {
    m_face_name = face_name;
    return;
  }
  m_face_name = ToQString(CutAtCharacter(bytes, kMaxFaceNameBytes, m_code_page), m_code_page);
}

bool CommonDlg::Open(QWidget* parent) {
  if (m_kind != Kind::kFontDialog) return false;
  const double dpi = VerticalDotsPerInch(parent);

  QFont initial;
  // The dialog lists installed families only and opens at its first one for any other
  // name; a name the machine lacks ("Fixedsys") opens at the family drawn in its place.
  QString shown_family;
  if (!m_face_name.isEmpty()) {
    shown_family = QFontInfo(QFont(m_face_name)).family();
    initial.setFamily(shown_family);
  }
  if (m_point_size != 0) {
    // The dialog works in points; going through the whole-pixel height keeps the size the
    // user sees equal to what the editor draws.
    const int height = PointsToPixelHeight(m_point_size, dpi);
    initial.setPointSizeF(height * 72.0 / dpi);
  }
  initial.setBold(m_bold);
  initial.setItalic(m_italic);
  initial.setUnderline(m_underline);
  initial.setStrikeOut(m_strike_out);

  QFontDialog dialog(initial, parent);
  dialog.setWindowTitle(QStringLiteral("字体"));
  if (dialog.exec() != QDialog::Accepted) return false;

  const QFont chosen = dialog.selectedFont();
  // The family shown for the held name stands for that name: choosing only a size keeps it.
  if (shown_family.isEmpty() || chosen.family() != shown_family) SetFaceName(chosen.family());
  const int height = chosen.pixelSize() > 0
                         ? chosen.pixelSize()
                         : static_cast<int>(std::lround(chosen.pointSizeF() * dpi / 72.0));
  SetPointSize(PixelHeightToPoints(height, dpi));
  m_bold = chosen.bold();
  m_italic = chosen.italic();
  m_underline = chosen.underline();
  m_strike_out = chosen.strikeOut();
  return true;
}

}  // namespace quillon
