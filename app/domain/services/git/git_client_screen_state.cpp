#include "domain/services/git/git_client_screen_state.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtConcurrent>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/services/git/git_async.h"
#include "domain/services/git/git_parse.h"
#include "domain/services/git/git_runner.h"
#include "platform/file_reveal.h"
#include "platform/preferences.h"

QFuture<void> GitClientView::editInline(const QString &, const QString &, const QString &, bool,
                                        std::function<bool(const QString &)>) {
    return async::ready();
}

namespace {

// Readers of the repository give up after this long (a hung network file system, a lock).
constexpr int kReadLimitMs = 120000;
// A labelled action (merge, rebase, checkout of a large tree) may take longer.
constexpr int kActionLimitMs = 600000;

const QString kPrefRecent = QStringLiteral("git_recent_repos");
const QString kPrefSort = QStringLiteral("git_project_sort");
const QString kPrefCounts = QStringLiteral("git_repo_opencount");
const QString kPrefLastOpened = QStringLiteral("git_repo_lastopened");
constexpr int kStoredRecent = 30;

// Options that keep the user's configuration out of what is parsed or applied.
QStringList diffOptions() {
    return {QStringLiteral("--no-color"), QStringLiteral("--no-ext-diff"), QStringLiteral("--src-prefix=a/"),
            QStringLiteral("--dst-prefix=b/")};
}

struct BranchData {
    std::optional<QString> currentBranch;
    bool detached = false;
    QString headHash;
    QList<GitRef> local, remote, tags;
    int toPush = 0, toPull = 0;
};

} // namespace

using GitAsync::allEnded;
using GitAsync::step;
using GitAsync::stepVoid;

GitClientScreenState::GitClientScreenState(GitClientView *view, QObject *parent)
    : QObject(parent), tempRoot(QDir::tempPath()), m_view(view) {}

GitClientScreenState::~GitClientScreenState() = default;

// ---- runner and feedback ----

QFuture<GitResult> GitClientScreenState::git(const QStringList &args, const std::optional<QString> &cwd,
                                             const QMap<QString, QString> &env, int timeoutMs) {
    GitRunner::Call call{args, cwd.value_or(repoPath.value_or(QString())), env, timeoutMs};
    return GitRunner::run(gitBin, call);
}

QFuture<void> GitClientScreenState::run(const QString &label, const QStringList &args, bool soft) {
    return QFuture<void>(runOk(label, args, soft));
}

QFuture<bool> GitClientScreenState::runOk(const QString &label, const QStringList &args, bool soft) {
    if (!soft) {
        busy = true;
        busyLabel = label;
        rebuild();
    }
    auto ok = async::startedPromise<bool>();
    (void)step(this, git(args, std::nullopt, {}, kActionLimitMs), [this, label, soft, ok](GitResult r) {
        if (!soft) {
            busy = false;
            rebuild();
        }
        const bool conflict = resultHasConflict(r);
        if (r.exitCode != 0 && !conflict) {
            const QString detail = r.stdErr.trimmed().isEmpty() ? r.stdOut.trimmed() : r.stdErr.trimmed();
            snack(label + u' ' + tr_("gitc_failed") + QStringLiteral(": ") + detail, true);
        }
        auto reloaded = stepVoid(this, soft ? softRefresh() : reload(), [this, label, r, conflict] {
            if (conflict) routeIfConflict(label, r);
            return async::ready();
        });
        // A future carries one continuation: the answer is chained on, not added beside.
        return async::ended(reloaded).then([ok, done = r.exitCode == 0] {
            ok->addResult(done);
            ok->finish();
        });
    });
    return ok->future();
}

void GitClientScreenState::snack(const QString &text, bool error) {
    if (shown()) m_view->snack(text, error);
}

QFuture<std::optional<bool>> GitClientScreenState::confirm(const QString &title, const QString &body, const QString &confirmLabel,
                                                           bool danger) {
    if (!m_view) return async::ready(std::optional<bool>());
    return m_view->confirm(title, body, confirmLabel, danger);
}

QString GitClientScreenState::cleanErr(const GitResult &result) { return GitParse::cleanErr(result); }
bool GitClientScreenState::resultHasConflict(const GitResult &result) { return GitParse::resultHasConflict(result); }

// ---- start and reload ----

QFuture<void> GitClientScreenState::boot() {
    return stepVoid(this, resolveGitBin(), [this] {
        loadRecent();
        if (shown()) rebuild();
        return async::ready();
    });
}

QFuture<void> GitClientScreenState::resolveGitBin() { return resolveGitBin(GitRunner::defaultCandidates()); }

QFuture<void> GitClientScreenState::resolveGitBin(const QStringList &candidates) {
    return step(this, GitRunner::resolve(candidates), [this](QString bin) {
        gitBin = bin;
        return async::ready();
    });
}

QFuture<void> GitClientScreenState::reload() {
    if (!repoPath) return async::ready();
    loading = true;
    rebuild();
    repoName = repoPath->split(u'/').last();
    currentOp = detectOp();
    // The log is read beside the other loaders; the uncommitted row it may start with waits
    // for the status and HEAD.
    ++m_counts.commits;
    ++commitsVersion;
    commits.clear();
    rowOfHash.clear();
    auto log = std::make_shared<GitResult>();
    const QFuture<void> logRead = step(this, readLog(), [log](GitResult r) {
        *log = std::move(r);
        return async::ready();
    });
    const QFuture<void> loaders = allEnded({loadStatus(), loadBranches(), loadStashes(), logRead});
    return stepVoid(this, loaders, [this, log] {
        takeLog(*log);
        QFuture<void> files = async::ready();
        if (hasWip()) {
            selectedCommit = kWipHash;
        } else if (!commits.isEmpty()) {
            selectedCommit = commits.first().hash;
            files = loadCommitFiles(commits.first().hash);
        }
        return stepVoid(this, files, [this] {
            diffTitle.reset();
            diffText.clear();
            loading = false;
            if (shown()) rebuild();
            return async::ready();
        });
    });
}

QFuture<void> GitClientScreenState::softRefresh() {
    if (!repoPath) return async::ready();
    return stepVoid(this, loadStatus(), [this] {
        currentOp = detectOp();
        QFuture<void> next = async::ready();
        if (selectedCommit == kWipHash && files.isEmpty()) {
            // The newest real commit: the list still holds the uncommitted row of the last reload.
            for (const Commit &c : std::as_const(commits))
                if (!c.isWip) {
                    selectedCommit = c.hash;
                    next = loadCommitFiles(c.hash);
                    break;
                }
        }
        return stepVoid(this, next, [this] {
            if (shown()) rebuild();
            return async::ready();
        });
    });
}

QFuture<void> GitClientScreenState::loadStatus() {
    ++m_counts.status;
    files.clear();
    return step(
        this,
        git({QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z")}, std::nullopt, {}, kReadLimitMs),
        [this](GitResult r) {
            if (r.ok()) files = GitParse::parseStatusZ(r.stdOut);
            return async::ready();
        });
}

QString GitClientScreenState::detectOp() const {
    if (!repoPath) return {};
    const QString dir = gitDir.isEmpty() ? *repoPath + QStringLiteral("/.git") : gitDir;
    if (QFileInfo(dir + QStringLiteral("/rebase-merge")).isDir()) return QStringLiteral("rebase");
    if (QFileInfo(dir + QStringLiteral("/rebase-apply")).isDir()) return QStringLiteral("rebase");
    if (QFileInfo(dir + QStringLiteral("/MERGE_HEAD")).isFile()) return QStringLiteral("merge");
    if (QFileInfo(dir + QStringLiteral("/CHERRY_PICK_HEAD")).isFile()) return QStringLiteral("cherry-pick");
    return {};
}

void GitClientScreenState::routeIfConflict(const QString &label, const GitResult &result) {
    if (!shown()) return;
    if (!resultHasConflict(result) && !hasConflicts()) return;
    selectedCommit = kWipHash;
    diffTitle.reset();
    diffText.clear();
    rebuild();
    snack(label + u' ' + tr_("gitc_left_conflicts"), true);
}

QList<FileStatus> GitClientScreenState::conflicts() const {
    QList<FileStatus> out;
    for (const FileStatus &f : files)
        if (f.conflicted()) out << f;
    return out;
}

bool GitClientScreenState::hasConflicts() const {
    return std::any_of(files.begin(), files.end(), [](const FileStatus &f) { return f.conflicted(); });
}

// ---- opening and recent repositories ----

QFuture<void> GitClientScreenState::openRepo() {
    if (!m_view) return async::ready();
    return step(this, m_view->pickFolder(tr_("gitc_pick_repo_folder")),
                [this](std::optional<QString> folder) { return folder ? openPath(*folder) : async::ready(); });
}

QFuture<void> GitClientScreenState::openPath(const QString &path) {
    const auto open = [this, path] {
        // A folder below the top of a work tree opens the top: status paths are relative to it.
        return step(this,
                    git({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel"), QStringLiteral("--absolute-git-dir")},
                        path, {}, kReadLimitMs),
                    [this, path](GitResult r) {
                        const QStringList lines = r.stdOut.split(u'\n', Qt::SkipEmptyParts);
                        const bool known = r.ok() && lines.size() >= 2;
                        const QString top = known ? lines[0] : path;
                        gitDir = known ? lines[1] : top + QStringLiteral("/.git");
                        // Another repository's branch filter would name a branch this one may lack.
                        if (repoPath != top) logRef.reset();
                        repoPath = top;
                        pushRecent(top);
                        return reload();
                    });
    };
    return step(this, isRepo(path), [this, path, open](bool isRepository) {
        if (isRepository) return open();
        if (!shown()) return async::ready();
        const QString body = tr_("gitc_not_a_repo_body_pre") + QStringLiteral("\n\n") + path + QStringLiteral("\n\n") +
                             tr_("gitc_not_a_repo_body_post");
        return step(this, confirm(tr_("gitc_not_a_repo_title"), body, QStringLiteral("git init")),
                    [this, path, open](std::optional<bool> answer) {
                        if (answer != true) return async::ready();
                        return step(this, git({QStringLiteral("init")}, path, {}, kReadLimitMs),
                                    [open](GitResult) { return open(); });
                    });
    });
}

QFuture<bool> GitClientScreenState::isRepo(const QString &path) {
    return git({QStringLiteral("rev-parse"), QStringLiteral("--is-inside-work-tree")}, path, {}, kReadLimitMs)
        .then([](const GitResult &r) { return r.ok() && r.stdOut.trimmed() == QLatin1String("true"); });
}

void GitClientScreenState::pushRecent(const QString &path) {
    if (!recent.contains(path)) recent.prepend(path);
    openCounts[path] = openCounts.value(path, 0) + 1;
    lastOpened[path] = QDateTime::currentMSecsSinceEpoch();
    saveRecent();
}

void GitClientScreenState::saveRecent() {
    auto &prefs = Preferences::instance();
    prefs.setStringList(kPrefRecent, recent.mid(0, kStoredRecent));
    prefs.setString(kPrefSort, projectSort);
    prefs.setString(kPrefCounts, GitParse::encodeCountMap(openCounts));
    prefs.setString(kPrefLastOpened, GitParse::encodeCountMap(lastOpened));
}

void GitClientScreenState::loadRecent() {
    auto &prefs = Preferences::instance();
    recent = prefs.getStringList(kPrefRecent).value_or(QStringList());
    projectSort = prefs.getString(kPrefSort).value_or(QStringLiteral("recent"));
    openCounts = GitParse::decodeCountMap(prefs.getString(kPrefCounts));
    lastOpened = GitParse::decodeCountMap(prefs.getString(kPrefLastOpened));
}

// ---- diffs ----

std::optional<QString> GitClientScreenState::fileInRepo(const QString &path) const {
    if (!repoPath) return std::nullopt;
    const QString root = QDir::cleanPath(*repoPath);
    const QString full = QDir::cleanPath(root + u'/' + path);
    if (!full.startsWith(root + u'/')) return std::nullopt; // ".." or an absolute name
    return full;
}

QFuture<void> GitClientScreenState::showFileDiff(const QString &path, const std::optional<QString> &commit, bool staged,
                                                 bool untracked, const QString &renamedFrom) {
    QFuture<QString> text;
    if (commit) {
        QStringList args{QStringLiteral("show"), QStringLiteral("-M")};
        args << diffOptions() << QStringLiteral("--no-show-signature") << QStringLiteral("--end-of-options") << *commit
             << QStringLiteral("--");
        if (!renamedFrom.isEmpty()) args << renamedFrom;
        args << path;
        text = git(args, std::nullopt, {}, kReadLimitMs).then([](const GitResult &r) { return r.stdOut; });
    } else if (untracked) {
        const auto full = fileInRepo(path);
        text = GitRunner::onWorker<QString>([full] {
            QFile f(full.value_or(QString()));
            if (!full || !f.open(QIODevice::ReadOnly)) return tr_("gitc_binary_file");
            return GitParse::untrackedDiffText(f.readAll()).value_or(tr_("gitc_binary_file"));
        });
    } else {
        QStringList args{QStringLiteral("diff")};
        if (staged) args << QStringLiteral("--cached");
        args << diffOptions() << QStringLiteral("--") << path;
        text = git(args, std::nullopt, {}, kReadLimitMs).then([](const GitResult &r) { return r.stdOut; });
    }
    return step(this, text, [this, path, commit, staged, untracked](QString t) {
        diffTitle = path;
        diffText = t.isEmpty() ? tr_("gitc_no_text_change") : t;
        diffFile = path;
        diffCommit = commit;
        diffStaged = staged;
        diffUntracked = untracked;
        selectedLines.clear();
        rebuild();
        return async::ready();
    });
}

QFuture<void> GitClientScreenState::refreshCurrentDiff() {
    if (!diffFile || diffCommit) return async::ready();
    return showFileDiff(*diffFile, std::nullopt, diffStaged, diffUntracked);
}

QFuture<void> GitClientScreenState::loadCommitFiles(const QString &hash) {
    commitFiles.clear();
    // -M: a moved file is one rename, not a deletion and a new file.
    QStringList args{QStringLiteral("show"), QStringLiteral("-M"), QStringLiteral("--numstat"), QStringLiteral("-z"),
                     QStringLiteral("--format=")};
    args << diffOptions() << QStringLiteral("--no-show-signature") << QStringLiteral("--end-of-options") << hash;
    return step(this, git(args, std::nullopt, {}, kReadLimitMs), [this, hash](GitResult r) {
        // A quicker later selection keeps its own files.
        if (r.ok() && selectedCommit == hash) commitFiles = GitParse::parseNumstatZ(r.stdOut);
        return async::ready();
    });
}

QFuture<void> GitClientScreenState::editFileInline(const QString &path) {
    const auto full = fileInRepo(path);
    if (!full || !m_view) return async::ready();
    struct Read {
        std::optional<QString> text;
        QString error;
    };
    auto read = GitRunner::onWorker<Read>([file = *full] {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return Read{std::nullopt, f.errorString()};
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(f.readAll());
        if (decoder.hasError()) return Read{std::nullopt, QStringLiteral("not UTF-8 text")};
        return Read{text, {}};
    });
    return step(this, read, [this, path, file = *full](Read r) {
        if (!r.text) {
            snack(tr_("gitc_cannot_read_file") + QStringLiteral(": ") + r.error, true);
            return async::ready();
        }
        if (!shown()) return async::ready();
        const auto save = [this, file](const QString &edited) {
            QSaveFile out(file);
            if (out.open(QIODevice::WriteOnly) && out.write(edited.toUtf8()) >= 0 && out.commit()) return true;
            snack(tr_("gitc_save_failed") + QStringLiteral(": ") + out.errorString(), true);
            return false;
        };
        auto closed = m_view->editInline(path, *r.text, GitParse::langFromExt(path), m_view->isDark(), save);
        return stepVoid(this, closed, [this] { return stepVoid(this, softRefresh(), [this] { return refreshCurrentDiff(); }); });
    });
}

QFuture<void> GitClientScreenState::revealInOs(const QString &path) {
    if (!repoPath) return async::ready();
    return step(this, FileReveal::reveal(*repoPath + u'/' + path), [this](FileReveal::Outcome o) {
        if (!o.started) snack(QStringLiteral("Reveal ") + tr_("gitc_failed") + QStringLiteral(": ") + o.error, true);
        return async::ready();
    });
}

void GitClientScreenState::toggleLine(int rawIndex) {
    if (!selectedLines.remove(rawIndex)) selectedLines.insert(rawIndex);
    rebuild();
}

void GitClientScreenState::clearSelection() {
    selectedLines.clear();
    rebuild();
}

void GitClientScreenState::setSplitDiff(bool split) {
    splitDiff = split;
    rebuild();
}

void GitClientScreenState::togglePanel(GitPanel panel) {
    bool *wanted = panel == GitPanel::rail ? &showProjects : panel == GitPanel::sidebar ? &showSidebar : &showDetails;
    const bool shown = panel == GitPanel::rail ? railShown : panel == GitPanel::sidebar ? sidebarShown : detailsShown;
    if (shown) {
        *wanted = false;
        if (pinnedPanel == panel) pinnedPanel = GitPanel::none;
    } else {
        *wanted = true;
        pinnedPanel = panel;
    }
    rebuild();
}

void GitClientScreenState::closeDiff() {
    diffTitle.reset();
    rebuild();
}

// ---- hunk and line staging ----

bool GitClientScreenState::canPartial() const {
    return diffFile && !diffCommit && !diffUntracked && GitParse::hasHunkHeader(diffText);
}

QFuture<void> GitClientScreenState::applyLines(const QSet<int> &picked, bool forward, const QStringList &extra,
                                               const QString &label, bool isLineOp) {
    if (isLineOp && picked.isEmpty()) return async::ready();
    const auto patch = GitParse::buildSelectedPatch(diffText.split(u'\n'), picked, forward);
    if (!patch) {
        if (isLineOp) snack(tr_("gitc_no_text_change"), true);
        return async::ready();
    }
    return applyPatch(*patch, extra, label);
}

QFuture<void> GitClientScreenState::stageHunk(const Hunk &hunk) {
    return applyLines(QSet<int>(hunk.changeIndexes.begin(), hunk.changeIndexes.end()), true, {QStringLiteral("--cached")},
                      QStringLiteral("Stage hunk"), false);
}

QFuture<void> GitClientScreenState::unstageHunk(const Hunk &hunk) {
    return applyLines(QSet<int>(hunk.changeIndexes.begin(), hunk.changeIndexes.end()), false,
                      {QStringLiteral("--cached"), QStringLiteral("--reverse")}, QStringLiteral("Unstage hunk"), false);
}

QFuture<void> GitClientScreenState::discardHunk(const Hunk &hunk) {
    const QString body = tr_("gitc_discard_changes_pre") + QStringLiteral("\n\n") + diffFile.value_or(QString()) +
                         QStringLiteral(" (hunk)") + QStringLiteral("\n\n") + tr_("gitc_cannot_undo");
    return step(this, confirm(tr_("gitc_discard_changes_title"), body, QStringLiteral("Discard"), true),
                [this, hunk](std::optional<bool> answer) {
                    if (answer != true) return async::ready();
                    return applyLines(QSet<int>(hunk.changeIndexes.begin(), hunk.changeIndexes.end()), true,
                                      {QStringLiteral("--reverse")}, QStringLiteral("Discard hunk"), false);
                });
}

QFuture<void> GitClientScreenState::stageSelectedLines() {
    return applyLines(selectedLines, true, {QStringLiteral("--cached")}, QStringLiteral("Stage lines"), true);
}

QFuture<void> GitClientScreenState::unstageSelectedLines() {
    return applyLines(selectedLines, false, {QStringLiteral("--cached"), QStringLiteral("--reverse")},
                      QStringLiteral("Unstage lines"), true);
}

QFuture<void> GitClientScreenState::applyPatch(const QString &patch, const QStringList &extraArgs, const QString &label) {
    auto dir = std::make_shared<QTemporaryDir>(tempRoot + QStringLiteral("/gitpatch_XXXXXX"));
    if (!dir->isValid()) return async::ready(); // nothing written, nothing applied
    const QString file = dir->filePath(QStringLiteral("change.patch"));
    const auto failed = [this, label](const QString &detail) {
        snack(label + u' ' + tr_("gitc_failed") + QStringLiteral(": ") + detail, true);
    };
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(patch.toUtf8()) < 0 || !f.flush()) {
            failed(f.errorString());
            dir->remove();
            return async::ready();
        }
    }
    QStringList check{QStringLiteral("apply")};
    check << extraArgs << QStringLiteral("--whitespace=nowarn") << QStringLiteral("--check") << file;
    QStringList apply{QStringLiteral("apply")};
    apply << extraArgs << QStringLiteral("--whitespace=nowarn") << file;
    return step(this, git(check, std::nullopt, {}, kReadLimitMs), [this, dir, apply, failed, label](GitResult checked) {
        if (!checked.ok()) {
            failed(cleanErr(checked));
            dir->remove();
            return async::ready();
        }
        return step(this, git(apply, std::nullopt, {}, kReadLimitMs), [this, dir, failed, label](GitResult applied) {
            dir->remove();
            if (!applied.ok()) {
                failed(cleanErr(applied));
                return async::ready();
            }
            snack(label + QStringLiteral(" ✓"));
            if (shown()) selectedLines.clear();
            return stepVoid(this, softRefresh(), [this] { return refreshCurrentDiff(); });
        });
    });
}

// ---- log and branches ----

QFuture<GitResult> GitClientScreenState::readLog() {
    QStringList args{QStringLiteral("log"),
                     QStringLiteral("--date-order"),
                     QStringLiteral("-n"),
                     QStringLiteral("800"),
                     QStringLiteral("--decorate=full"),
                     QStringLiteral("--no-color"),
                     QStringLiteral("--no-show-signature"),
                     QStringLiteral("--pretty=format:") + GitParse::logFormat()};
    if (logRef)
        args << QStringLiteral("--end-of-options") << *logRef << QStringLiteral("--");
    else
        args << QStringLiteral("--all");
    return git(args, std::nullopt, {}, kReadLimitMs);
}

void GitClientScreenState::takeLog(const GitResult &r) {
    if (r.ok()) {
        commits = GitParse::parseLog(r.stdOut);
        if (!files.isEmpty() && !headHash.isEmpty()) commits.prepend(GitParse::wipCommit(int(files.size()), headHash));
    }
    layoutGraph();
}

QFuture<void> GitClientScreenState::loadCommits() {
    ++m_counts.commits;
    ++commitsVersion;
    commits.clear();
    rowOfHash.clear();
    return step(this, readLog(), [this](GitResult r) {
        takeLog(r);
        return async::ready();
    });
}

void GitClientScreenState::layoutGraph() {
    const GitParse::GraphLayout g = GitParse::layoutGraph(commits);
    rowOfHash = g.rowOfHash;
    laneCount = g.laneCount;
}

QFuture<void> GitClientScreenState::loadBranches() {
    ++m_counts.branches;
    localBranches.clear();
    remoteBranches.clear();
    tags.clear();
    currentBranch.reset();
    detached = false;
    const QString bin = gitBin;
    const QString cwd = repoPath.value_or(QString());
    auto job = GitRunner::onWorker<BranchData>([bin, cwd] {
        const auto run = [&](QStringList args) { return GitRunner::runSync(bin, {std::move(args), cwd, {}, kReadLimitMs}); };
        BranchData d;
        const GitResult abbrev = run({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")});
        const QString answer = abbrev.ok() ? abbrev.stdOut.trimmed() : QString();
        if (answer == QLatin1String("HEAD"))
            d.detached = true;
        else
            d.currentBranch = answer;
        const GitResult head = run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
        d.headHash = head.ok() ? head.stdOut.trimmed() : QString();
        const GitResult locals = run({QStringLiteral("for-each-ref"), QStringLiteral("--sort=-committerdate"),
                                      QStringLiteral("--format=%(refname:short)"), QStringLiteral("refs/heads")});
        if (locals.ok()) d.local = GitParse::parseRefList(locals.stdOut, RefKind::local, answer);
        const GitResult remotes =
            run({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname:short)"), QStringLiteral("refs/remotes")});
        if (remotes.ok()) d.remote = GitParse::parseRefList(remotes.stdOut, RefKind::remote);
        const GitResult tagList = run({QStringLiteral("for-each-ref"), QStringLiteral("--sort=-creatordate"),
                                       QStringLiteral("--format=%(refname:short)"), QStringLiteral("refs/tags")});
        if (tagList.ok()) d.tags = GitParse::parseRefList(tagList.stdOut, RefKind::tag);
        const GitResult counts = run({QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"),
                                      QStringLiteral("@{u}...HEAD")});
        if (counts.ok())
            if (const auto lr = GitParse::parseLeftRight(counts.stdOut)) {
                d.toPull = lr->first;
                d.toPush = lr->second;
            }
        return d;
    });
    return step(this, job, [this](BranchData d) {
        currentBranch = d.currentBranch;
        detached = d.detached;
        headHash = d.headHash;
        localBranches = d.local;
        remoteBranches = d.remote;
        tags = d.tags;
        toPush = d.toPush;
        toPull = d.toPull;
        return async::ready();
    });
}

QFuture<void> GitClientScreenState::loadStashes() {
    ++m_counts.stashes;
    stashes.clear();
    return step(this,
                git({QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%gd: %s")}, std::nullopt, {},
                    kReadLimitMs),
                [this](GitResult r) {
                    if (r.ok()) stashes = GitParse::parseStashList(r.stdOut);
                    return async::ready();
                });
}
