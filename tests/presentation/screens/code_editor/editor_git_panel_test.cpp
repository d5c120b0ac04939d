#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "presentation/screens/code_editor/editor_git_diff_dialog.h"
#include "presentation/screens/code_editor/editor_git_panel.h"
#include "presentation/screens/code_editor/editor_git_panel_dialogs.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/await.h"
#include "support/git_repo.h"
#include "support/qt_printers.h"

namespace editor_git_panel_test {

namespace {

using testawait::await;
using testgit::Repo;

template <typename T> T *visible(const QString &name) {
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible())
            if (auto *t = qobject_cast<T *>(w)) return t;
    return nullptr;
}

template <typename T> T *waitVisible(const QString &name) {
    T *found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = visible<T>(name)) != nullptr; }, 20000);
    return found;
}

// Answers the question on screen; its body text.
QString answerConfirm(bool yes) {
    OverlayPanel *q = nullptr;
    if (!QTest::qWaitFor([&] { return (q = activeConfirm()) != nullptr; }, 20000)) return QStringLiteral("<no question>");
    auto *text = q->findChild<QLabel *>(QStringLiteral("confirmText"));
    const QString body = text ? text->text() : QString();
    q->findChild<QPushButton *>(yes ? QStringLiteral("confirmOk") : QStringLiteral("confirmCancel"))->click();
    return body;
}

class EditorGitPanelTest : public ::testing::Test {
protected:
    void TearDown() override {
        panel.reset();
        host.reset();
    }

    // A git that logs each command line before running the real one.
    QString loggingGit() {
        const QString path = temp.filePath("git-wrapper");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexec git \"$@\"\n").arg(logPath()).toUtf8());
        f.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString logPath() const { return temp.filePath("calls.log"); }
    QStringList calls() const {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList out = QString::fromUtf8(f.readAll()).split(u'\n');
        out.removeAll(QString());
        return out;
    }
    void clearCalls() { QFile::remove(logPath()); }

    void open(const QString &folder, const QStringList &candidates = GitRunner::defaultCandidates()) {
        host = std::make_unique<QWidget>();
        host->resize(420, 760);
        EditorGitPanel::Options o;
        o.rootPath = folder;
        o.gitCandidates = candidates;
        o.onOpenFile = [this](const QString &p) { opened << p; };
        o.onChanged = [this] { ++changes; };
        panel = std::make_unique<EditorGitPanel>(o, host.get());
        panel->resize(420, 760);
        host->show();
        settle();
    }
    // Start-up and refreshes done.
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->core().loading && !panel->core().busy; }, 30000));
        if (panel->core().isRepo) await(panel->core().reload());
    }
    // The paths of one section's rows with their letters: "M a.txt".
    QStringList section(const QString &title) {
        QStringList out;
        for (QWidget *s : panel->findChildren<QWidget *>(QStringLiteral("editorGitSection")))
            if (s->property("title").toString() == title)
                for (QPushButton *row : s->findChildren<QPushButton *>(QStringLiteral("editorGitFileRow")))
                    out << row->findChild<QLabel *>(QStringLiteral("editorGitLetter"))->text() + u' ' + row->property("path").toString();
        return out;
    }
    QPushButton *row(const QString &title, const QString &path) {
        for (QWidget *s : panel->findChildren<QWidget *>(QStringLiteral("editorGitSection")))
            if (s->property("title").toString() == title)
                for (QPushButton *r : s->findChildren<QPushButton *>(QStringLiteral("editorGitFileRow")))
                    if (r->property("path").toString() == path) return r;
        return nullptr;
    }
    QPushButton *rowIcon(QPushButton *row, const QString &tip) {
        for (QPushButton *b : row->findChildren<QPushButton *>())
            if (b->toolTip() == tip) return b;
        return nullptr;
    }
    QString message() const { return FloatingMessage::current(panel.get()); }

    QTemporaryDir temp;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<EditorGitPanel> panel;
    QStringList opened;
    int changes = 0;
};

TEST_F(EditorGitPanelTest, AFolderOutsideARepositoryOffersInitAndThenShowsTheRepository) {
    QTemporaryDir plain;
    const QString git = loggingGit();
    open(plain.path(), {git});
    EXPECT_EQ(panel->page(), "notRepo");
    for (const QString &c : calls()) EXPECT_FALSE(c.startsWith("status") || c.startsWith("log")) << c.toStdString();
    await(panel->initRepo());
    settle();
    EXPECT_EQ(panel->page(), "repo") << "the repository view shows at once after init";
    EXPECT_EQ(message(), "Repository diinisialisasi");
    EXPECT_TRUE(panel->findChild<QWidget *>("editorGitNoCommits")) << "the history tab says there are no commits";
}

TEST_F(EditorGitPanelTest, LoadsBranchDistanceFilesAndCommits) {
    Repo bare(true, true);
    Repo work;
    work.write("a.txt", "a\n");
    work.write("old name.txt", "r\n");
    work.commitAll("one");
    work.run({"remote", "add", "origin", bare.path});
    work.run({"push", "-q", "-u", "origin", "main"});
    // Two commits on the upstream that HEAD lacks, one on HEAD that the upstream lacks.
    Repo other(false);
    testgit::gitOk(other.path, {"clone", "-q", bare.path, "."});
    other.write("o.txt", "1\n");
    other.commitAll("o1");
    other.write("o.txt", "2\n");
    other.commitAll("o2");
    other.run({"push", "-q"});
    work.run({"fetch", "-q"});
    work.write("mine.txt", "m\n");
    work.commitAll(QStringLiteral("subject\x1f" "after the separator"));
    work.run({"mv", "old name.txt", "new name.txt"});
    work.write("zdir/b.txt", "b\n");
    work.write("zdir/a.txt", "a\n");
    work.write("é.txt", "e\n");

    open(work.path);
    const EditorGitPanelCore &s = panel->core();
    EXPECT_EQ(s.branch, "main");
    EXPECT_EQ(s.toPull, 2);
    EXPECT_EQ(s.toPush, 1);
    QStringList paths;
    for (const FileStatus &f : s.files) paths << f.x + f.y + u' ' + f.path;
    EXPECT_EQ(paths, QStringList({"R  new name.txt", "?? zdir/a.txt", "?? zdir/b.txt", "?? é.txt"}));
    ASSERT_FALSE(s.commits.isEmpty());
    EXPECT_EQ(s.commits[0].subject, "subject");
    EXPECT_EQ(panel->tabs()->tabText(0), "CHANGES · 4");
    EXPECT_EQ(visible<QLabel>("editorGitDistance")->text(), "↓2 ↑1");
    EXPECT_EQ(panel->pushButton()->toolTip(), "Push (1 commit belum di-push)");

    // Another folder replaces everything after its own refresh; each refresh tells the editor.
    Repo many;
    for (int i = 0; i < 100; ++i) many.commitAll(QStringLiteral("c%1").arg(i));
    const int before = changes;
    panel->setRootPath(many.path);
    settle();
    EXPECT_GT(changes, before);
    EXPECT_EQ(panel->core().commits.size(), 80);
    EXPECT_EQ(panel->core().commits[0].subject, "c99");
    EXPECT_TRUE(panel->core().files.isEmpty());
    EXPECT_TRUE(visible<QWidget>("editorGitClean"));
    EXPECT_EQ(panel->tabs()->tabText(0), "CHANGES");
}

TEST_F(EditorGitPanelTest, SectionsShowEachEntryWhereItBelongs) {
    Repo repo;
    repo.write("both.txt", "1\n");
    repo.write("c.txt", "base\n");
    repo.commitAll("base");
    repo.run({"checkout", "-q", "-b", "side"});
    repo.write("c.txt", "side\n");
    repo.commitAll("side");
    repo.run({"checkout", "-q", "main"});
    repo.write("c.txt", "main\n");
    repo.commitAll("main");
    (void)repo.tryRun({"merge", "side"});
    repo.write("both.txt", "2\n");
    repo.run({"add", "both.txt"});
    repo.write("both.txt", "3\n");
    repo.write("added.txt", "x\n");
    repo.run({"add", "added.txt"});
    repo.write("added.txt", "y\n");
    repo.write("new.txt", "n\n");

    open(repo.path);
    EXPECT_EQ(section("KONFLIK"), QStringList({"C c.txt"}));
    EXPECT_EQ(section("STAGED"), QStringList({"A added.txt", "M both.txt"}));
    EXPECT_EQ(section("CHANGES"), QStringList({"A added.txt", "M both.txt", "U new.txt"}));
    QPushButton *conflict = row("KONFLIK", "c.txt");
    ASSERT_TRUE(conflict);
    EXPECT_FALSE(rowIcon(conflict, "Discard"));
    EXPECT_TRUE(rowIcon(conflict, "Stage"));
    EXPECT_EQ(conflict->findChild<QLabel *>("editorGitFileName")->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFFF9800));
    EXPECT_EQ(row("CHANGES", "new.txt")->findChild<QLabel *>("editorGitLetter")->palette().color(QPalette::WindowText),
              QColor::fromRgba(0xFF6366F1));

    // An untracked row opens its file; a conflicted one shows its diff.
    row("CHANGES", "new.txt")->click();
    EXPECT_EQ(opened, QStringList({repo.file("new.txt")}));
    conflict->click();
    auto *diff = waitVisible<EditorGitDiffDialog>("editorGitDiffDialog");
    ASSERT_TRUE(diff);
    ASSERT_TRUE(diff->body());
    EXPECT_GT(diff->body()->rowCount(), 0);
    diff->close();
}

TEST_F(EditorGitPanelTest, DiscardAsksThenRemovesOrRestores) {
    Repo repo;
    repo.write("a.txt", "a\n");
    repo.commitAll("one");
    repo.write("a.txt", "changed\n");
    repo.run({"add", "a.txt"});
    repo.write("a.txt", "changed again\n");
    repo.write("junk.txt", "j\n");
    open(repo.path);

    auto f = panel->discard(panel->core().files.last());
    EXPECT_EQ(answerConfirm(false), "File \"junk.txt\" akan DIHAPUS permanen (untracked).");
    await(f);
    EXPECT_TRUE(QFile::exists(repo.file("junk.txt"))) << "Batal runs nothing";
    f = panel->discard(panel->core().files.last());
    answerConfirm(true);
    await(f);
    EXPECT_FALSE(QFile::exists(repo.file("junk.txt")));
    EXPECT_EQ(message(), "File dihapus");

    f = panel->discard(panel->core().files.first());
    EXPECT_EQ(answerConfirm(true),
              "Perubahan pada \"a.txt\" akan dikembalikan ke versi terakhir. Tindakan ini tidak bisa dibatalkan.");
    await(f);
    EXPECT_EQ(repo.read("a.txt"), "a\n") << "both the index and the work tree go back";
    EXPECT_EQ(message(), "Perubahan dibuang");
    EXPECT_TRUE(panel->core().files.isEmpty());
}

// Names git would read as patterns or magic act on that one file only.
TEST_F(EditorGitPanelTest, EveryPathOperationTouchesOnlyTheNamedFile) {
    for (const testgit::HostileName &n : testgit::hostileNames()) {
        SCOPED_TRACE(n.name.toStdString());
        Repo repo;
        repo.write(n.name, "1\n");
        repo.write(n.neighbour, "1\n");
        repo.commitAll("base");
        repo.write(n.name, "2\n");
        repo.write(n.neighbour, "2\n");
        open(repo.path);
        const auto file = [&](const QString &p) {
            for (const FileStatus &f : panel->core().files)
                if (f.path == p) return f;
            return FileStatus{};
        };

        await(panel->stage(n.name));
        auto now = testgit::statusOf(repo.path);
        EXPECT_EQ(now.value(n.name), "M ");
        EXPECT_EQ(now.value(n.neighbour), " M");

        repo.run({"add", "-A"});
        await(panel->unstage(n.name));
        now = testgit::statusOf(repo.path);
        EXPECT_EQ(now.value(n.name), " M");
        EXPECT_EQ(now.value(n.neighbour), "M ");

        repo.run({"reset", "-q"});
        await(panel->core().reload());
        auto f = panel->discard(file(n.name));
        answerConfirm(true);
        await(f);
        now = testgit::statusOf(repo.path);
        EXPECT_FALSE(now.contains(n.name));
        EXPECT_EQ(now.value(n.neighbour), " M");

        // An untracked pair: only the named one is deleted.
        repo.run({"reset", "-q", "--hard"});
        repo.run({"--literal-pathspecs", "rm", "-q", "--cached", "--", n.name, n.neighbour});
        repo.run({"commit", "-q", "-m", "untrack both"});
        await(panel->core().reload());
        f = panel->discard(file(n.name));
        answerConfirm(true);
        await(f);
        EXPECT_FALSE(QFile::exists(repo.file(n.name)));
        EXPECT_TRUE(QFile::exists(repo.file(n.neighbour)));
        panel.reset();
        host.reset();
    }
}

TEST_F(EditorGitPanelTest, StageAllUnstageAllAndTheCommitFlow) {
    Repo repo;
    repo.write("a.txt", "a\n");
    repo.commitAll("one");
    repo.write("a.txt", "b\n");
    repo.write("n.txt", "n\n");
    const QString git = loggingGit();
    open(repo.path, {git});

    await(panel->stageAll());
    EXPECT_EQ(section("STAGED").size(), 2);
    EXPECT_EQ(panel->commitButton()->text(), "Commit 2 file");
    await(panel->unstageAll());
    EXPECT_TRUE(section("STAGED").isEmpty());
    EXPECT_EQ(panel->commitButton()->text(), "Commit");

    // A blank message is refused before git runs.
    clearCalls();
    panel->commitBox()->setPlainText("   ");
    await(panel->commit());
    EXPECT_EQ(message(), "Tulis pesan commit dulu");
    EXPECT_TRUE(calls().isEmpty());

    // Nothing staged: a question; Batal runs nothing, Lanjut stages everything and commits.
    panel->commitBox()->setPlainText("  two  ");
    auto f = panel->commit();
    answerConfirm(false);
    await(f);
    EXPECT_TRUE(calls().isEmpty());
    f = panel->commit();
    answerConfirm(true);
    await(f);
    QStringList ran;
    for (const QString &c : calls())
        if (c.startsWith("add") || c.startsWith("commit")) ran << c;
    EXPECT_EQ(ran, QStringList({"add -A", "commit -m two"}));
    EXPECT_EQ(message(), "Commit berhasil");
    EXPECT_TRUE(panel->commitBox()->toPlainText().isEmpty());
    EXPECT_EQ(repo.run({"log", "-1", "--pretty=%s"}).trimmed(), "two");
}

TEST_F(EditorGitPanelTest, ARefusedCommitKeepsItsMessageAndIsNotPushed) {
    Repo bare(true, true);
    Repo repo;
    repo.write("a.txt", "a\n");
    repo.commitAll("one");
    repo.run({"remote", "add", "origin", bare.path});
    repo.run({"push", "-q", "-u", "origin", "main"});
    repo.write(".git/hooks/pre-commit", "#!/bin/sh\necho 'hook says no' >&2\nexit 1\n");
    QFile::setPermissions(repo.file(".git/hooks/pre-commit"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    repo.write("a.txt", "b\n");
    repo.run({"add", "a.txt"});
    const QString git = loggingGit();
    open(repo.path, {git});
    clearCalls();
    panel->commitBox()->setPlainText("kept");
    ASSERT_TRUE(panel->commitAndPushButton()->isVisible());
    await(panel->commitAndPush());
    EXPECT_EQ(message(), "hook says no");
    EXPECT_EQ(panel->commitBox()->toPlainText(), "kept");
    for (const QString &c : calls()) EXPECT_FALSE(c.startsWith("push")) << c.toStdString();
}

TEST_F(EditorGitPanelTest, PushSetsTheUpstreamWhenTheBranchHasNone) {
    Repo bare(true, true);
    Repo repo;
    repo.commitAll("one");
    repo.run({"remote", "add", "origin", bare.path});
    const QString git = loggingGit();
    open(repo.path, {git});
    EXPECT_EQ(panel->pushButton()->toolTip(), "Push ke remote");
    clearCalls();
    await(panel->push());
    QStringList pushes;
    for (const QString &c : calls())
        if (c.startsWith("push")) pushes << c;
    EXPECT_EQ(pushes, QStringList({"push", "push -u origin main"}));
    EXPECT_EQ(message(), "Push berhasil");
    EXPECT_EQ(testgit::gitOk(bare.path, {"rev-parse", "main"}).trimmed(), repo.head());

    // Behind only: the downward arrow alone and a neutral Push.
    Repo other(false);
    testgit::gitOk(other.path, {"clone", "-q", bare.path, "."});
    other.commitAll("o1");
    other.commitAll("o2");
    other.run({"push", "-q"});
    repo.run({"fetch", "-q"});
    settle();
    EXPECT_EQ(visible<QLabel>("editorGitDistance")->text(), "↓2");
    EXPECT_EQ(panel->pushButton()->toolTip(), "Push ke remote");
    EXPECT_TRUE(panel->pushButton()->text().isEmpty());
}

TEST_F(EditorGitPanelTest, ANoUpstreamFailureWithoutABranchIsReported) {
    Repo repo;
    repo.commitAll("one");
    // git whose branch question fails and whose push wants an upstream.
    const QString fake = temp.filePath("fake-git");
    {
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\n"
                               "case \"$*\" in\n"
                               "  'rev-parse --abbrev-ref HEAD') exit 1 ;;\n"
                               "  push*) echo 'fatal: The current branch has no upstream branch.' >&2; exit 128 ;;\n"
                               "esac\nexec git \"$@\"\n")
                    .arg(logPath())
                    .toUtf8());
    }
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    open(repo.path, {fake});
    EXPECT_TRUE(panel->core().branch.isEmpty());
    EXPECT_TRUE(visible<QLabel>("editorGitBranch")->text() == "SOURCE CONTROL");
    clearCalls();
    await(panel->push());
    EXPECT_EQ(calls().filter(QRegularExpression("^push")), QStringList({"push"}));
    EXPECT_EQ(message(), "fatal: The current branch has no upstream branch.");
}

TEST_F(EditorGitPanelTest, NewBranchDialogCleansItsNameAndAsksForAMessageOnlyWithChanges) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    {
        EditorNewBranchDialog d(&window, QColor::fromRgba(0xFFEC4899), "main", true, 3, "wip");
        d.open();
        EXPECT_EQ(d.findChild<QLabel *>("editorNewBranchFrom")->text(), "Dari: main");
        EXPECT_EQ(d.findChild<QLabel *>("editorNewBranchChanges")->text(), "3 perubahan akan dibawa & di-commit ke branch ini");
        struct Case {
            QString typed, preview;
            bool enabled;
        };
        for (const Case &c : QList<Case>{{" fix login:ui? ", "→ fix-loginui", true}, {"???", "", false},
                                         {"feature login", "→ feature-login", true}, {"feature/login", "", true}}) {
            d.nameField()->setText(c.typed);
            EXPECT_EQ(d.preview()->text(), c.preview) << c.typed.toStdString();
            EXPECT_EQ(d.createButton()->isEnabled(), c.enabled) << c.typed.toStdString();
        }
        d.messageField()->setPlainText("  ");
        EXPECT_FALSE(d.createButton()->isEnabled()) << "with changes the message is required";
        EXPECT_EQ(d.createButton()->text().replace("&&", "&"), "Buat & Push");
        d.pushBox()->setChecked(false);
        EXPECT_EQ(d.createButton()->text().replace("&&", "&"), "Buat branch");
        d.pushBox()->setChecked(true);
        EXPECT_EQ(d.createButton()->text().replace("&&", "&"), "Buat & Push");
    }
    EditorNewBranchDialog d(&window, QColor::fromRgba(0xFFEC4899), "", false, 0, "  kept message ");
    d.open();
    EXPECT_FALSE(d.findChild<QLabel *>("editorNewBranchFrom"));
    EXPECT_FALSE(d.messageField()->isVisible());
    d.nameField()->setText("feature login");
    ASSERT_TRUE(d.createButton()->isEnabled());
    d.createButton()->click();
    const auto answer = await(d.result());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->name, "feature-login");
    EXPECT_EQ(answer->message, "kept message") << "the unasked message still travels";
    EXPECT_TRUE(answer->push);
}

TEST_F(EditorGitPanelTest, CreatingABranchTakesTheChangesAlongAndStopsAtTheFirstFailure) {
    Repo bare(true, true);
    Repo repo;
    repo.commitAll("one");
    repo.run({"remote", "add", "origin", bare.path});
    repo.write("f.txt", "x\n");
    open(repo.path);
    panel->commitBox()->setPlainText("carry this");

    auto f = panel->createBranchFlow();
    auto *d = waitVisible<EditorNewBranchDialog>("editorNewBranchDialog");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->messageField()->toPlainText(), "carry this");
    d->nameField()->setText("feature/x");
    d->createButton()->click();
    await(f);
    EXPECT_EQ(message(), "Branch \"feature/x\" dibuat & di-push");
    EXPECT_EQ(panel->core().branch, "feature/x");
    EXPECT_EQ(repo.run({"log", "-1", "--pretty=%s"}).trimmed(), "carry this");
    EXPECT_EQ(testgit::gitOk(bare.path, {"rev-parse", "feature/x"}).trimmed(), repo.head());
    EXPECT_TRUE(panel->commitBox()->toPlainText().isEmpty());

    // Without push; then a name git refuses stops before anything else runs.
    f = panel->createBranchFlow();
    d = waitVisible<EditorNewBranchDialog>("editorNewBranchDialog");
    d->nameField()->setText("plain");
    d->pushBox()->setChecked(false);
    d->createButton()->click();
    await(f);
    EXPECT_EQ(message(), "Branch \"plain\" dibuat");
    repo.write("g.txt", "g\n");
    settle();
    panel->commitBox()->setPlainText("should stay");
    const QString head = repo.head();
    f = panel->createBranchFlow();
    d = waitVisible<EditorNewBranchDialog>("editorNewBranchDialog");
    d->nameField()->setText("plain");
    d->createButton()->click();
    await(f);
    EXPECT_TRUE(message().contains("already exists")) << message().toStdString();
    EXPECT_EQ(repo.head(), head) << "no commit after the failed checkout";
    EXPECT_EQ(panel->commitBox()->toPlainText(), "should stay");
}

TEST_F(EditorGitPanelTest, DiffsFallBackToTheStagedSideAndExplainBinaryFiles) {
    Repo repo;
    repo.write("a.txt", "a\n");
    repo.write("img.png", QByteArray("\x89PNG\0\0\x01", 7));
    repo.commitAll("one");
    repo.write("a.txt", "b\n");
    repo.run({"add", "a.txt"});
    repo.write("img.png", QByteArray("\x89PNG\0\0\x02", 7));
    open(repo.path);

    auto f = panel->showDiff("a.txt");
    auto *d = waitVisible<EditorGitDiffDialog>("editorGitDiffDialog");
    ASSERT_TRUE(d && d->body());
    EXPECT_EQ(d->additions(), 1);
    EXPECT_EQ(d->deletions(), 1);
    d->close();
    await(f);

    f = panel->showDiff("img.png");
    d = waitVisible<EditorGitDiffDialog>("editorGitDiffDialog");
    ASSERT_TRUE(d && d->body());
    bool explained = false;
    for (int i = 0; i < d->body()->rowCount(); ++i)
        explained |= d->body()->rowText(i).contains("Binary files") || d->body()->rowText(i).contains("tidak ada perubahan teks");
    EXPECT_TRUE(explained);
    d->close();
    await(f);
}

TEST_F(EditorGitPanelTest, TheCommitDialogListsFilesAndOpensTheirDiffAtThatCommit) {
    Repo repo;
    repo.write("old.txt", "same content here\nline two\nline three\n");
    repo.write("gone.txt", "g\n");
    repo.commitAll("one");
    repo.run({"mv", "old.txt", "new.txt"});
    repo.run({"rm", "-q", "gone.txt"});
    repo.write("added.txt", "a\n");
    const QString hash = repo.commitAll("rework");
    open(repo.path);
    ASSERT_FALSE(panel->core().commits.isEmpty());

    auto f = panel->showCommit(panel->core().commits.first());
    auto *d = waitVisible<EditorCommitDialog>("editorCommitDialog");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLabel *>("editorCommitCount")->text(), "3 file berubah");
    QStringList rows;
    for (QPushButton *r : d->fileRows()) rows << r->findChild<QLabel *>("editorCommitLetter")->text() + u' ' + r->property("path").toString();
    EXPECT_EQ(rows, QStringList({"A added.txt", "D gone.txt", "R new.txt"}));
    EXPECT_EQ(d->fileRows().last()->findChild<QLabel *>("editorCommitLetter")->palette().color(QPalette::WindowText),
              QColor::fromRgba(0xFF06B6D4));
    d->copyHashButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), hash);

    d->fileRows().first()->click();
    auto *diff = waitVisible<EditorGitDiffDialog>("editorGitDiffDialog");
    ASSERT_TRUE(diff && diff->body());
    EXPECT_EQ(diff->additions(), 1);
    EXPECT_FALSE(visible<EditorCommitDialog>("editorCommitDialog"));
    diff->close();
    await(f);
}

TEST_F(EditorGitPanelTest, AFolderBelowTheTopActsOnTheRightFiles) {
    Repo repo;
    repo.write("sub/a.txt", "a\n");
    repo.write("top.txt", "t\n");
    repo.commitAll("one");
    repo.write("top.txt", "changed\n");
    repo.write("stray.txt", "s\n");
    open(repo.file("sub"));
    EXPECT_EQ(panel->core().rootPath(), repo.file("sub"));
    row("CHANGES", "stray.txt")->click();
    EXPECT_EQ(opened, QStringList({repo.file("stray.txt")}));
    FileStatus stray;
    for (const FileStatus &s : panel->core().files)
        if (s.path == "stray.txt") stray = s;
    auto f = panel->discard(stray);
    answerConfirm(true);
    await(f);
    EXPECT_FALSE(QFile::exists(repo.file("stray.txt")));
    f = panel->discard(panel->core().files.first());
    answerConfirm(true);
    await(f);
    EXPECT_EQ(repo.read("top.txt"), "t\n");
}

TEST(EditorGitDiffDialogTest, CapsLongDiffsAndCopiesTheWholeText) {
    QWidget window;
    window.resize(1000, 800);
    window.show();
    auto lines = [](int n) {
        QStringList out{"@@ -1 +1 @@"};
        for (int i = 1; i < n; ++i) out << QStringLiteral("+l%1").arg(i);
        return out.join(u'\n');
    };
    {
        EditorGitDiffDialog d(&window, "f", "a/f", lines(6001), Qt::magenta);
        d.open();
        EXPECT_EQ(d.truncationText(), "… diff dipotong (6001 baris, ditampilkan 6000)");
        EXPECT_EQ(d.additions(), 5999) << "only the shown part is counted";
        d.copyButton()->click();
        EXPECT_EQ(QApplication::clipboard()->text(), lines(6001));
        EXPECT_EQ(FloatingMessage::current(&d), "Diff disalin");
        d.setSplit(true);
        ASSERT_TRUE(d.body());
        EXPECT_TRUE(d.body()->isSplit());
        EXPECT_EQ(d.body()->rowText(1), "|||1|l1");
        d.setWrap(true);
        EXPECT_TRUE(d.body()->wraps());
        EXPECT_EQ(d.findChild<QPushButton *>("editorGitDiffWrap")->toolTip(), "Bungkus baris: on");
    }
    {
        EditorGitDiffDialog d(&window, "f", "a/f", lines(6000), Qt::magenta);
        EXPECT_TRUE(d.truncationText().isEmpty());
        EXPECT_EQ(d.body()->rowText(0), "@@|⋯");
        EXPECT_EQ(d.body()->rowText(1), "|1|+|l1");
    }
    EditorGitDiffDialog d(&window, "f", "a/f", "diff --git a/f b/f\nindex 1..2\n--- a/f\n+++ b/f", Qt::magenta);
    EXPECT_FALSE(d.body());
    EXPECT_TRUE(d.findChild<QLabel *>("editorGitDiffEmpty"));
}

} // namespace

} // namespace editor_git_panel_test
