#include "domain/services/local_terminal/local_shell.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <clocale>
#include <locale.h>
#include <pwd.h>
#include <unistd.h>

namespace lterm {

namespace {

bool systemLocaleInstalled(const QString &name) {
    const locale_t l = ::newlocale(LC_ALL_MASK, name.toLatin1().constData(), locale_t(nullptr));
    if (l == locale_t(nullptr)) return false;
    ::freelocale(l);
    return true;
}

} // namespace

LocalShellContext LocalShellContext::system() {
    LocalShellContext c;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &key : env.keys()) c.environment.insert(key, env.value(key));
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_shell) c.passwordShell = QString::fromLocal8Bit(pw->pw_shell);
    c.currentFolder = QDir::currentPath();
    c.localeInstalled = systemLocaleInstalled;
    c.fileExists = [](const QString &path) { return QFileInfo(path).isFile(); };
    c.start = [](const PtyLaunch &launch) -> std::unique_ptr<PseudoTerminal> { return ForkPty::start(launch); };
    return c;
}

PtyLaunch localShellLaunch(const LocalShellContext &context, const std::optional<QString> &cwd) {
    QString shell = context.environment.value(QStringLiteral("SHELL"));
    if (shell.isEmpty()) shell = context.passwordShell;
    if (shell.isEmpty()) shell = QStringLiteral("/bin/bash");
    const bool exists = context.fileExists ? context.fileExists(shell) : QFileInfo(shell).isFile();

    PtyLaunch launch;
    launch.environment = context.environment;
    launch.environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    if (!launch.environment.contains(QStringLiteral("COLORTERM")))
        launch.environment.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    if (!launch.environment.contains(QStringLiteral("LANG"))) {
        const QString wanted = QStringLiteral("en_US.UTF-8");
        const bool installed = context.localeInstalled ? context.localeInstalled(wanted) : true;
        launch.environment.insert(QStringLiteral("LANG"), installed ? wanted : QStringLiteral("C.UTF-8"));
    }
    launch.arguments = {QStringLiteral("-l")};
    if (cwd && !cwd->isEmpty())
        launch.workingDirectory = *cwd;
    else if (const QString home = context.environment.value(QStringLiteral("HOME")); !home.isEmpty())
        launch.workingDirectory = home;
    else
        launch.workingDirectory = context.currentFolder;
    launch.program = exists ? shell : context.fallbackShell;
    return launch;
}

} // namespace lterm
