// The start-up benchmark's reference: a bare Qt window, nothing but a QApplication and an empty
// QMainWindow of the application's size, marking its first frame as the application does.
#include <QApplication>
#include <QMainWindow>

#include "platform/frame_marks.h"

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1280, 820);
    FrameMarks::watchFirstPaint(&window, "first");
    window.show();
    return app.exec();
}
