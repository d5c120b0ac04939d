#pragma once
// X clients (xsetroot, xdotool, xev's peers) run on the test Xvnc's display.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace xvncdisplay {

// Runs the program on the display and answers its output (10 s at the most).
inline QString onDisplay(const QString &display, const QString &program, const QStringList &args) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(2000);
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace xvncdisplay
