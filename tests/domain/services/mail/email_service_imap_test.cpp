#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include "domain/services/mail/email_service.h"
#include "support/await.h"
#include "support/mail_peers.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace email_service_imap_test {

namespace {
using testawait::await;
using testawait::failureOf;
using mailpeers::doveadm;
using mailpeers::env;
using mailpeers::Maildir;

QByteArray message(const QByteArray &subject, const QByteArray &body = "Hello\r\n") {
    return "From: Ann Example <ann@example.test>\r\nTo: wfmail@example.test\r\nSubject: " + subject +
           "\r\nDate: Mon, 01 Jan 2024 10:00:00 +0000\r\nMessage-Id: <" + QUuid::createUuid().toByteArray(QUuid::Id128) +
           "@example.test>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body;
}

class EmailServiceImapTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testenv::server("IMAP")) {
            if (testenv::onCi()) FAIL() << "test server IMAP is not running";
            GTEST_SKIP() << "test server IMAP is not running (start it with scripts/test.sh)";
        }
        EmailService::setCaCertificates(QSslCertificate::fromPath(env("WF_TEST_IMAP_CA")));
    }
    void TearDown() override { EmailService::setCaCertificates({}); }

    static EmailAccount account(const QString &user = env("WF_TEST_IMAP_USER"), int port = env("WF_TEST_IMAP_PORT").toInt()) {
        EmailAccount a = EmailAccount::create();
        a.provider = EmailProvider::custom;
        a.email = user;
        a.password = env("WF_TEST_IMAP_PASSWORD");
        a.storedImapHost = "127.0.0.1";
        a.imapPort = port;
        return a;
    }
    static QString folder() { return "T" + QUuid::createUuid().toString(QUuid::Id128).left(10); }
    static QStringList subjects(const QList<MailMessage> &list) {
        QStringList out;
        for (const MailMessage &m : list) out << m.envelope.subject;
        return out;
    }
};
} // namespace

TEST_F(EmailServiceImapTest, EveryOperationNeedsAConnection) {
    EmailService service;
    EXPECT_FALSE(service.isConnected());
    EXPECT_EQ(failureOf(service.fetchMessages()), EmailService::notConnectedText());
    EXPECT_EQ(failureOf(service.listMailboxes()), EmailService::notConnectedText());
    EXPECT_EQ(failureOf(service.markAsSeen(MailMessage{})), EmailService::notConnectedText());
    EXPECT_EQ(failureOf(service.deleteMessage(MailMessage{})), EmailService::notConnectedText());
    EXPECT_EQ(failureOf(service.disconnect()), "");
}

TEST_F(EmailServiceImapTest, NamesAndSubjectsComeThroughAsTheServerHasThem) {
    const QString box = folder();
    Maildir plain("main", env("WF_TEST_IMAP_USER"), box);
    plain.add(message("Say \"hi\" to (everyone)"));
    plain.add(message("Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln"));
    plain.add(message("=?UTF-8?B?w4ljaGFudGlsbG9u?="));
    Maildir accented("main", env("WF_TEST_IMAP_USER"), box + "Caf&AOk-");
    accented.add(message("in the caf\xc3\xa9"));
    Maildir quoted("main", env("WF_TEST_IMAP_USER"), box + "Say \"hi\"");
    quoted.add(message("in quotes"));

    EmailService service;
    await(service.connect(account()));
    const QList<MailMailbox> boxes = await(service.listMailboxes());
    QStringList paths;
    for (const MailMailbox &m : boxes) paths << m.path;
    EXPECT_TRUE(paths.contains(box + "Caf\u00e9")) << paths.join(", ").toStdString();
    EXPECT_TRUE(paths.contains(box + "Say \"hi\"")) << paths.join(", ").toStdString();

    await(service.selectMailboxByPath(box));
    const QStringList got = subjects(await(service.fetchMessages()));
    EXPECT_EQ(got, (QStringList{"Say \"hi\" to (everyone)", "Gr\u00fc\u00dfe aus K\u00f6ln", "\u00c9chantillon"}));
    for (const QString &path : {box + "Caf\u00e9", box + "Say \"hi\""}) {
        SCOPED_TRACE(path.toStdString());
        const MailMailbox selected = await(service.selectMailboxByPath(path));
        EXPECT_EQ(selected.messageCount, 1);
        EXPECT_EQ(await(service.fetchMessages()).size(), 1);
    }
    EXPECT_EQ(await(service.selectInbox()).path, "INBOX");
    EXPECT_FALSE(failureOf(service.selectMailboxByPath(box + "-missing")).isEmpty());
    const QList<MailMessage> first = await(service.fetchMessages(boxes.value(0)));
    (void)first;
    await(service.disconnect());
    EXPECT_FALSE(service.isConnected());
}

TEST_F(EmailServiceImapTest, TheNewestThirtyComeOldestFirst) {
    struct Case {
        int count;
        int firstSequence;
        int size;
    };
    for (const Case c : {Case{12, 1, 12}, Case{100, 71, 30}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.count);
        const QString box = folder();
        Maildir dir("main", env("WF_TEST_IMAP_USER"), box);
        for (int i = 1; i <= c.count; ++i) dir.add(message("Message " + QByteArray::number(i)));
        // A session keeps the folder list it started with: the new folder needs a new one.
        EmailService service;
        await(service.connect(account()));
        await(service.selectMailboxByPath(box));
        const QList<MailMessage> list = await(service.fetchMessages());
        ASSERT_EQ(list.size(), c.size);
        for (int i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].sequence, c.firstSequence + i);
            EXPECT_GT(list[i].uid, 0);
            EXPECT_GT(list[i].size, 0);
        }
    }
}

TEST_F(EmailServiceImapTest, ReadingLeavesSeenUnsetAndMarkingSetsIt) {
    const QString box = folder();
    Maildir dir("main", env("WF_TEST_IMAP_USER"), box);
    dir.add(message("Read me", "Line one\r\nLine two\r\n"), "F");
    EmailService service;
    await(service.connect(account()));
    await(service.selectMailboxByPath(box));
    const MailMessage listed = await(service.fetchMessages()).value(0);
    const MailMessage whole = await(service.fetchMessageContents(listed));
    EXPECT_TRUE(whole.raw.contains("Line one\r\nLine two"));
    EXPECT_EQ(whole.uid, listed.uid);
    EXPECT_FALSE(await(service.fetchMessages()).value(0).flags.contains("\\Seen"));
    await(service.markAsSeen(whole));
    const QStringList flags = await(service.fetchMessages()).value(0).flags;
    EXPECT_TRUE(flags.contains("\\Seen"));
    EXPECT_TRUE(flags.contains("\\Flagged")); // the message's own flags are kept
    const QString seen = doveadm("main", {"fetch", "-u", env("WF_TEST_IMAP_USER"), "flags", "mailbox", box, "all"});
    EXPECT_TRUE(seen.contains("\\Seen")) << seen.toStdString();
}

TEST_F(EmailServiceImapTest, DeletingMovesCopiesOrMarksInPlace) {
    struct Case {
        const char *name;
        QString instance;
        QString user;
        int port;
        bool toTrash;
    };
    const std::vector<Case> cases{
        {"MOVE to Trash", "main", env("WF_TEST_IMAP_USER"), env("WF_TEST_IMAP_PORT").toInt(), true},
        {"COPY and \\Deleted without MOVE", "nomove", env("WF_TEST_IMAP_USER"), env("WF_TEST_IMAP_NOMOVE_PORT").toInt(), true},
        {"in place without Trash", "main", env("WF_TEST_IMAP_USER2"), env("WF_TEST_IMAP_PORT").toInt(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString box = folder();
        Maildir dir(c.instance, c.user, box);
        const QByteArray subject = "Delete " + box.toLatin1();
        dir.add(message(subject));
        EmailService service;
        await(service.connect(account(c.user, c.port)));
        await(service.listMailboxes());
        await(service.selectMailboxByPath(box));
        await(service.deleteMessage(await(service.fetchMessages()).value(0)));
        await(service.disconnect());
        const QString left = doveadm(c.instance, {"fetch", "-u", c.user, "flags", "mailbox", box, "all"});
        const QString trash = doveadm(c.instance, {"fetch", "-u", c.user, "hdr", "mailbox", "Trash", "all"});
        if (c.toTrash) {
            EXPECT_TRUE(trash.contains(subject)) << trash.toStdString();
            const bool moved = c.instance == "main";
            // MOVE leaves nothing behind; COPY leaves the original marked (no EXPUNGE).
            EXPECT_EQ(left.contains("\\Deleted"), !moved) << left.toStdString();
            EXPECT_EQ(left.trimmed().isEmpty(), moved) << left.toStdString();
        } else {
            EXPECT_TRUE(left.contains("\\Deleted")) << left.toStdString();
        }
    }
}

TEST_F(EmailServiceImapTest, ConnectionFailuresGiveTheirOwnReasonAndLeaveNoConnection) {
    EmailService service;
    EmailAccount wrong = account(env("WF_TEST_IMAP_USER2"));
    wrong.password = "not-the-password";
    const std::optional<QString> failure = await(service.testConnection(wrong));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains("Authentication failed")) << failure->toStdString();
    EXPECT_FALSE(failure->contains("not-the-password"));
    EXPECT_FALSE(doveadm("main", {"who"}).contains(env("WF_TEST_IMAP_USER2")));
    EXPECT_EQ(await(service.testConnection(account())), std::nullopt);
    EXPECT_FALSE(service.isConnected()); // the test's client is not the service's

    EXPECT_FALSE(failureOf(service.connect(wrong)).isEmpty());
    EXPECT_FALSE(service.isConnected());

    // TLS first against the plain listener.
    const QString plain = failureOf(service.connect(account(env("WF_TEST_IMAP_USER"), env("WF_TEST_IMAP_PLAIN_PORT").toInt())), 30000);
    EXPECT_FALSE(plain.isEmpty());
    EXPECT_FALSE(service.isConnected());

    // Without the test CA the certificate is refused.
    EmailService::setCaCertificates({});
    const QString refused = failureOf(service.connect(account()));
    EXPECT_TRUE(refused.contains("TLS") || refused.contains("certificate")) << refused.toStdString();
    EXPECT_FALSE(service.isConnected());
}

TEST_F(EmailServiceImapTest, OAuthSignsInWithTheAccessToken) {
    EmailAccount oauth = account();
    oauth.password = "";
    oauth.authMode = EmailAuthMode::oauth2;
    oauth.oauthAccessToken = env("WF_TEST_IMAP_TOKEN");
    EmailService service;
    await(service.connect(oauth));
    EXPECT_TRUE(service.isConnected());
    EXPECT_EQ(await(service.selectInbox()).path, "INBOX");
    oauth.oauthAccessToken = "expired-token";
    EXPECT_FALSE(failureOf(service.connect(oauth)).isEmpty());
    EXPECT_FALSE(service.isConnected());
}

TEST_F(EmailServiceImapTest, ABrokenConnectionKeepsItsReason) {
    EmailService service;
    await(service.connect(account(env("WF_TEST_IMAP_KICK_USER2"))));
    await(service.selectInbox());
    // The server ends the session: dovecot's kick closes it from its side (its own user, so
    // that tests running beside it keep their sessions).
    doveadm("main", {"kick", env("WF_TEST_IMAP_KICK_USER2")});
    EXPECT_TRUE(testawait::spinUntil([&] { return !service.isConnected(); }, 10000));
    EXPECT_FALSE(service.connectionLostReason().isEmpty());
    EXPECT_EQ(failureOf(service.fetchMessages()), EmailService::notConnectedText());
}

} // namespace email_service_imap_test
