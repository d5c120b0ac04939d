#pragma once
// Real git repositories for tests, made in a temporary folder at test time. git runs with the
// test process's configuration (tests/support/test_main.cpp: no machine configuration, a test
// identity, "main" as the first branch, no prompts, no editor).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <stdexcept>

#include "core/utils/async.h"
#include "platform/process_runner.h"

namespace testgit {

struct Run {
    int exitCode = -1;
    QString out, err;
};

// git in `dir`, waited for (60 s at most).
inline Run git(const QString &dir, const QStringList &args, const QByteArray &input = {}) {
    ProcessOptions o;
    o.workingDirectory = dir;
    o.standardInput = input;
    o.timeoutMs = 60000;
    o.newSession = true;
    const ProcessResult r = ProcessRunner::runSync(QStringLiteral("git"), args, o);
    return {r.exitCode, r.stdOut, r.stdErr};
}

// git that must succeed; its stdout.
inline QString gitOk(const QString &dir, const QStringList &args, const QByteArray &input = {}) {
    const Run r = git(dir, args, input);
    if (r.exitCode != 0) throw std::runtime_error(("git " + args.join(u' ') + " failed: " + r.err + r.out).toStdString());
    return r.out;
}

// File names that git would read as patterns or magic were they not literal, each with the
// neighbour a pattern reading would also hit.
struct HostileName {
    QString name, neighbour;
};
inline QList<HostileName> hostileNames() {
    return {{QStringLiteral("photo[1].jpg"), QStringLiteral("photo1.jpg")},
            {QStringLiteral("a*"), QStringLiteral("ab")},
            {QStringLiteral("?x"), QStringLiteral("zx")},
            {QStringLiteral(":x"), QStringLiteral("x")},
            {QStringLiteral(":(top)y"), QStringLiteral("y")},
            {QStringLiteral("\\"), QStringLiteral("b")},
            {QStringLiteral("new\nline"), QStringLiteral("new line")}};
}

// `git status` of a repository as "XY" per path (renames under their new name).
inline QMap<QString, QString> statusOf(const QString &dir) {
    QMap<QString, QString> out;
    const QStringList parts = gitOk(dir, {"status", "--porcelain", "-z", "-uall"}).split(QChar(0), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const QString &e = parts[i];
        if (e.size() < 4) continue;
        out.insert(e.mid(3), e.left(2));
        if (e[0] == u'R' || e[0] == u'C') ++i; // the old name follows
    }
    return out;
}

class Repo {
public:
    // A new repository (or a bare one) in a folder of its own.
    explicit Repo(bool init = true, bool bare = false) {
        path = QFileInfo(m_dir.path()).canonicalFilePath();
        if (init) gitOk(path, bare ? QStringList{"init", "-q", "--bare"} : QStringList{"init", "-q"});
    }
    QString path;

    QString file(const QString &rel) const { return path + u'/' + rel; }
    void write(const QString &rel, const QByteArray &bytes) const {
        QDir().mkpath(QFileInfo(file(rel)).absolutePath());
        QFile f(file(rel));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) throw std::runtime_error("cannot write");
    }
    QByteArray read(const QString &rel) const {
        QFile f(file(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString run(const QStringList &args, const QByteArray &input = {}) const { return gitOk(path, args, input); }
    Run tryRun(const QStringList &args) const { return git(path, args); }
    // Adds everything and commits; the new HEAD hash.
    QString commitAll(const QString &message) const {
        run({"add", "-A"});
        run({"commit", "-q", "--allow-empty", "-m", message});
        return head();
    }
    QString head() const { return gitOk(path, {"rev-parse", "HEAD"}).trimmed(); }

private:
    QTemporaryDir m_dir;
};

// A dialog answered as a test says, the way the client's dialogs answer: the text goes through
// the caller's write first and comes back only when that landed.
template <typename Write>
QFuture<std::optional<QString>> writtenAnswer(const std::optional<QString> &text, const Write &write) {
    if (!text || !write) return async::ready(text);
    return write(*text).then([text](bool ok) { return ok ? text : std::optional<QString>(); });
}

// Starts git's daemon program itself: `git daemon` runs it as a child that outlives a killed
// parent, and a daemon left behind keeps every descriptor the test run had open.
inline void startGitDaemon(QProcess &daemon, const QStringList &args) {
    const QString execPath = gitOk(QDir::currentPath(), {"--exec-path"}).trimmed();
    daemon.start(execPath + QStringLiteral("/git-daemon"), args);
}

} // namespace testgit
