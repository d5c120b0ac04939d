// The wrenfold executable: hosts the application window, or with a mode argument runs as the
// root SMC daemon or one SMC write (runner/core chooses before any Qt object exists).
#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QTimer>
#include <cstdlib>

#include "main.h"
#include "platform/frame_marks.h"
#include "runner_main.h"
#include "runner_window.h"
#include "hwmon_key_store.h"
#include "services/system/system_monitor_service.h"
#include "smc_service.h"
#include "soft_smc_transport.h"

namespace {
// Developer aid, application mode only: WRENFOLD_SYS_ROOT=folder reads the machine from
// folder/proc and folder/sys (a fixture tree), for the statistics and the runner's sensors.
void useFixtureMachine() {
    const QString root = qEnvironmentVariable("WRENFOLD_SYS_ROOT");
    if (root.isEmpty()) return;
    const SysRoots roots = SysRoots::under(root);
    SystemMonitorService::setDefaultRoots(roots);
    SMCService::shared().setTransport(
        std::make_shared<SoftSmcTransport>(std::make_shared<HwmonKeyStore>((roots.sys + "/class/hwmon").toStdString())));
}

int startWindow(int argc, char *argv[]) {
    useFixtureMachine();
    // The SMC's lines go to the debug log while the window runs.
    SMCService::shared().setLog([](const std::string &line) { qDebug().noquote() << QString::fromStdString(line); });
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
    const QStringList arguments = app.arguments().mid(1);
    window.awake([&arguments](QMainWindow *w) { appMain(arguments, w); });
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
} // namespace

int main(int argc, char *argv[]) {
    RunnerEnv env = productionRunnerEnv();
    env.startApplication = startWindow;
    return runnerMain(argc, argv, env);
}
