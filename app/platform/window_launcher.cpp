#include "platform/window_launcher.h"

#include <QCoreApplication>
#include <QProcess>

#include "core/utils/async.h"
#include "platform/process_runner.h"

namespace WindowLauncher {
namespace {
Starter &starter() {
    static Starter s;
    return s;
}

bool defaultStart(const StartRequest &req) {
    if (req.detached) return QProcess::startDetached(req.program, req.arguments);
    return ProcessRunner::runSync(req.program, req.arguments).exitCode == 0;
}
} // namespace

LaunchOptions parseArgs(const QStringList &arguments) {
    LaunchOptions o;
    for (const QString &arg : arguments) {
        if (arg.startsWith(QLatin1String("--view="))) {
            const QString v = arg.mid(7).trimmed();
            if (!v.isEmpty()) o.viewId = v;
        } else if (arg.startsWith(QLatin1String("--profile="))) {
            const QString v = arg.mid(10).trimmed();
            if (!v.isEmpty()) o.profileId = v;
        } else if (arg == QLatin1String("--compact")) {
            o.compact = true;
        }
    }
    return o;
}

QStringList compactWindowArgs(const QString &viewId, const std::optional<QString> &profileId) {
    QStringList args;
    if (!viewId.isEmpty()) args << QStringLiteral("--view=") + viewId;
    args << QStringLiteral("--compact");
    if (profileId && !profileId->isEmpty()) args << QStringLiteral("--profile=") + *profileId;
    return args;
}

std::optional<QString> findAppBundle(const QString &executablePath) {
    const int i = executablePath.indexOf(QLatin1String(".app/"));
    if (i < 0) return std::nullopt;
    return executablePath.left(i + 4);
}

std::optional<StartRequest> startRequest(const QString &executablePath, const QString &viewId,
                                         const std::optional<QString> &profileId, bool macos) {
    const QStringList options = compactWindowArgs(viewId, profileId);
    if (macos) {
        const auto bundle = findAppBundle(executablePath);
        if (!bundle) return std::nullopt;
        return StartRequest{QStringLiteral("open"), QStringList{"-n", *bundle, "--args"} + options, false};
    }
    if (executablePath.isEmpty()) return std::nullopt;
    return StartRequest{executablePath, options, true};
}

QFuture<bool> launchNewWindow(const QString &viewId, const std::optional<QString> &profileId) {
#ifdef Q_OS_MACOS
    constexpr bool macos = true;
#else
    constexpr bool macos = false;
#endif
    const auto req = startRequest(QCoreApplication::applicationFilePath(), viewId, profileId, macos);
    if (!req) return async::ready(false);
    const Starter start = starter() ? starter() : Starter(defaultStart);
    if (req->detached) return async::ready(start(*req));
    return QtConcurrent::run([start, r = *req] {
        try {
            return start(r);
        } catch (...) {
            return false;
        }
    });
}

void setStarter(Starter s) { starter() = std::move(s); }
} // namespace WindowLauncher
