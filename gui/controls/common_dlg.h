#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include "scheme/scheme.h"
#include "text/codepage.h"

class QWidget;

namespace quillon {

// The font chooser: never visible. It holds a dialog kind, a face name and a size in
// points, and opens the font dialog when its kind says so.
class CommonDlg : public QObject {
  Q_OBJECT

 public:
  enum class Kind { kNone, kFontDialog };

  explicit CommonDlg(QObject* parent = nullptr);
  CommonDlg(CodePage code_page, QObject* parent = nullptr);

  void SetKind(Kind kind) { m_kind = kind; }
  Kind GetKind() const { return m_kind; }

  QString FaceName() const { return m_face_name; }
  // Face names are held as the system code page writes them; a name longer than
  // kMaxFaceNameBytes is cut there at a character boundary.
  void SetFaceName(const QString& face_name);

  int PointSize() const { return m_point_size; }
  // A negative size is stored as 0.
  void SetPointSize(int points) { m_point_size = points < 0 ? 0 : points; }

  // Shows the font dialog when the kind is the font dialog, starting at the held face name
  // (unless empty) and size (unless 0). On OK the chosen face and size are stored and the
  // result is true; Cancel, or another kind, gives false and changes nothing.
  bool Open(QWidget* parent);

 private:
  CodePage m_code_page;
  Kind m_kind = Kind::kNone;
  QString m_face_name;
  int m_point_size = 0;
  // What the dialog also returns; nothing reads these.
  bool m_bold = false;
  bool m_italic = false;
  bool m_underline = false;
  bool m_strike_out = false;
};

// The chooser's size conversions: points to a character height in pixels and back, each
// rounded, at dots_per_inch vertical resolution.
int PointsToPixelHeight(int points, double dots_per_inch);
int PixelHeightToPoints(int pixels, double dots_per_inch);

}  // namespace quillon
