#pragma once
// Reading what an IMAP server sends: whole responses cut out of a byte stream that arrives in
// any pieces (literals {n} and {n+} included), then parsed into values, and the shapes the mail
// service reads out of them (FETCH items with ENVELOPE, LIST, EXISTS).
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct ImapValue {
    enum Kind { Atom, String, Nil, List };
    Kind kind = Nil;
    QByteArray text; // Atom and String
    QList<ImapValue> items;

    bool isAtom(const char *word) const { return kind == Atom && text.compare(word, Qt::CaseInsensitive) == 0; }
    // Atom or String text; empty for NIL and lists.
    QByteArray bytes() const { return kind == Atom || kind == String ? text : QByteArray(); }
};

struct ImapResponse {
    enum Kind { Tagged, Untagged, Continuation };
    Kind kind = Untagged;
    QByteArray tag;          // Tagged only
    QByteArray status;       // OK, NO, BAD, BYE, PREAUTH (upper case) for status responses, else empty
    QByteArray code;         // the [code] of a status response, without brackets
    QString text;            // the human text of a status or continuation response
    QList<ImapValue> values; // the other responses: every value after "*"
};

class ImapReader {
public:
    // A literal announced larger than this fails the stream before anything is kept for it.
    static constexpr qint64 kMaxLiteral = qint64(512) * 1024 * 1024;
    // A line (outside literals) longer than this fails the stream.
    static constexpr qint64 kMaxLine = qint64(16) * 1024 * 1024;

    void feed(const QByteArray &bytes);
    // The next whole response, nullopt while more bytes are needed or once failed.
    std::optional<ImapResponse> next();
    // The reason the stream cannot be read any further, empty while it can.
    QString error() const { return m_error; }

    // Parses one whole response (without needing the stream); nullopt when it is not one.
    static std::optional<ImapResponse> parse(const QByteArray &whole, QString *error = nullptr);

private:
    bool scan(); // finds the end of the next whole response; false while incomplete

    QByteArray m_buffer;
    qsizetype m_scan = 0;     // bytes of m_buffer already seen to belong to the current response
    qsizetype m_lineStart = 0;
    qint64 m_literalLeft = 0;
    qsizetype m_complete = -1; // end of a whole response found by scan()
    QString m_error;
};

struct MailAddress {
    QString name;
    QString email;
    bool operator==(const MailAddress &) const = default;
};

struct MailEnvelope {
    QDateTime date; // invalid when the server gave none or it does not parse
    QString subject;
    QList<MailAddress> from, sender, replyTo, to, cc, bcc;
    QString inReplyTo;
    QString messageId;
};

struct ImapFetch {
    int sequence = 0;
    qint64 uid = 0;
    QStringList flags;
    qint64 size = 0;
    std::optional<MailEnvelope> envelope;
    std::optional<QByteArray> body; // BODY[]
};

struct ImapListEntry {
    QStringList flags;
    QByteArray separator;
    QByteArray wireName; // as the server writes it (modified UTF-7)
};

namespace ImapParse {
// "* n FETCH (...)": nullopt for any other response or a malformed one. Encoded words in the
// envelope are left as they came (the MIME layer decodes them).
std::optional<ImapFetch> fetch(const ImapResponse &r);
std::optional<ImapListEntry> list(const ImapResponse &r);
// "* n EXISTS"
std::optional<qint64> exists(const ImapResponse &r);
// The capability words of "* CAPABILITY ..." or of a [CAPABILITY ...] code, upper-cased.
std::optional<QList<QByteArray>> capabilities(const ImapResponse &r);
// A date of an envelope (RFC 5322 form); invalid when it does not parse.
QDateTime envelopeDate(const QByteArray &text);
} // namespace ImapParse

namespace ImapWire {
// A quoted string, or nullopt when the bytes cannot be one (CR, LF, NUL or 8-bit).
std::optional<QByteArray> quoted(const QByteArray &bytes);
// A flag as an atom (\Seen, $Label); nullopt for anything else.
std::optional<QByteArray> flag(const QString &flag);
} // namespace ImapWire
