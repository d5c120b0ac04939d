#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QUuid>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "domain/services/mail/email_service.h"
#include "presentation/providers/email_account_provider.h"
#include "presentation/screens/mail/add_email_account_screen.h"
#include "presentation/screens/mail/email_compose_screen.h"
#include "presentation/screens/mail/email_inbox_screen.h"
#include "presentation/screens/mail/message_detail_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/route_stack.h"
#include "support/await.h"
#include "support/mail_peers.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

namespace email_inbox_screen_test {

namespace {
using mail_screens::MessageDetailScreen;
using mailpeers::doveadm;
using mailpeers::env;
using mailpeers::Maildir;
using testawait::await;

QByteArray message(const QByteArray &subject, const QByteArray &from = "Ann Example <ann@example.test>",
                   const QByteArray &body = "Hello\r\nteam\r\n", const QByteArray &type = "text/plain") {
    return "From: " + from + "\r\nTo: wfmail@example.test\r\nSubject: " + subject +
           "\r\nDate: Mon, 01 Jan 2024 10:00:00 +0000\r\nMessage-Id: <" + QUuid::createUuid().toByteArray(QUuid::Id128) +
           "@example.test>\r\nMIME-Version: 1.0\r\nContent-Type: " + type + "; charset=utf-8\r\n\r\n" + body;
}

class EmailInboxScreenTest : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        testenv::KeyFilesTest::SetUp();
        if (!testenv::server("IMAP") || !testenv::server("SMTP")) {
            if (testenv::onCi()) FAIL() << "test server IMAP or SMTP is not running";
            GTEST_SKIP() << "test server IMAP or SMTP is not running (start it with scripts/test.sh)";
        }
        EmailService::setCaCertificates(QSslCertificate::fromPath(env("WF_TEST_IMAP_CA")) +
                                        QSslCertificate::fromPath(env("WF_TEST_SMTP_CA")));
    }
    void TearDown() override {
        EmailService::setCaCertificates({});
        testenv::KeyFilesTest::TearDown();
    }
    static EmailAccount account(const QString &user = env("WF_TEST_IMAP_USER")) {
        EmailAccount a = EmailAccount::create();
        a.provider = EmailProvider::custom;
        a.email = user;
        a.displayName = "Wren Fold";
        a.password = env("WF_TEST_IMAP_PASSWORD");
        a.storedImapHost = "127.0.0.1";
        a.imapPort = env("WF_TEST_IMAP_PORT").toInt();
        a.storedSmtpHost = "127.0.0.1";
        a.smtpPort = env("WF_TEST_SMTP_PORT_TLS").toInt();
        return a;
    }
    static QString folder() { return "T" + QUuid::createUuid().toString(QUuid::Id128).left(10); }
    static std::optional<MailMailbox> mailbox(EmailInboxScreen &inbox, const QString &path) {
        for (const MailMailbox &m : inbox.mailboxes())
            if (m.path == path) return m;
        return std::nullopt;
    }
    // The rows shown now, once the rows a redraw replaced are gone.
    static QList<QPushButton *> rows(QWidget &inbox) {
        QTest::qWait(1);
        return inbox.findChild<QWidget *>("inboxRows")->findChildren<QPushButton *>("messageRow");
    }
    static QStringList rowSubjects(QWidget &inbox) {
        QStringList out;
        for (QPushButton *r : rows(inbox)) out << r->findChild<QLabel *>("messageSubject")->text();
        return out;
    }
    static bool loaded(EmailInboxScreen &inbox) {
        return QTest::qWaitFor([&] { return !inbox.loading(); }, 20000);
    }
};

} // namespace

TEST_F(EmailInboxScreenTest, FoldersListAndSupersededLoads) {
    const QString a = folder(), b = folder();
    Maildir first("main", env("WF_TEST_IMAP_USER"), a);
    first.add(message("one"), "S");
    first.add(message("two", "bob@example.test"));
    first.add(message("three"));
    Maildir second("main", env("WF_TEST_IMAP_USER"), b);
    second.add(message("other"));

    RouteStack stack(new QWidget);
    stack.resize(1280, 860);
    stack.show();
    auto *inbox = new EmailInboxScreen(account());
    stack.push(inbox);
    EXPECT_TRUE(inbox->loading()) << "the progress indicator first";
    ASSERT_TRUE(loaded(*inbox));
    ASSERT_EQ(inbox->error(), std::nullopt);
    EXPECT_EQ(inbox->findChild<QLabel *>("inboxSubtitle")->text(), "Inbox");
    QStringList tiles;
    QTest::qWait(1);
    for (QPushButton *t : inbox->findChild<QWidget *>("folderSidebar")->findChildren<QPushButton *>("folderTile"))
        tiles << t->property("folderLabel").toString();
    EXPECT_EQ(tiles.mid(0, 6), (QStringList{"Inbox", "Sent", "Drafts", "Spam", "Trash", "Archive"}));
    EXPECT_TRUE(tiles.contains(a));

    const auto boxA = mailbox(*inbox, a), boxB = mailbox(*inbox, b);
    ASSERT_TRUE(boxA && boxB);
    // A switch empties the list at once; the newest message comes first.
    QFuture<void> toA = inbox->_switchMailbox(*boxA);
    EXPECT_TRUE(inbox->loading());
    EXPECT_TRUE(inbox->messages().isEmpty());
    await(toA, 20000);
    EXPECT_EQ(rowSubjects(*inbox), (QStringList{"three", "two", "one"}));
    int dots = 0;
    for (QPushButton *r : rows(*inbox)) dots += r->findChild<QLabel *>("unreadDot") ? 1 : 0;
    EXPECT_EQ(dots, 2) << "the seen message has no dot";
    // The same folder again does nothing.
    (void)inbox->_switchMailbox(*boxA);
    EXPECT_FALSE(inbox->loading());

    // A folder chosen while a load runs supersedes it.
    QFuture<void> toB = inbox->_switchMailbox(*boxB);
    QFuture<void> backToA = inbox->_switchMailbox(*boxA);
    await(toB, 20000);
    await(backToA, 20000);
    EXPECT_EQ(inbox->current()->path, a);
    EXPECT_EQ(rowSubjects(*inbox), (QStringList{"three", "two", "one"}));

    // Both layouts keep the loaded state.
    for (int width : {719, 720, 719}) {
        stack.resize(width, 860);
        QTest::qWait(10);
        EXPECT_EQ(inbox->isWide(), width >= 720);
        EXPECT_EQ(inbox->findChild<QWidget *>("inboxMenu")->isVisible(), width < 720);
        EXPECT_EQ(rowSubjects(*inbox).size(), 3);
    }
    // In the drawer, choosing a folder closes it first.
    inbox->findChild<QPushButton *>("inboxMenu")->click();
    auto *drawer = inbox->findChild<QWidget *>("inboxDrawer");
    ASSERT_TRUE(drawer->isVisible());
    QTest::qWait(1);
    QPushButton *other = nullptr;
    for (QPushButton *t : inbox->findChild<QWidget *>("inboxDrawerPanel")->findChildren<QPushButton *>("folderTile"))
        if (t->property("folderLabel").toString() == b) other = t;
    ASSERT_TRUE(other);
    other->click();
    EXPECT_FALSE(drawer->isVisible());
    ASSERT_TRUE(loaded(*inbox));
    EXPECT_EQ(rowSubjects(*inbox), QStringList{"other"});
    await(inbox->_switchMailbox(*boxA), 20000);
    if (!env("WF_SCREENSHOT").isEmpty()) {
        // The theme changes under the open inbox: it draws itself again.
        shotfolder::eachLook({1280, 560}, [&](int width, const QString &suffix) {
            stack.resize(width, 860);
            QTest::qWait(50);
            shotfolder::save(stack, "inbox-" + suffix);
        });
        EXPECT_EQ(rowSubjects(*inbox), (QStringList{"three", "two", "one"}));
        stack.resize(1280, 860);
    }
}

TEST_F(EmailInboxScreenTest, MessageViewReplyDeleteAndDroppedConnection) {
    // The kick below drops every session of its user: this test has a user of its own.
    const QString user = env("WF_TEST_IMAP_KICK_USER");
    const QString a = folder();
    Maildir dir("main", user, a);
    dir.add(message("html only", "\"\" <empty@example.test>", "<p>First</p><P>Second</P>", "text/html"));
    dir.add(message("plain", "Ann Example <ann@example.test>", "Line one\r\nLine two\r\n"));
    RouteStack stack(new QWidget);
    stack.resize(1280, 860);
    stack.show();
    auto *inbox = new EmailInboxScreen(account(user));
    stack.push(inbox);
    ASSERT_TRUE(loaded(*inbox));
    await(inbox->_switchMailbox(*mailbox(*inbox, a)), 20000);
    ASSERT_EQ(inbox->messages().size(), 2);

    // The HTML-only message shows its text; the sender without a name shows the address.
    await(inbox->_openMessage(inbox->messages()[0]), 20000);
    auto *view = qobject_cast<MessageDetailScreen *>(stack.top());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->bodyText(), "First\nSecond");
    const QString seen = doveadm("main", {"fetch", "-u", user, "flags", "mailbox", a, "all"});
    EXPECT_TRUE(seen.contains("\\Seen"));
    ASSERT_TRUE(stack.pop());
    EXPECT_TRUE(inbox->loading()) << "closing the view reloads the folder";
    ASSERT_TRUE(loaded(*inbox));

    // A reply with an attachment goes out through the inbox's service and lands in Sent.
    await(inbox->_openMessage(inbox->messages()[1]), 20000);
    view = qobject_cast<MessageDetailScreen *>(stack.top());
    ASSERT_TRUE(view);
    if (!env("WF_SCREENSHOT").isEmpty())
        shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
            auto *shot = new MessageDetailScreen(account(user), view->message(), inbox->service());
            stack.push(shot);
            QTest::qWait(50);
            shotfolder::save(stack, "message-" + suffix);
            stack.pop();
        });
    view->reply();
    auto *compose = qobject_cast<EmailComposeScreen *>(stack.top());
    ASSERT_TRUE(compose);
    EXPECT_EQ(compose->findChild<QLineEdit *>("composeTo")->text(), "ann@example.test");
    EXPECT_EQ(compose->findChild<QLineEdit *>("composeSubject")->text(), "Re: plain");
    EXPECT_TRUE(compose->editor()->toPlainText().startsWith("\n\n--- Original message ---\nLine one"));
    EXPECT_FALSE(compose->hasUnsavedChanges()) << "the prefill alone is no work of the user's";
    QTemporaryDir files;
    QFile pdf(files.filePath("report.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write(QByteArray(2048, 'x'));
    pdf.close();
    compose->addAttachments({pdf.fileName()});
    EXPECT_TRUE(compose->hasUnsavedChanges());
    const QString to = "bob+" + QUuid::createUuid().toString(QUuid::Id128).left(12) + "@example.test";
    compose->findChild<QLineEdit *>("composeTo")->setText(to);
    if (!env("WF_SCREENSHOT").isEmpty())
        shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
            auto *shot = new EmailComposeScreen(account(user), inbox->service());
            shot->addAttachments({pdf.fileName()});
            stack.push(shot);
            QTest::qWait(50);
            shotfolder::save(stack, "compose-" + suffix);
            shot->discardUnsavedChanges();
            stack.pop();
        });
    QSignalSpy closed(compose, &EmailComposeScreen::closeRequested);
    await(compose->_send(), 60000);
    ASSERT_EQ(compose->errorText(), std::nullopt);
    EXPECT_EQ(closed.count(), 1);
    const auto saved = mailpeers::savedFor(to);
    ASSERT_TRUE(saved);
    EXPECT_EQ(mailpeers::contentTypes(saved->data), (QStringList{"multipart/mixed", "text/html", "application/pdf"}));
    EXPECT_TRUE(saved->data.contains("In-Reply-To: <"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<MessageDetailScreen *>(stack.top()); }, 5000));
    const QString sent = doveadm("main", {"fetch", "-u", user, "hdr", "mailbox", "Sent", "all"});
    EXPECT_TRUE(sent.contains(to));

    // The server drops the connection: the reason shows, and a delete fails with a snack bar.
    doveadm("main", {"kick", user});
    ASSERT_TRUE(QTest::qWaitFor([&] { return inbox->error().has_value(); }, 20000));
    await(view->deleteMessage(), 20000);
    EXPECT_TRUE(FloatingMessage::current(view).startsWith(tr_("emailinbox_delete_failed") + ": "))
        << FloatingMessage::current(view).toStdString();
    EXPECT_EQ(stack.top(), view) << "the message stays";
    ASSERT_TRUE(stack.pop());
    // Retry connects again before it loads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inbox->loading(); }, 20000));
    inbox->findChild<QPushButton *>("inboxRetry")->click();
    ASSERT_TRUE(loaded(*inbox));
    EXPECT_EQ(inbox->error(), std::nullopt);
    EXPECT_TRUE(inbox->service().isConnected());

    // A delete that works closes the view and reloads the folder.
    await(inbox->_switchMailbox(*mailbox(*inbox, a)), 20000);
    await(inbox->_openMessage(inbox->messages()[0]), 20000);
    view = qobject_cast<MessageDetailScreen *>(stack.top());
    ASSERT_TRUE(view);
    await(view->deleteMessage(), 20000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stack.top() == inbox; }, 5000));
    ASSERT_TRUE(loaded(*inbox));
    EXPECT_EQ(inbox->messages().size(), 1);
}

// The editor's test signs in to IMAP only: a wrong SMTP host passes, a wrong password gives the
// server's own failure text.
TEST_F(EmailInboxScreenTest, EditorTestSignsInToImapOnly) {
    EmailAccountProvider store;
    await(store.load(), 5000);
    struct Case {
        const char *name;
        QString password;
        bool ok;
    };
    const Case cases[] = {{"wrong SMTP host", env("WF_TEST_IMAP_PASSWORD"), true}, {"wrong password", "not-it", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EmailAccount a = account();
        a.storedSmtpHost = "smtp.invalid";
        a.password = c.password;
        AddEmailAccountScreen editor(store, a);
        editor.show();
        QFuture<void> test = editor._testConnection();
        EXPECT_TRUE(editor.testing());
        EXPECT_FALSE(editor.findChild<QPushButton *>("addEmailTest")->isEnabled());
        await(test, 30000);
        ASSERT_TRUE(editor.testResult());
        if (c.ok) {
            EXPECT_EQ(*editor.testResult(), "OK — " + tr_("addemail_conn_success"));
        } else {
            EXPECT_FALSE(editor.testResult()->startsWith("OK"));
            EXPECT_TRUE(editor.testResult()->contains("Authentication failed")) << editor.testResult()->toStdString();
        }
        EXPECT_EQ(editor.findChild<QLabel *>("testResultText")->text(), *editor.testResult());
        editor.discardUnsavedChanges();
    }
}

} // namespace email_inbox_screen_test
