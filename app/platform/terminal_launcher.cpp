#include "platform/terminal_launcher.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <sys/stat.h>

namespace TerminalLauncher {

QString folderFor(const QString &path) {
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) return QFileInfo(path).path();
    return path;
}

QString program() {
    const QString chosen = qEnvironmentVariable("TERMINAL").trimmed();
    return chosen.isEmpty() ? QStringLiteral("x-terminal-emulator") : chosen;
}

Outcome openIn(const QString &folder) {
    QProcess p;
    p.setProgram(program());
    p.setWorkingDirectory(folder);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    if (p.startDetached()) return {true, QString()};
    return {false, p.errorString()};
}

} // namespace TerminalLauncher
