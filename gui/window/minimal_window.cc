// A yardstick for start-up time: the least a Qt Widgets program does to show one window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(1511, 684);
  window.show();
  return app.exec();
}
