#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Quillon  Doru分享"));
  window.setFixedSize(1511, 684);
  window.show();
  return app.exec();
}
