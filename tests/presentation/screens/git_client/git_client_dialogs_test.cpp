#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "presentation/screens/git_client/git_client_dialogs.h"
#include "presentation/screens/git_client/git_conflict_resolver_dialog.h"
#include "presentation/screens/git_client/git_remote_dialogs.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"
#include "support/app_stores_test.h"

namespace git_client_dialogs_test {

namespace {

using testawait::await;

class GitDialogs : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        host.resize(1200, 800);
        host.show();
    }
    template <typename T> bool pending(const QFuture<T> &f) {
        QCoreApplication::processEvents();
        return !f.isFinished();
    }
    QWidget host;
};

QList<RebaseItem> plan(int n) {
    QList<RebaseItem> items;
    for (int i = 0; i < n; ++i) items << RebaseItem{QString("%1").arg(i, 40, 10, QChar('a' + i)), QString("commit %1").arg(i)};
    return items;
}

QStringList subjects(const QList<RebaseItem> &items) {
    QStringList out;
    for (const RebaseItem &i : items) out << i.subject;
    return out;
}

TEST_F(GitDialogs, PromptReturnsTheTextAsTyped) {
    auto *d = new GitPromptDialog(&host, "Clone", "URL", "https://example.com/a.git");
    d->open();
    EXPECT_TRUE(d->field()->text().isEmpty());
    EXPECT_EQ(d->field()->placeholderText(), "https://example.com/a.git");
    QTest::keyClicks(d->field(), "  name  ");
    QTest::keyClick(d->field(), Qt::Key_Return);
    EXPECT_EQ(await(d->result()), std::optional<QString>("  name  "));

    auto *cancelled = new GitPromptDialog(&host, "t", "l", "h");
    cancelled->open();
    auto result = cancelled->result();
    cancelled->findChild<QPushButton *>("gitDialogCancel")->click();
    EXPECT_EQ(await(result), std::nullopt);
}

TEST_F(GitDialogs, RebasePlanReordersAndMarksDrops) {
    const struct {
        int n, from, to;
        QStringList expected;
    } cases[] = {{2, 0, 2, {"commit 1", "commit 0"}},
                 {2, 0, 1, {"commit 0", "commit 1"}},
                 {3, 0, 3, {"commit 1", "commit 2", "commit 0"}},
                 {3, 2, 0, {"commit 2", "commit 0", "commit 1"}}};
    for (const auto &c : cases) {
        const QList<RebaseItem> items = plan(c.n);
        auto *d = new GitRebaseDialog(&host, items);
        d->open();
        d->move(c.from, c.to);
        EXPECT_EQ(subjects(d->items()), c.expected) << c.from << "->" << c.to;
        EXPECT_EQ(subjects(items), subjects(plan(c.n))); // the caller's list stays
        d->close();
    }

    auto *d = new GitRebaseDialog(&host, plan(2));
    d->open();
    d->setAction(1, RebaseAction::drop);
    EXPECT_TRUE(d->subjectOf(1)->font().strikeOut());
    EXPECT_FALSE(d->subjectOf(0)->font().strikeOut());
    d->setAction(1, RebaseAction::pick);
    EXPECT_FALSE(d->subjectOf(1)->font().strikeOut());
    d->setAction(0, RebaseAction::squash);
    auto result = d->result();
    d->findChild<QPushButton *>("gitDialogOk")->click();
    const auto chosen = await(result);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->first().action, RebaseAction::squash);

    for (const char *button : {"gitDialogCancel", "gitDialogClose"}) {
        auto *other = new GitRebaseDialog(&host, plan(2));
        other->open();
        auto r = other->result();
        other->findChild<QPushButton *>(button)->click();
        EXPECT_EQ(await(r), std::nullopt) << button;
    }
}

TEST_F(GitDialogs, PushBranchSuggestsTheRemotesBranches) {
    auto *d = new GitPushBranchDialog(&host, "work", {"upstream", "origin"}, {"origin/main", "origin/feature/x", "upstream/main"});
    d->open();
    EXPECT_EQ(d->remote(), "origin");
    EXPECT_EQ(d->suggestions(), QStringList({"main", "feature/x"}));
    EXPECT_TRUE(d->upstreamBox()->isChecked());
    EXPECT_FALSE(d->forceBox()->isChecked());
    d->filterField()->setText("FEAT");
    EXPECT_EQ(d->suggestions(), QStringList({"feature/x"}));
    d->filterField()->clear();
    d->setRemote("upstream");
    EXPECT_EQ(d->suggestions(), QStringList({"main"}));
    for (const char *blank : {"", "   "}) {
        d->targetField()->setText(blank);
        EXPECT_FALSE(d->pushButton()->isEnabled()) << "'" << blank << "'";
    }
    d->targetField()->setText("  release  ");
    EXPECT_TRUE(d->pushButton()->isEnabled());
    d->forceBox()->setChecked(true);
    auto result = d->result();
    d->pushButton()->click();
    EXPECT_EQ(await(result), std::optional<PushChoice>(PushChoice{"upstream", "release", true, true}));
}

TEST_F(GitDialogs, InlineEditorWaitsForItsSaveAndStaysOpenOnFailure) {
    QPromise<bool> answer;
    int saves = 0;
    QString saved;
    auto *d = new GitInlineEditDialog(&host, "a.txt", "one\r\ntwo\r\n", "plaintext", false, [&](const QString &text) {
        ++saves;
        saved = text;
        answer.start();
        return answer.future();
    });
    d->open();
    auto result = d->result();
    d->saveButton()->click();
    EXPECT_TRUE(d->saving());
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_FALSE(d->cancelButton()->isEnabled());
    d->saveButton()->click();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(saved, "one\r\ntwo\r\n");
    answer.addResult(false);
    answer.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d->saving(); }, 5000));
    EXPECT_TRUE(pending(result));
    EXPECT_TRUE(d->saveButton()->isEnabled());
    EXPECT_EQ(d->controller()->text(), "one\r\ntwo\r\n");

    auto *ok = new GitInlineEditDialog(&host, "b.txt", "x", "plaintext", false, [](const QString &) { return async::ready(true); });
    ok->open();
    auto done = ok->result();
    ok->saveButton()->click();
    EXPECT_EQ(await(done), std::optional<bool>(true));
    d->cancelButton()->click();
    EXPECT_EQ(await(result), std::optional<bool>(false));
}

// A file edited in place is not dropped without a question: Escape leaves it open, its close and
// Cancel ask; cancel keeps it, discard closes without a write, save writes and closes, a
// refused write keeps it open with the edit.
TEST_F(GitDialogs, InlineEditorAsksBeforeAnEditIsDropped) {
    struct Case {
        const char *name;
        const char *leaveBy; // the dialog's own button
        const char *answer;
        bool writeOk;
        bool closes;
        std::optional<bool> result;
        int writes;
    };
    const Case cases[] = {
        {"cancel", "gitDialogClose", "unsavedCancel", true, false, std::nullopt, 0},
        {"discard", "gitDialogClose", "unsavedDiscard", true, true, std::nullopt, 0},
        {"save from Cancel", "gitDialogCancel", "unsavedSave", true, true, true, 1},
        {"save refused", "gitDialogCancel", "unsavedSave", false, false, std::nullopt, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList written;
        const QPointer<GitInlineEditDialog> d = new GitInlineEditDialog(&host, "a.txt", "one\n", "plaintext", false,
                                                                        [&](const QString &text) {
                                                                            written << text;
                                                                            return async::ready(c.writeOk);
                                                                        });
        d->open();
        auto result = d->result();
        EXPECT_FALSE(d->hasUnsavedChanges());
        d->controller()->setText("one\ntwo\n");
        EXPECT_TRUE(d->hasUnsavedChanges());
        QTest::keyClick(d, Qt::Key_Escape);
        QCoreApplication::processEvents();
        ASSERT_TRUE(d && d->isVisible()) << "Escape keeps typed work";
        auto *button = d->findChild<QPushButton *>(c.leaveBy);
        ASSERT_TRUE(button);
        button->click();
        ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, c.answer, 5000));
        QTest::qWait(30);
        EXPECT_EQ(written.size(), c.writes);
        if (c.writes) {
            EXPECT_EQ(written.last(), "one\ntwo\n");
        }
        EXPECT_EQ(!d || !d->isVisible(), c.closes);
        if (c.closes) {
            EXPECT_EQ(await(result), c.result);
        } else {
            EXPECT_TRUE(pending(result));
            EXPECT_TRUE(d->hasUnsavedChanges());
            d->discardUnsavedChanges();
            d->cancelButton()->click();
            EXPECT_EQ(await(result), std::optional<bool>(false)) << "nothing left to ask about";
        }
    }
}

// Text a dialog hands to its caller's write joins the window's close question: "save" waits for
// that write, a refused write keeps the dialog open with the text, discard and cancel write nothing.
TEST_F(GitDialogs, TextDialogsJoinTheWindowsCloseQuestion) {
    struct Dialog {
        const char *name;
        std::function<std::pair<GitDialogPanel *, QFuture<std::optional<QString>>>(QWidget *, GitWriteText)> open;
        std::function<void(GitDialogPanel *)> type;
        QString typed;
    };
    const QString conflict = "<<<<<<< HEAD\nours\n=======\ntheirs\n>>>>>>> dev\n";
    const Dialog dialogs[] = {
        {".gitignore",
         [](QWidget *host, GitWriteText w) {
             auto *d = new GitIgnoreDialog(host, "a/\n", std::move(w));
             return std::pair<GitDialogPanel *, QFuture<std::optional<QString>>>(d, d->result());
         },
         [](GitDialogPanel *d) { static_cast<GitIgnoreDialog *>(d)->editor()->setPlainText("a/\nbuild/\n"); }, "a/\nbuild/\n"},
        {"reword",
         [](QWidget *host, GitWriteText w) {
             auto *d = new GitCommitMsgDialog(host, "Reword commit", "old", std::move(w));
             return std::pair<GitDialogPanel *, QFuture<std::optional<QString>>>(d, d->result());
         },
         [](GitDialogPanel *d) { static_cast<GitCommitMsgDialog *>(d)->field()->setPlainText("new message"); }, "new message"},
        {"conflict",
         [conflict](QWidget *host, GitWriteText w) {
             auto *d = new GitConflictResolverDialog(host, "c.txt", conflict, std::move(w));
             return std::pair<GitDialogPanel *, QFuture<std::optional<QString>>>(d, d->result());
         },
         [](GitDialogPanel *d) { d->findChild<QPushButton *>("gitPickBoth")->click(); }, "ours\ntheirs\n"},
    };
    struct Answer {
        const char *button;
        bool writeOk;
        bool goesOn; // the close may go on
        int writes;
    };
    const Answer answers[] = {
        {"unsavedSave", true, true, 1},
        {"unsavedSave", false, false, 1},
        {"unsavedDiscard", true, true, 0},
        {"unsavedCancel", true, false, 0},
    };
    for (const Dialog &dialog : dialogs) {
        for (const Answer &a : answers) {
            SCOPED_TRACE(std::string(dialog.name) + " " + a.button + (a.writeOk ? "" : " refused"));
            QStringList written;
            auto [d, result] = dialog.open(&host, [&](const QString &text) {
                written << text;
                return async::ready(a.writeOk);
            });
            const QPointer<GitDialogPanel> panel(d);
            d->open();
            EXPECT_TRUE(Unsaved::holders(&host).isEmpty()) << "nothing typed yet";
            dialog.type(d);
            const auto holders = Unsaved::holders(&host);
            ASSERT_EQ(holders.size(), 1);
            EXPECT_FALSE(Unsaved::summaries(holders).first().isEmpty());
            auto goOn = Unsaved::settle(&host, holders, Unsaved::Question{});
            ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, a.button, 5000));
            EXPECT_EQ(await(goOn), a.goesOn);
            EXPECT_EQ(written.size(), a.writes);
            if (a.writes) {
                EXPECT_EQ(written.last(), dialog.typed);
            }
            if (a.writes && a.writeOk) {
                EXPECT_EQ(await(result), std::optional<QString>(dialog.typed));
                EXPECT_TRUE(!panel || !panel->isVisible());
                continue;
            }
            ASSERT_TRUE(panel && panel->isVisible()) << "the text stays in its dialog";
            EXPECT_TRUE(pending(result));
            EXPECT_EQ(Unsaved::holders(&host).size(), a.button == std::string("unsavedDiscard") ? 0 : 1);
            panel->close();
            EXPECT_EQ(await(result), std::nullopt);
        }
    }
}

TEST_F(GitDialogs, CommitMessageComesBackAsTyped) {
    auto *d = new GitCommitMsgDialog(&host, "Reword commit", "old");
    d->open();
    EXPECT_EQ(d->field()->toPlainText(), "old");
    d->field()->setPlainText("  new message\n");
    auto result = d->result();
    d->findChild<QPushButton *>("gitDialogOk")->click();
    EXPECT_EQ(await(result), std::optional<QString>("  new message\n"));
}

TEST_F(GitDialogs, ResolverShowsBlocksAndRebuildsTheFile) {
    QStringList ten;
    for (int i = 1; i <= 10; ++i) ten << QString("ctx%1").arg(i);
    const QString text = "<<<<<<< HEAD\nours1\n=======\ntheirs1\n>>>>>>> dev\n" + ten.join('\n') +
                         "\n<<<<<<< HEAD\nours2\n=======\n>>>>>>> dev\nend\n";
    auto *d = new GitConflictResolverDialog(&host, "c.txt", text);
    d->open();
    EXPECT_EQ(d->conflictCount(), 2);
    const auto contexts = d->findChildren<QLabel *>("gitConflictContext");
    ASSERT_EQ(contexts.size(), 2);
    EXPECT_EQ(contexts[0]->text(), "ctx1\nctx2\nctx3\n  ⋯ 4 lines ⋯\nctx8\nctx9\nctx10");
    QStringList sideTexts;
    for (QLabel *l : d->findChildren<QLabel *>()) sideTexts << l->text();
    EXPECT_TRUE(sideTexts.contains("(empty)"));
    EXPECT_EQ(d->rebuilt(), "ours1\n" + ten.join('\n') + "\nours2\nend\n");

    d->findChildren<QPushButton *>("gitPickTheirs")[0]->click();
    d->findChildren<QPushButton *>("gitPickBoth")[1]->click();
    EXPECT_EQ(d->rebuilt(), "theirs1\n" + ten.join('\n') + "\nours2\nend\n");
    d->resultEditor(1)->setPlainText("");
    auto result = d->result();
    d->findChild<QPushButton *>("gitDialogOk")->click();
    EXPECT_EQ(await(result), std::optional<QString>("theirs1\n" + ten.join('\n') + "\n\nend\n"));

    // A CRLF file keeps its breaks, and a block's lines gain no empty line.
    auto *crlf = new GitConflictResolverDialog(&host, "w.txt", "a\r\n<<<<<<< HEAD\r\nb\r\n=======\r\nc\r\n>>>>>>> dev\r\nd\r\n");
    crlf->open();
    EXPECT_EQ(crlf->rebuilt(), "a\r\nb\r\nd\r\n");
    crlf->findChild<QPushButton *>("gitPickBoth")->click();
    EXPECT_EQ(crlf->rebuilt(), "a\r\nb\r\nc\r\nd\r\n");
}

} // namespace

} // namespace git_client_dialogs_test
