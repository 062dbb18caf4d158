#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tessarin");
  QLabel placeholder("Tessarin");
  placeholder.show();
  return app.exec();
}
