#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
#include "domain/services/mail/email_service.h"
#include "domain/services/mail/mime_driver.h"
#include "support/await.h"
#include "support/mail_peers.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace email_service_smtp_test {

namespace {
using testawait::await;
using testawait::failureOf;

using mailpeers::contentTypes;
using mailpeers::env;
using mailpeers::savedFor;

QString doveadm(const QStringList &args) { return mailpeers::doveadm("main", args); }

class EmailServiceSmtpTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testenv::server("IMAP") || !testenv::server("SMTP")) {
            if (testenv::onCi()) FAIL() << "test server IMAP or SMTP is not running";
            GTEST_SKIP() << "test server IMAP or SMTP is not running (start it with scripts/test.sh)";
        }
        EmailService::setCaCertificates(QSslCertificate::fromPath(env("WF_TEST_IMAP_CA")) +
                                        QSslCertificate::fromPath(env("WF_TEST_SMTP_CA")));
    }
    void TearDown() override { EmailService::setCaCertificates({}); }

    static EmailAccount account(EmailProvider provider, const char *listener) {
        EmailAccount a = EmailAccount::create();
        a.provider = provider;
        a.email = env("WF_TEST_IMAP_USER");
        a.displayName = "Wren Fold";
        a.password = env("WF_TEST_IMAP_PASSWORD");
        a.storedImapHost = "127.0.0.1";
        a.imapPort = env("WF_TEST_IMAP_PORT").toInt();
        a.storedSmtpHost = "127.0.0.1";
        a.smtpPort = env((QByteArray("WF_TEST_SMTP_PORT_") + listener).constData()).toInt();
        return a;
    }
    static QString recipient() { return "bob+" + QUuid::createUuid().toString(QUuid::Id128).left(12) + "@example.test"; }
    static MailSendRequest request(const QString &to, const QString &subject = "Hello") {
        MailSendRequest r;
        r.to = {to};
        r.subject = subject;
        r.htmlBody = "<p>Hi <b>there</b></p>";
        r.fromEmail = env("WF_TEST_IMAP_USER");
        r.fromName = "Wren Fold";
        return r;
    }
};
} // namespace

TEST_F(EmailServiceSmtpTest, TheMechanismIsTheFirstOfferedOfPlainLoginCramMd5) {
    struct Case {
        const char *listener;
        EmailAuthMode mode;
        const char *mechanism;
    };
    for (const Case c : {Case{"TLS", EmailAuthMode::password, "PLAIN"}, Case{"LOGIN_CRAM", EmailAuthMode::password, "LOGIN"},
                         Case{"CRAM", EmailAuthMode::password, "CRAM-MD5"}, Case{"TLS", EmailAuthMode::oauth2, "XOAUTH2"}}) {
        SCOPED_TRACE(c.mechanism);
        EmailAccount a = account(EmailProvider::custom, c.listener);
        a.authMode = c.mode;
        if (c.mode == EmailAuthMode::oauth2) a.oauthAccessToken = env("WF_TEST_SMTP_TOKEN");
        EmailService service;
        await(service.connect(a));
        const QString to = recipient();
        await(service.sendMessage(request(to)), 30000);
        const auto saved = savedFor(to);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->mechanism, c.mechanism);
        EXPECT_TRUE(saved->tls);
    }
}

TEST_F(EmailServiceSmtpTest, SecurityFollowsThePresetUnlessTheAccountSaysOtherwise) {
    struct Case {
        const char *name;
        EmailProvider provider;
        const char *listener;
        std::optional<bool> startTls;
        bool sends;
    };
    const std::vector<Case> cases{
        {"outlook: STARTTLS", EmailProvider::outlook, "STARTTLS", std::nullopt, true},
        {"gmail: TLS first", EmailProvider::gmail, "TLS", std::nullopt, true},
        {"stored STARTTLS on a gmail account", EmailProvider::gmail, "STARTTLS", true, true},
        {"STARTTLS asked, not offered", EmailProvider::outlook, "PLAIN", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EmailAccount a = account(c.provider, c.listener);
        a.smtpUseStartTls = c.startTls;
        EmailService service;
        await(service.connect(a));
        const QString to = recipient();
        const QString failure = failureOf(service.sendMessage(request(to)), 30000);
        const auto saved = savedFor(to);
        if (!c.sends) {
            EXPECT_FALSE(failure.isEmpty());
            EXPECT_FALSE(saved);
            continue;
        }
        EXPECT_EQ(failure, "");
        ASSERT_TRUE(saved);
        EXPECT_TRUE(saved->tls);
        EXPECT_EQ(saved->listener, QString(c.listener).toLower());
    }
}

TEST_F(EmailServiceSmtpTest, TheMessageIsBuiltAsItsKindAsks) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.PDF");
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 test");
    }
    MailMessage answered;
    answered.envelope.messageId = "<orig@example.test>";
    answered.raw = "From: a@example.test\r\nMessage-Id: <orig@example.test>\r\nReferences: <root@example.test>\r\n\r\nbody\r\n";
    MailMessage answeredAlone;
    answeredAlone.envelope.messageId = "<alone@example.test>";

    struct Case {
        const char *name;
        QStringList attachments;
        std::optional<MailMessage> replyTo;
        QString subject;
        QStringList types;
        QString references;
    };
    const std::vector<Case> cases{
        {"new", {}, std::nullopt, "Plain", {"multipart/alternative", "text/plain", "text/html"}, ""},
        {"new with a file", {pdf}, std::nullopt, "File",
         {"multipart/mixed", "multipart/alternative", "text/plain", "text/html", "application/pdf"}, ""},
        {"reply", {}, answered, "Re: Plain", {"multipart/mixed", "text/html"}, "<root@example.test> <orig@example.test>"},
        {"reply without References", {}, answeredAlone, "Re: x", {"multipart/mixed", "text/html"}, "<alone@example.test>"},
        {"non-ASCII", {}, std::nullopt, "Gr\u00fc\u00dfe \u2014 caf\u00e9", {"multipart/alternative", "text/plain", "text/html"}, ""},
    };
    EmailService service;
    await(service.connect(account(EmailProvider::custom, "TLS")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString to = recipient();
        MailSendRequest r = request(to, c.subject);
        r.cc = {"carol@example.test"};
        r.attachments = c.attachments;
        r.replyTo = c.replyTo;
        if (QString(c.name) == "non-ASCII") r.htmlBody = "<p>Sch\u00f6ne Gr\u00fc\u00dfe</p>";
        await(service.sendMessage(r), 30000);
        const auto saved = savedFor(to);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->recipients, (QStringList{to, "carol@example.test"}));
        EXPECT_EQ(contentTypes(saved->data), c.types);
        EXPECT_FALSE(saved->data.contains("\nBcc:"));
        EXPECT_TRUE(saved->data.contains("MIME-Version: 1.0"));
        EXPECT_TRUE(QRegularExpression("Message-Id: <[0-9a-f-]+@example\\.test>", QRegularExpression::CaseInsensitiveOption)
                        .match(QString::fromLatin1(saved->data))
                        .hasMatch());
        const MailContent read = MailMime::driver().read(saved->data);
        EXPECT_EQ(read.subject, c.subject);
        EXPECT_EQ(read.fromName, "Wren Fold");
        EXPECT_EQ(read.to, QStringList{to});
        EXPECT_EQ(read.cc, QStringList{"carol@example.test"});
        EXPECT_EQ(read.references, c.references);
        if (c.replyTo) {
            EXPECT_EQ(read.inReplyTo, c.replyTo->envelope.messageId);
            EXPECT_EQ(read.plainText, "");
        } else {
            EXPECT_EQ(read.plainText, EmailService::_stripHtml(r.htmlBody));
        }
        EXPECT_EQ(read.htmlText, r.htmlBody);
        if (!c.attachments.isEmpty()) {
            ASSERT_EQ(read.attachments.size(), 1);
            EXPECT_EQ(read.attachments[0].fileName, "report.PDF");
            EXPECT_EQ(read.attachments[0].size, 13);
            EXPECT_TRUE(saved->data.contains("modification-date="));
            EXPECT_TRUE(saved->data.contains("Content-Transfer-Encoding: base64"));
        }
        const bool ascii = QString(c.name) != "non-ASCII";
        EXPECT_EQ(saved->data.contains("Content-Transfer-Encoding: quoted-printable"), !ascii);
        if (!ascii) {
            EXPECT_TRUE(saved->data.contains("Subject: =?"));
        }
    }
}

TEST_F(EmailServiceSmtpTest, TypesAndThePlainAlternative) {
    for (const auto &[name, type] : std::vector<std::pair<QString, QString>>{
             {"x.PDF", "application/pdf"}, {"noext", "application/octet-stream"}, {"name.", "application/octet-stream"},
             {"a.unknownext", "application/octet-stream"}, {"photo.JpG", "image/jpeg"}}) {
        EXPECT_EQ(MailMime::contentTypeFor(name), type) << name.toStdString();
    }
    for (const auto &[html, text] : std::vector<std::pair<QString, QString>>{
             {"<p>one\n\n<b>two</b></p>", "one two"},
             {"<p>Fish &amp; chips</p>", "Fish &amp; chips"},
             {"  <div>\n a \t b </div> ", "a b"},
             {"a < b", "a < b"}}) {
        EXPECT_EQ(EmailService::_stripHtml(html), text) << html.toStdString();
    }
}

TEST_F(EmailServiceSmtpTest, TheCopyGoesToSentOnlyAfterAListing) {
    EmailService service;
    await(service.connect(account(EmailProvider::custom, "TLS")));
    await(service.listMailboxes());
    const QString subject = "Copy " + QUuid::createUuid().toString(QUuid::Id128).left(8);
    await(service.sendMessage(request(recipient(), subject)), 30000);
    const QString sent = doveadm({"fetch", "-u", env("WF_TEST_IMAP_USER"), "flags hdr", "mailbox", "Sent", "all"});
    const qsizetype at = sent.indexOf(subject);
    ASSERT_GE(at, 0) << sent.toStdString();
    EXPECT_TRUE(sent.left(at).section("flags:", -1).contains("\\Seen")) << sent.toStdString();

    // A reconnect forgets the listing: the message goes out, no copy is kept.
    await(service.connect(account(EmailProvider::custom, "TLS")));
    const QString to = recipient();
    const QString quiet = "Nocopy " + QUuid::createUuid().toString(QUuid::Id128).left(8);
    await(service.sendMessage(request(to, quiet)), 30000);
    EXPECT_TRUE(savedFor(to));
    EXPECT_FALSE(doveadm({"fetch", "-u", env("WF_TEST_IMAP_USER"), "hdr", "mailbox", "Sent", "all"}).contains(quiet));

    // The copy fails (Sent is gone from the server): the error says the message went out.
    await(service.listMailboxes());
    doveadm({"mailbox", "delete", "-u", env("WF_TEST_IMAP_USER"), "Sent"});
    const QString to2 = recipient();
    const QString failure = failureOf(service.sendMessage(request(to2)), 30000);
    doveadm({"mailbox", "create", "-u", env("WF_TEST_IMAP_USER"), "Sent"});
    EXPECT_TRUE(failure.startsWith(AppStrings::of("emailacc_sent_copy_failed"))) << failure.toStdString();
    EXPECT_TRUE(savedFor(to2));
}

TEST_F(EmailServiceSmtpTest, AnAddressWithALineBreakIsRefusedBeforeAnySmtpCommand) {
    EmailService service;
    await(service.connect(account(EmailProvider::custom, "TLS")));
    const QString token = recipient();
    for (const QString &bad : {token + "\r\nRCPT TO:<evil@example.test>", "<" + token + ">", token + QChar(0)}) {
        MailSendRequest r = request(bad);
        const QString failure = failureOf(service.sendMessage(r), 30000);
        EXPECT_TRUE(failure.startsWith(AppStrings::of("emailacc_bad_address"))) << failure.toStdString();
        EXPECT_FALSE(failure.contains("\r\n"));
    }
    MailSendRequest fromBad = request(recipient());
    fromBad.fromEmail = "me@example.test>\r\nDATA";
    EXPECT_TRUE(failureOf(service.sendMessage(fromBad), 30000).startsWith(AppStrings::of("emailacc_bad_address")));
    EXPECT_FALSE(savedFor("evil@example.test"));
}

} // namespace email_service_smtp_test
