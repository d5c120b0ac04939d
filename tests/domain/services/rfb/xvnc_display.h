#pragma once
// X clients (xsetroot, xdotool, xev's peers) run on the test Xvnc's display.
#include <QByteArray>
#include <QObject>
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

// An xev window at the display's top left that keeps what it reports (keyboard events only).
// With no window manager the focus follows the pointer, so keys reach it once the pointer is on it.
class XevWindow {
public:
    // Starts it; false when it did not start.
    bool start(const QString &display) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        m_process.setProcessEnvironment(env);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { seen += m_process.readAllStandardOutput(); });
        m_process.start("xev", {"-geometry", "300x180+0+0", "-event", "keyboard"});
        return m_process.waitForStarted(5000);
    }
    ~XevWindow() {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    QByteArray seen;

private:
    QProcess m_process;
};

} // namespace xvncdisplay
