#pragma once
// Launch options of one application instance, and the start of a further instance as a
// compact window that shows one tool.
#include <QFuture>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct LaunchOptions {
    std::optional<QString> viewId;
    bool compact = false;
    std::optional<QString> profileId;
};

namespace WindowLauncher {
LaunchOptions parseArgs(const QStringList &arguments);

// The option list handed to a new instance: "--view=" + view (when not empty), "--compact",
// then "--profile=" + profile id (when given and not empty).
QStringList compactWindowArgs(const QString &viewId, const std::optional<QString> &profileId);

// The macOS bundle folder (path up to and including ".app") of an executable path, or none.
std::optional<QString> findAppBundle(const QString &executablePath);

// How a new instance is started: on macOS "open -n <bundle> --args <options>"; elsewhere a
// detached start of this same executable with the options. Returns false when nothing
// was started.
struct StartRequest {
    QString program;
    QStringList arguments;
    bool detached = false;
};
std::optional<StartRequest> startRequest(const QString &executablePath, const QString &viewId,
                                         const std::optional<QString> &profileId, bool macos);

// Never raises; false when the new window could not be started.
QFuture<bool> launchNewWindow(const QString &viewId, const std::optional<QString> &profileId = std::nullopt);

// Replaces how processes are started (tests).
using Starter = std::function<bool(const StartRequest &)>;
void setStarter(Starter starter);
} // namespace WindowLauncher
