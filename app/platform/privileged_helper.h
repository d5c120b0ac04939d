#pragma once
// The privileged helper: a small root-owned script that sudo runs without a password for
// exactly two jobs (replacing the hosts file, starting the root fan daemon), installed and
// removed with one administrator prompt each. The fan daemon it starts is a root-owned copy
// made at install, never the user's own runner.
#include <QFuture>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/app_exception.h"
#include "platform/helper_paths.h"

class PrivilegedHelperException : public AppException {
public:
    using AppException::AppException;
    void raise() const override { throw *this; }
    PrivilegedHelperException *clone() const override { return new PrivilegedHelperException(*this); }
};

class PrivilegedHelper {
public:
    // Tests: every path under a temporary root (default: HelperPaths::system()).
    static void setPaths(std::optional<HelperPaths> paths);
    static HelperPaths paths();
    // Tests: the program that checks the sudoers entry (default "visudo").
    static void setVisudo(std::optional<QString> program);

    static QFuture<bool> isReady();
    static QFuture<void> install();
    static QFuture<void> uninstall();
    // The helper's trimmed answer; fails on a non-zero status or an "ERR" line.
    static QFuture<QString> run(const QStringList &arguments);
    static bool fileExists();

    // The script with its recorded values filled in.
    static QString scriptText(const HelperPaths &paths);
    // A text as one single-quoted shell word.
    static QString shellWord(const QString &text);
    // The account name install writes into the sudoers entry, or empty when USER is unfit.
    static QString accountName();
    // The one line the install prompt runs; the hashes are those of the script's temporary
    // copy and of the daemon build, taken before the prompt.
    static QString installLine(const HelperPaths &paths, const QString &user, const QString &scriptCopy,
                               const QString &scriptHash, const QString &daemonHash, const QString &visudo);
    static QString uninstallLine(const HelperPaths &paths);

    // Synchronous forms, for workers (the futures above run these).
    static bool isReadyNow();
    static void installNow();
    static void uninstallNow();
    static QString runNow(const QStringList &arguments);

private:
    static void adminPrompt(const QString &line);
};
