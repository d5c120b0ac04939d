#include <gtest/gtest.h>

#include <QTimeZone>

#include "presentation/screens/mail/mail_screen_rules.h"
#include "support/qt_printers.h"

namespace mail_screen_rules_test {

using namespace MailRules;

MailMailbox box(const QString &path, QStringList flags = {}) {
    MailMailbox m;
    m.path = path;
    m.name = path.section('/', -1);
    m.flags = std::move(flags);
    return m;
}

TEST(MailRulesAccounts, CardTextsAndTheDeleteQuestion) {
    EmailAccount a = EmailAccount::create();
    a.email = "ann@example.com";
    EXPECT_EQ(accountTitle(a), "ann@example.com");
    EXPECT_EQ(deleteQuestion(a, "will go."), "\"ann@example.com\" will go.");
    EXPECT_EQ(accountBadge(a), "PWD");
    EXPECT_EQ(accountHostLine(a), "Gmail · imap.gmail.com");
    a.alias = "Work";
    a.authMode = EmailAuthMode::oauth2;
    a.provider = EmailProvider::custom;
    a.storedImapHost = "mail.example.net";
    EXPECT_EQ(accountTitle(a), "Work");
    EXPECT_EQ(accountBadge(a), "OAuth");
    EXPECT_EQ(accountHostLine(a), "Custom IMAP/SMTP · mail.example.net");
}

TEST(MailRulesEditor, ProviderSwitches) {
    AccountForm f;
    f.authMode = EmailAuthMode::oauth2;
    _onProviderChanged(f, EmailProvider::outlook);
    EXPECT_EQ(f.authMode, EmailAuthMode::password);
    EXPECT_TRUE(f.smtpStartTls);
    EXPECT_TRUE(presetSmtpLine(EmailProvider::outlook).endsWith(":587 (STARTTLS)"));
    _onProviderChanged(f, EmailProvider::custom);
    EXPECT_TRUE(f.smtpStartTls) << "custom keeps the switch outlook set";
    f.imapHost = "imap.example.net";
    f.smtpPort = "2525";
    _onProviderChanged(f, EmailProvider::gmail);
    _onProviderChanged(f, EmailProvider::custom);
    EXPECT_EQ(f.imapHost, "");
    EXPECT_EQ(f.smtpPort, "");
    EXPECT_FALSE(f.smtpStartTls);
    EXPECT_EQ(presetSmtpLine(EmailProvider::gmail), "SMTP: smtp.gmail.com:465 (SSL)");
    EXPECT_EQ(presetImapLine(EmailProvider::gmail), "IMAP: imap.gmail.com:993 (SSL)");
}

TEST(MailRulesEditor, Checks) {
    struct Case {
        const char *name;
        QString email, password;
        EmailProvider provider;
        QString imapHost;
        FormErrors errors;
    };
    const QString req = "addemail_required", invalid = "addemail_invalid_email", shortReq = "addemail_required_short";
    const Case cases[] = {
        {"padded address", "  ann@example.com  ", "pw", EmailProvider::gmail, "", {}},
        {"no dot after the at sign", "ann@localhost", "pw", EmailProvider::gmail, "", {.email = invalid}},
        {"non-ASCII letter", "änn@example.com", "pw", EmailProvider::gmail, "", {.email = invalid}},
        {"blank address", "   ", "pw", EmailProvider::gmail, "", {.email = req}},
        {"one blank as password", "a@b.co", " ", EmailProvider::gmail, "", {}},
        {"empty password", "a@b.co", "", EmailProvider::yahoo, "", {.password = req}},
        {"custom without hosts", "a@b.co", "pw", EmailProvider::custom, " ", {.imapHost = shortReq, .smtpHost = shortReq}},
    };
    for (const Case &c : cases) {
        AccountForm f;
        f.email = c.email;
        f.password = c.password;
        f.provider = c.provider;
        f.imapHost = c.imapHost;
        const FormErrors e = validate(f);
        EXPECT_EQ(e.email, c.errors.email) << c.name;
        EXPECT_EQ(e.password, c.errors.password) << c.name;
        EXPECT_EQ(e.imapHost, c.errors.imapHost) << c.name;
        EXPECT_EQ(e.smtpHost, c.errors.smtpHost) << c.name;
    }
    AccountForm oauth;
    oauth.email = "a@b.co";
    oauth.authMode = EmailAuthMode::oauth2;
    EXPECT_FALSE(validate(oauth).any()) << "no password asked in OAuth mode";
}

TEST(MailRulesEditor, BuildAccount) {
    AccountForm f;
    f.email = " ann@example.com ";
    f.alias = " Work ";
    f.password = " pw ";
    f.provider = EmailProvider::custom;
    f.imapHost = " imap.example.net ";
    f.imapPort = "99x";
    f.smtpPort = " 2525 ";
    f.smtpStartTls = true;
    const EmailAccount custom = _buildAccount(f, std::nullopt);
    EXPECT_FALSE(custom.id.isEmpty());
    EXPECT_EQ(custom.email, "ann@example.com");
    EXPECT_EQ(custom.alias, "Work");
    EXPECT_EQ(custom.password, " pw ");
    EXPECT_EQ(custom.storedImapHost, "imap.example.net");
    EXPECT_EQ(custom.storedSmtpHost, std::nullopt);
    EXPECT_EQ(custom.imapPort, std::nullopt) << "letters in a port give none";
    EXPECT_EQ(custom.smtpPort, 2525);
    EXPECT_EQ(custom.smtpUseStartTls, true);

    f.provider = EmailProvider::gmail;
    EXPECT_EQ(_buildAccount(f, std::nullopt).smtpUseStartTls, std::nullopt);

    EmailAccount existing = custom;
    existing.usageCount = 7;
    existing.sortOrder = 3;
    existing.lastUsedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4));
    existing.oauthAccessToken = "at";
    existing.oauthRefreshToken = "rt";
    existing.oauthExpiry = QDateTime(QDate(2026, 5, 6), QTime(7, 8));
    AccountForm edit = AccountForm::from(existing);
    EXPECT_EQ(edit.imapPort, "");
    EXPECT_EQ(edit.smtpPort, "2525");
    edit.alias = "Home";
    const EmailAccount edited = _buildAccount(edit, existing);
    EmailAccount want = existing;
    want.alias = "Home";
    EXPECT_EQ(edited, want);
}

TEST(MailRulesInbox, SidebarSections) {
    struct Case {
        const char *name;
        QList<MailMailbox> boxes;
        QStringList special; // label:path
        QStringList others;
    };
    const Case cases[] = {
        {"no inbox", {box("Sent", {"\\Sent"}), box("Work")}, {"Sent:Sent"}, {"Work"}},
        {"inbox by name in any case", {box("inbox"), box("Archive", {"\\ARCHIVE"})}, {"Inbox:inbox", "Archive:Archive"}, {}},
        {"a no-select other folder is hidden",
         {box("INBOX"), box("Group", {"\\Noselect"}), box("Group/a")},
         {"Inbox:INBOX"},
         {"Group/a"}},
        {"a no-select special folder is shown", {box("Trash", {"\\Trash", "\\Noselect"})}, {"Trash:Trash"}, {}},
        {"two trash mailboxes",
         {box("Trash", {"\\Trash"}), box("Bin", {"\\Trash"}), box("Junk", {"\\Junk"})},
         {"Spam:Junk", "Trash:Trash"},
         {"Bin"}},
        {"fixed order",
         {box("A", {"\\Archive"}), box("D", {"\\Drafts"}), box("S", {"\\Sent"}), box("INBOX")},
         {"Inbox:INBOX", "Sent:S", "Drafts:D", "Archive:A"},
         {}},
    };
    for (const Case &c : cases) {
        const FolderSections s = folderSections(c.boxes);
        QStringList special, others;
        for (const FolderEntry &e : s.special) special << e.label + ":" + e.mailbox.path;
        for (const MailMailbox &m : s.others) others << m.path;
        EXPECT_EQ(special, c.special) << c.name;
        EXPECT_EQ(others, c.others) << c.name;
    }
    EXPECT_EQ(_folderLabel(std::nullopt), std::nullopt);
    EXPECT_EQ(_folderLabel(box("Lists/dev")), "dev");
    EXPECT_EQ(_folderLabel(box("Gesendet", {"\\Sent"})), "Sent");
}

TEST(MailRulesInbox, RowTexts) {
    struct Case {
        QList<MailAddress> from;
        QString sender;
        QColor color;
        QString initial;
    };
    const Case cases[] = {
        {{{"", "alice@example.com"}}, "alice@example.com", QColor(0x10B981), "A"},
        {{{"Alice", "x@example.com"}}, "Alice", QColor(0x0EA5E9), "A"},
        {{}, "(no sender)", QColor(0xEC4899), "("},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(senderText(c.from), c.sender);
        EXPECT_EQ(_avatarColor(c.sender), c.color) << c.sender.toStdString();
        EXPECT_EQ(avatarInitial(c.sender), c.initial);
    }
    EXPECT_EQ(_avatarColor(""), QColor(0x8B5CF6));
    EXPECT_EQ(avatarInitial(""), "?");
    EXPECT_EQ(subjectText(""), "(no subject)");
    EXPECT_TRUE(isUnread({}));
    EXPECT_TRUE(isUnread({"\\Flagged"}));
    EXPECT_FALSE(isUnread({"\\Seen"}));
}

TEST(MailRulesInbox, DatesUseEnglishNamesInEveryLanguage) {
    const QDateTime when = QDateTime(QDate(2026, 3, 5), QTime(14, 7), QTimeZone::systemTimeZone());
    for (const char *language : {"id_ID", "en_US"}) {
        QLocale::setDefault(QLocale(language));
        EXPECT_EQ(rowDate(when), "05 Mar 14:07") << language;
        EXPECT_EQ(viewDate(when), "Thu, 05 Mar 2026 14:07") << language;
    }
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(rowDate(QDateTime()), "");
    EXPECT_EQ(viewDate(QDateTime()), "");
}

TEST(MailRulesMessage, HeaderValuesAndBody) {
    EXPECT_EQ(fromValue({{"Ann", "ann@example.com"}, {"Bob", "bob@example.com"}}), "Ann <ann@example.com>");
    EXPECT_EQ(fromValue({{"", "ann@example.com"}}), "ann@example.com");
    EXPECT_EQ(fromValue({}), "(no sender)");
    EXPECT_EQ(toValue({{"Ann", "ann@example.com"}, {"", "bob@example.com"}}), "ann@example.com, bob@example.com");
    EXPECT_EQ(toValue({}), "");
    EXPECT_EQ(bodyText(QString(" \n\t"), QString("<p>A</p><p>B</p>")), "A\nB");
    EXPECT_EQ(bodyText(QString("  kept as is \n"), QString("<p>x</p>")), "  kept as is \n");
    EXPECT_EQ(bodyText(std::nullopt, std::nullopt), "");
}

TEST(MailRulesCompose, Addresses) {
    EXPECT_EQ(_parseAddresses(" ,;, ; "), QStringList());
    EXPECT_EQ(_parseAddresses(" a@x.com ; b@y.org,c ,, d@z.net;"), QStringList({"a@x.com", "b@y.org", "c", "d@z.net"}));
}

TEST(MailRulesCompose, ReplyPrefill) {
    struct Case {
        const char *name;
        QList<MailAddress> from;
        QString subject, plain;
        ReplyPrefill want;
    };
    const Case cases[] = {
        {"plain reply",
         {{"Ann", "ann@example.com"}, {"", "b@example.com"}},
         "Hello",
         "line 1\nline 2",
         {"ann@example.com", "Re: Hello", "\n\n--- Original message ---\nline 1\nline 2"}},
        {"RE: kept", {{"", "x@example.com"}}, "RE: x", "", {"x@example.com", "RE: x", ""}},
        {"re: kept", {}, "re:x", "", {"", "re:x", ""}},
        {"no subject, HTML only", {}, "", "", {"", "Re: ", ""}},
    };
    for (const Case &c : cases) {
        const ReplyPrefill r = replyPrefill(c.from, c.subject, c.plain);
        EXPECT_EQ(r.to, c.want.to) << c.name;
        EXPECT_EQ(r.subject, c.want.subject) << c.name;
        EXPECT_EQ(r.body, c.want.body) << c.name;
    }
}

TEST(MailRulesCompose, AttachmentChips) {
    const std::pair<qint64, const char *> sizes[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {5767168, "5.5 MB"}};
    for (const auto &[bytes, text] : sizes) EXPECT_EQ(sizeText(bytes), text) << bytes;
    const std::pair<const char *, const char *> icons[] = {{"X.PDF", "picture_as_pdf"}, {"Makefile", "insert_drive_file"},
                                                           {"a.tar.GZ", "folder_zip"},  {"notes.md", "text_snippet"},
                                                           {"song.m4a", "audio_file"},  {"trailing.", "insert_drive_file"}};
    for (const auto &[name, icon] : icons) EXPECT_EQ(_iconForFile(name), icon) << name;
    EmailAccount a = EmailAccount::create();
    a.email = "ann@example.com";
    EXPECT_EQ(fromLine(a), "ann@example.com");
    a.displayName = "Ann";
    EXPECT_EQ(fromLine(a), "Ann <ann@example.com>");
}

} // namespace mail_screen_rules_test
