#pragma once
// How a local pane starts its shell: which program, with which environment and folder, on
// which pseudo-terminal backend. `LocalShellContext::system()` reads this process; tests
// build their own context (environment, fallbacks, a test backend).
//
// Program: SHELL when set, else the password database's shell, else "/bin/bash"; when no file
// exists at that path, the fallback "/bin/sh". One argument, "-l". Environment: this process's,
// with TERM "xterm-256color", COLORTERM "truecolor" when absent and LANG "en_US.UTF-8" when
// absent ("C.UTF-8" when that locale is not installed). Folder: the requested one, else HOME,
// else this process's folder.
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/pseudo_terminal.h"

namespace lterm {

struct LocalShellContext {
    QMap<QString, QString> environment;
    QString passwordShell; // the user's shell in the password database, empty when unknown
    QString fallbackShell = QStringLiteral("/bin/sh");
    QString currentFolder;
    std::function<bool(const QString &locale)> localeInstalled;
    std::function<bool(const QString &path)> fileExists;
    // Starts the program; throws PtyStartError.
    std::function<std::unique_ptr<PseudoTerminal>(const PtyLaunch &)> start;

    static LocalShellContext system();
};

PtyLaunch localShellLaunch(const LocalShellContext &context, const std::optional<QString> &cwd);

} // namespace lterm
