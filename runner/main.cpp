// The wrenfold executable: hosts the application window. Its fan-daemon and SMC command
// modes are answered with a clear message until the sensor helper is built.
#include <QApplication>
#include <QIcon>
#include <cstdio>

#include "main.h"
#include "runner_window.h"

int main(int argc, char *argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--smc-daemon" || arg == "--smc-fan-set" || arg == "--smc-write") {
            std::fprintf(stderr, "wrenfold: %s is not available in this build (no SMC on this machine).\n", argv[i]);
            return 2;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wrenfold"));
    QApplication::setOrganizationName(QStringLiteral("Wrenfold"));
    QApplication::setApplicationDisplayName(QStringLiteral("Wrenfold"));
    QApplication::setQuitOnLastWindowClosed(true);

    RunnerWindow window;
    appMain(app.arguments().mid(1), &window);
    window.show();
    return app.exec();
}
