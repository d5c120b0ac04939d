#include "domain/services/git/editor_git_panel_core.h"

#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

#include "core/utils/async.h"
#include "domain/services/git/git_parse.h"
#include "domain/services/git/git_runner.h"


namespace {

// Generous for a push over a slow line, yet nothing waits for ever.
constexpr int kGitTimeoutMs = 300000;

struct Snapshot {
    QString branch;
    int toPush = 0, toPull = 0;
    QList<FileStatus> files;
    QList<PanelCommit> commits;
};

} // namespace

EditorGitPanelCore::EditorGitPanelCore(const QString &rootPath, QStringList gitCandidates, QObject *parent)
    : QObject(parent), m_root(rootPath), m_candidates(std::move(gitCandidates)) {}

void EditorGitPanelCore::setRootPath(const QString &path) {
    if (path == m_root) return;
    m_root = path;
    m_top.clear();
    (void)boot();
}

GitResult EditorGitPanelCore::Runner::operator()(const QStringList &args) const {
    GitRunner::Call call;
    call.args = args;
    call.cwd = folder;
    call.env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    call.timeoutMs = kGitTimeoutMs;
    return GitRunner::runSync(bin, call);
}

QFuture<GitResult> EditorGitPanelCore::onWorker(std::function<GitResult()> job) { return GitRunner::onWorker<GitResult>(std::move(job)); }

QFuture<GitResult> EditorGitPanelCore::git(const QStringList &args) const {
    return onWorker([run = runner(), args] { return run(args); });
}

QFuture<void> EditorGitPanelCore::boot() {
    const quint64 generation = ++m_bootGeneration;
    loading = true;
    Q_EMIT changed();
    const QString root = m_root;
    const QStringList candidates = m_candidates;
    struct Found {
        QString bin, top;
        bool repo = false;
    };
    auto found = GitRunner::onWorker<Found>([root, candidates] {
        Found f;
        f.bin = GitRunner::resolveSync(candidates);
        const Runner run{f.bin, root};
        const GitResult inside = run({QStringLiteral("rev-parse"), QStringLiteral("--is-inside-work-tree")});
        f.repo = inside.exitCode == 0 && inside.stdOut.trimmed() == QLatin1String("true");
        if (f.repo) {
            const GitResult top = run({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")});
            if (top.exitCode == 0) f.top = top.stdOut.trimmed();
        }
        return f;
    });
    auto done = async::startedPromise<void>();
    QPointer<EditorGitPanelCore> self(this);
    found.then(this, [this, self, generation, done](Found f) {
        if (generation != m_bootGeneration) return done->finish();
        gitBin = f.bin;
        isRepo = f.repo;
        m_top = f.top;
        auto finish = [this, self, generation, done] {
            if (self && generation == m_bootGeneration) {
                loading = false;
                Q_EMIT changed();
            }
            done->finish();
        };
        if (!isRepo) {
            files.clear();
            commits.clear();
            branch.clear();
            toPush = toPull = 0;
            return finish();
        }
        async::ended(reload()).then(this, finish);
    });
    return done->future();
}

QFuture<void> EditorGitPanelCore::reload() {
    const quint64 generation = ++m_reloadGeneration;
    auto snapshot = GitRunner::onWorker<Snapshot>([run = runner()] {
        Snapshot s;
        const GitResult head = run({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")});
        if (head.exitCode == 0) s.branch = head.stdOut.trimmed();
        const GitResult distance =
            run({QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"), QStringLiteral("@{upstream}...HEAD")});
        if (distance.exitCode == 0)
            if (const auto lr = GitParse::parseLeftRight(distance.stdOut)) {
                s.toPull = lr->first;
                s.toPush = lr->second;
            }
        // NUL-separated, so a name with a blank or a non-ASCII letter comes back as it is.
        const GitResult status =
            run({QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-uall"), QStringLiteral("-z")});
        if (status.exitCode == 0) {
            s.files = GitParse::parseStatusZ(status.stdOut);
            std::sort(s.files.begin(), s.files.end(), [](const FileStatus &a, const FileStatus &b) {
                return QStringView(a.path).compare(QStringView(b.path), Qt::CaseSensitive) < 0;
            });
        }
        const GitResult log = run({QStringLiteral("log"), QStringLiteral("-n"), QStringLiteral("80"),
                                   QStringLiteral("--pretty=format:%H%x1f%an%x1f%ar%x1f%s")});
        if (log.exitCode == 0) s.commits = EditorGitRules::parseLog(log.stdOut);
        return s;
    });
    auto done = async::startedPromise<void>();
    snapshot.then(this, [this, generation, done](Snapshot s) {
        // A refresh that a newer one overtook is dropped whole, so lists never mix.
        if (generation == m_reloadGeneration) {
            branch = s.branch;
            toPush = s.toPush;
            toPull = s.toPull;
            files = std::move(s.files);
            commits = std::move(s.commits);
            Q_EMIT changed();
            Q_EMIT reloaded();
        }
        done->finish();
    });
    return done->future();
}
