#include <gtest/gtest.h>

#include "domain/services/mail/imap_response.h"
#include "domain/services/mail/imap_utf7.h"
#include "support/qt_printers.h"

namespace imap_reader_test {

namespace {
QList<ImapResponse> readAll(const QByteArray &stream, qsizetype chunk) {
    ImapReader reader;
    QList<ImapResponse> out;
    for (qsizetype i = 0; i < stream.size(); i += chunk) {
        reader.feed(stream.mid(i, chunk));
        while (auto r = reader.next()) out << *r;
    }
    EXPECT_EQ(reader.error(), "");
    return out;
}

const QByteArray kStream =
    "* OK [CAPABILITY IMAP4rev1 LITERAL+ MOVE] Dovecot ready.\r\n"
    "* LIST (\\HasNoChildren \\Trash) \"/\" Trash\r\n"
    "* LIST (\\HasNoChildren) \"/\" \"Say \\\"hi\\\"\"\r\n"
    "* LIST () \"/\" {8}\r\nCaf&AOk-\r\n"
    "* 12 EXISTS\r\n"
    "* 3 FETCH (UID 41 FLAGS (\\Seen $Label) RFC822.SIZE 2048 ENVELOPE (\"Mon, 1 Jan 2024 10:00:00 +0000 (UTC)\" {13}\r\n"
    "Gr\xc3\xbc\xc3\x9f" "e \"hi\"! ((\"Ann\" NIL \"ann\" \"example.test\")) NIL NIL "
    "((NIL NIL \"team\" NIL)(NIL NIL \"bob\" \"example.test\")(NIL NIL NIL NIL)) NIL NIL NIL \"<m1@example.test>\"))\r\n"
    "* 4 FETCH (UID 42 BODY[] {6+}\r\nab\r\ncd)\r\n"
    "+ ready for literal\r\n"
    "W7 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n";
} // namespace

TEST(ImapReaderTest, AnySplitOfTheStreamReadsTheSameResponses) {
    const QList<ImapResponse> whole = readAll(kStream, kStream.size());
    ASSERT_EQ(whole.size(), 9);
    for (qsizetype chunk : {1, 2, 3, 7, 64}) {
        SCOPED_TRACE(chunk);
        const QList<ImapResponse> split = readAll(kStream, chunk);
        ASSERT_EQ(split.size(), whole.size());
        for (qsizetype i = 0; i < split.size(); ++i) {
            EXPECT_EQ(split[i].kind, whole[i].kind);
            EXPECT_EQ(split[i].values.size(), whole[i].values.size());
            EXPECT_EQ(split[i].text, whole[i].text);
        }
    }

    EXPECT_EQ(ImapParse::capabilities(whole[0]).value(), (QList<QByteArray>{"IMAP4REV1", "LITERAL+", "MOVE"}));
    QList<QByteArray> names;
    for (int i = 1; i <= 3; ++i) names << ImapParse::list(whole[i]).value().wireName;
    EXPECT_EQ(names, (QList<QByteArray>{"Trash", "Say \"hi\"", "Caf&AOk-"}));
    EXPECT_EQ(ImapParse::list(whole[1])->flags, (QStringList{"\\HasNoChildren", "\\Trash"}));
    EXPECT_EQ(ImapParse::exists(whole[4]), 12);

    const ImapFetch f = ImapParse::fetch(whole[5]).value();
    EXPECT_EQ(f.sequence, 3);
    EXPECT_EQ(f.uid, 41);
    EXPECT_EQ(f.flags, (QStringList{"\\Seen", "$Label"}));
    EXPECT_EQ(f.size, 2048);
    ASSERT_TRUE(f.envelope);
    EXPECT_EQ(f.envelope->subject, "Gr\u00fc\u00dfe \"hi\"!");
    EXPECT_EQ(f.envelope->date, QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(f.envelope->from, (QList<MailAddress>{{"Ann", "ann@example.test"}}));
    EXPECT_EQ(f.envelope->to, (QList<MailAddress>{{"", "bob@example.test"}})); // the group's marks are not addresses
    EXPECT_EQ(f.envelope->messageId, "<m1@example.test>");
    EXPECT_EQ(ImapParse::fetch(whole[6]).value().body, QByteArray("ab\r\ncd"));

    EXPECT_EQ(whole[7].kind, ImapResponse::Continuation);
    EXPECT_EQ(whole[8].kind, ImapResponse::Tagged);
    EXPECT_EQ(whole[8].tag, "W7");
    EXPECT_EQ(whole[8].status, "NO");
    EXPECT_EQ(whole[8].code, "AUTHENTICATIONFAILED");
    EXPECT_EQ(whole[8].text, "Authentication failed.");
}

TEST(ImapReaderTest, BrokenStreamsFailWithoutGuessing) {
    struct Case {
        const char *name;
        QByteArray stream;
    };
    const std::vector<Case> cases{
        {"literal over the cap", "* 1 FETCH (BODY[] {99999999999}\r\n"},
        {"unclosed list", "* 1 FETCH (UID 1\r\n"},
        {"unclosed quote", "* LIST () \"/\" \"abc\r\n"},
        {"tagged without status", "W1 FETCH\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImapReader reader;
        reader.feed(c.stream);
        EXPECT_FALSE(reader.next());
        EXPECT_FALSE(reader.error().isEmpty());
    }
    // A literal still arriving is no error: the reader waits.
    ImapReader waiting;
    waiting.feed("* 1 FETCH (BODY[] {10}\r\nabc");
    EXPECT_FALSE(waiting.next());
    EXPECT_EQ(waiting.error(), "");
}

TEST(ImapReaderTest, MailboxNamesTravelInModifiedUtf7) {
    struct Case {
        QString name;
        QByteArray wire;
    };
    for (const Case &c : {Case{"INBOX", "INBOX"}, Case{"Caf\u00e9", "Caf&AOk-"}, Case{"Fish & Chips", "Fish &- Chips"},
                          Case{"\u65e5\u672c\u8a9e", "&ZeVnLIqe-"}, Case{"a/\u00fc/b", "a/&APw-/b"}, Case{"", ""}}) {
        SCOPED_TRACE(c.wire.toStdString());
        EXPECT_EQ(ImapUtf7::encode(c.name), c.wire);
        EXPECT_EQ(ImapUtf7::decode(c.wire), c.name);
    }
    for (const QByteArray &bad : {QByteArray("&AOk"), QByteArray("&AG-"), QByteArray("&AGE-"), QByteArray("caf\xc3\xa9"),
                                  QByteArray("&A?k-")}) {
        EXPECT_FALSE(ImapUtf7::decode(bad)) << bad.toStdString();
    }
    EXPECT_EQ(ImapWire::quoted("Say \"hi\"\\"), QByteArray("\"Say \\\"hi\\\"\\\\\""));
    EXPECT_FALSE(ImapWire::quoted("a\r\nb"));
    EXPECT_EQ(ImapWire::flag("\\Seen"), QByteArray("\\Seen"));
    EXPECT_FALSE(ImapWire::flag("\\Seen) UID 1 ("));
    // A trailing line end would end the command and start another.
    EXPECT_FALSE(ImapWire::flag("\\Seen\n"));
}

} // namespace imap_reader_test
