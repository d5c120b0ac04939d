// The wrenfold executable: hosts the application window. Its fan-daemon and SMC command
// modes are answered with a clear message until the sensor helper is built.
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "main.h"
#include "platform/frame_marks.h"
#include "runner_window.h"

int main(int argc, char *argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--smc-daemon" || arg == "--smc-fan-set" || arg == "--smc-write") {
            std::fprintf(stderr, "wrenfold: %s is not available in this build (no SMC on this machine).\n", argv[i]);
            return 2;
        }
    }
    // Qt::AA_ShareOpenGLContexts, which the web view's engine asks for, is set when that engine
    // is loaded (WebViews::create): set here it would make an OpenGL context, and load the
    // driver, before the first frame.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wrenfold"));
    QApplication::setOrganizationName(QStringLiteral("Wrenfold"));
    QApplication::setApplicationDisplayName(QStringLiteral("Wrenfold"));
    QApplication::setQuitOnLastWindowClosed(true);

    RunnerWindow window;
    // Developer aid: WF_WINDOW_SIZE=600x800 starts with that size (the narrow layout, say).
    const QStringList size = qEnvironmentVariable("WF_WINDOW_SIZE").split(QLatin1Char('x'));
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0) window.resize(size[0].toInt(), size[1].toInt());
    appMain(app.arguments().mid(1), &window);
    FrameMarks::watchFirstPaint(&window, "first");
    window.show();

    // Developer aid: WF_SCREENSHOT=file.png saves the window after WF_SCREENSHOT_DELAY ms
    // (default 3000) and quits, so the UI can be looked at on a machine without a screen.
    const QString shot = qEnvironmentVariable("WF_SCREENSHOT");
    if (!shot.isEmpty()) {
        const int delay = qEnvironmentVariableIntValue("WF_SCREENSHOT_DELAY");
        QTimer::singleShot(delay > 0 ? delay : 3000, &app, [&window, shot] {
            window.grab().save(shot);
            std::_Exit(0);
        });
    }
    return app.exec();
}
