#include "domain/services/mail/imap_response.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>

namespace {
bool isStatus(const QByteArray &w) {
    return w == "OK" || w == "NO" || w == "BAD" || w == "BYE" || w == "PREAUTH";
}

// Recursive descent over one whole response.
class Parser {
public:
    explicit Parser(const QByteArray &b) : m_b(b) {}

    bool atEnd() const { return m_pos >= m_b.size(); }
    char peek() const { return atEnd() ? '\0' : m_b[m_pos]; }
    bool atLineEnd() const { return atEnd() || peek() == '\r' || peek() == '\n'; }
    void skipSpaces() {
        while (!atEnd() && peek() == ' ') ++m_pos;
    }
    QByteArray word() {
        const qsizetype start = m_pos;
        while (!atEnd() && peek() != ' ' && peek() != '\r' && peek() != '\n') ++m_pos;
        return m_b.mid(start, m_pos - start);
    }
    QByteArray restOfLine() {
        const qsizetype start = m_pos;
        qsizetype end = m_b.indexOf('\n', m_pos);
        if (end < 0) end = m_b.size();
        m_pos = end;
        QByteArray line = m_b.mid(start, end - start);
        if (line.endsWith('\r')) line.chop(1);
        return line;
    }
    bool fail(const char *why) {
        if (m_error.isEmpty()) m_error = QString::fromLatin1(why);
        return false;
    }
    QString error() const { return m_error; }

    bool value(ImapValue &out, int depth) {
        if (depth > 64) return fail("lists nested too deep");
        if (atEnd()) return fail("a value is missing");
        const char c = peek();
        if (c == '(') {
            ++m_pos;
            out.kind = ImapValue::List;
            for (;;) {
                skipSpaces();
                if (atEnd() || atLineEnd()) return fail("a list is not closed");
                if (peek() == ')') {
                    ++m_pos;
                    return true;
                }
                ImapValue item;
                if (!value(item, depth + 1)) return false;
                out.items << item;
            }
        }
        if (c == '"') return quoted(out);
        if (c == '{') return literal(out);
        if (c == ')') return fail("an unexpected ')'");
        return atom(out);
    }

private:
    bool quoted(ImapValue &out) {
        ++m_pos;
        out.kind = ImapValue::String;
        while (!atEnd()) {
            const char c = m_b[m_pos++];
            if (c == '"') return true;
            if (c == '\r' || c == '\n') return fail("a quoted string runs past its line");
            if (c == '\\') {
                if (atEnd()) break;
                out.text += m_b[m_pos++];
                continue;
            }
            out.text += c;
        }
        return fail("a quoted string is not closed");
    }
    bool literal(ImapValue &out) {
        const qsizetype close = m_b.indexOf('}', m_pos);
        if (close < 0) return fail("a literal has no '}'");
        QByteArray digits = m_b.mid(m_pos + 1, close - m_pos - 1);
        if (digits.endsWith('+')) digits.chop(1);
        bool ok = false;
        const qint64 n = digits.toLongLong(&ok);
        if (!ok || n < 0 || digits.isEmpty() || digits.startsWith('+') || digits.startsWith('-'))
            return fail("a literal's size is not a number");
        if (n > ImapReader::kMaxLiteral) return fail("a literal is too large");
        m_pos = close + 1;
        if (m_b.mid(m_pos, 2) == "\r\n")
            m_pos += 2;
        else if (peek() == '\n')
            ++m_pos;
        else
            return fail("a literal's size is not at the end of its line");
        if (m_b.size() - m_pos < n) return fail("a literal is cut short");
        out.kind = ImapValue::String;
        out.text = m_b.mid(m_pos, n);
        m_pos += n;
        return true;
    }
    bool atom(ImapValue &out) {
        const qsizetype start = m_pos;
        while (!atEnd()) {
            const char c = peek();
            if (c == ' ' || c == '(' || c == ')' || c == '\r' || c == '\n' || c == '"' || c == '{') break;
            if (c == '[') {
                // A section (BODY[...], a response code) is part of its atom, spaces and all.
                const qsizetype close = m_b.indexOf(']', m_pos);
                const qsizetype eol = m_b.indexOf('\n', m_pos);
                if (close < 0 || (eol >= 0 && eol < close)) return fail("a '[' is not closed");
                m_pos = close + 1;
                continue;
            }
            ++m_pos;
        }
        if (m_pos == start) return fail("an empty atom");
        out.text = m_b.mid(start, m_pos - start);
        out.kind = out.text.compare("NIL", Qt::CaseInsensitive) == 0 ? ImapValue::Nil : ImapValue::Atom;
        if (out.kind == ImapValue::Nil) out.text.clear();
        return true;
    }

    const QByteArray &m_b;
    qsizetype m_pos = 0;
    QString m_error;
};

std::optional<qint64> number(const ImapValue &v) {
    if (v.kind != ImapValue::Atom) return std::nullopt;
    bool ok = false;
    const qint64 n = v.text.toLongLong(&ok);
    if (!ok || n < 0 || v.text.startsWith('+')) return std::nullopt;
    return n;
}

QString text(const ImapValue &v) { return QString::fromUtf8(v.bytes()); }

QList<MailAddress> addresses(const ImapValue &v) {
    QList<MailAddress> out;
    if (v.kind != ImapValue::List) return out;
    for (const ImapValue &a : v.items) {
        if (a.kind != ImapValue::List || a.items.size() != 4) continue;
        // A group's start and end have no host: they are not addresses.
        if (a.items[3].kind == ImapValue::Nil) continue;
        MailAddress m;
        m.name = text(a.items[0]);
        m.email = text(a.items[2]) + QLatin1Char('@') + text(a.items[3]);
        out << m;
    }
    return out;
}

std::optional<MailEnvelope> envelope(const ImapValue &v) {
    if (v.kind != ImapValue::List || v.items.size() != 10) return std::nullopt;
    MailEnvelope e;
    e.date = ImapParse::envelopeDate(v.items[0].bytes());
    e.subject = text(v.items[1]);
    e.from = addresses(v.items[2]);
    e.sender = addresses(v.items[3]);
    e.replyTo = addresses(v.items[4]);
    e.to = addresses(v.items[5]);
    e.cc = addresses(v.items[6]);
    e.bcc = addresses(v.items[7]);
    e.inReplyTo = text(v.items[8]);
    e.messageId = text(v.items[9]);
    return e;
}
} // namespace

void ImapReader::feed(const QByteArray &bytes) {
    if (!m_error.isEmpty()) return;
    m_buffer += bytes;
}

bool ImapReader::scan() {
    const qsizetype size = m_buffer.size();
    while (m_scan < size) {
        if (m_literalLeft > 0) {
            const qint64 take = std::min<qint64>(m_literalLeft, size - m_scan);
            m_scan += take;
            m_literalLeft -= take;
            if (m_literalLeft == 0) m_lineStart = m_scan;
            continue;
        }
        const qsizetype nl = m_buffer.indexOf('\n', m_scan);
        if (nl < 0) {
            if (size - m_lineStart > kMaxLine) m_error = QStringLiteral("IMAP: a response line is too long");
            m_scan = size;
            return false;
        }
        if (nl - m_lineStart > kMaxLine) {
            m_error = QStringLiteral("IMAP: a response line is too long");
            return false;
        }
        qsizetype end = nl;
        if (end > m_lineStart && m_buffer[end - 1] == '\r') --end;
        m_scan = nl + 1;
        if (end > m_lineStart && m_buffer[end - 1] == '}') {
            const qsizetype open = m_buffer.lastIndexOf('{', end - 1);
            if (open >= m_lineStart) {
                QByteArray digits = m_buffer.mid(open + 1, end - 1 - open - 1);
                if (digits.endsWith('+')) digits.chop(1);
                bool ok = !digits.isEmpty();
                for (char d : digits) ok = ok && d >= '0' && d <= '9';
                if (ok) {
                    const qint64 n = digits.size() > 12 ? kMaxLiteral + 1 : digits.toLongLong();
                    if (n > kMaxLiteral) {
                        m_error = QStringLiteral("IMAP: a literal is too large");
                        return false;
                    }
                    m_literalLeft = n;
                    m_lineStart = m_scan;
                    continue;
                }
            }
        }
        m_complete = m_scan;
        return true;
    }
    return false;
}

std::optional<ImapResponse> ImapReader::next() {
    if (!m_error.isEmpty()) return std::nullopt;
    if (!scan()) return std::nullopt;
    const QByteArray whole = m_buffer.left(m_complete);
    m_buffer.remove(0, m_complete);
    m_scan = 0;
    m_lineStart = 0;
    m_complete = -1;
    QString why;
    auto r = parse(whole, &why);
    if (!r) m_error = QStringLiteral("IMAP: unreadable response (") + why + QLatin1Char(')');
    return r;
}

std::optional<ImapResponse> ImapReader::parse(const QByteArray &whole, QString *error) {
    Parser p(whole);
    ImapResponse r;
    const auto failed = [&](const QString &why) -> std::optional<ImapResponse> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (p.peek() == '+') {
        r.kind = ImapResponse::Continuation;
        p.word();
        p.skipSpaces();
        r.text = QString::fromUtf8(p.restOfLine());
        return r;
    }
    const QByteArray tag = p.word();
    if (tag.isEmpty()) return failed(QStringLiteral("no tag"));
    r.kind = tag == "*" ? ImapResponse::Untagged : ImapResponse::Tagged;
    if (r.kind == ImapResponse::Tagged) r.tag = tag;
    p.skipSpaces();
    // Status responses carry free text, which is not tokenised.
    Parser ahead = p;
    const QByteArray first = ahead.word().toUpper();
    if (isStatus(first)) {
        p.word();
        p.skipSpaces();
        r.status = first;
        QByteArray line = p.restOfLine();
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            if (close < 0) return failed(QStringLiteral("a response code is not closed"));
            r.code = line.mid(1, close - 1);
            line = line.mid(close + 1).trimmed();
        }
        r.text = QString::fromUtf8(line);
        return r;
    }
    if (r.kind == ImapResponse::Tagged) return failed(QStringLiteral("a tagged response without status"));
    while (!p.atLineEnd()) {
        ImapValue v;
        if (!p.value(v, 0)) return failed(p.error());
        r.values << v;
        p.skipSpaces();
    }
    return r;
}

std::optional<ImapFetch> ImapParse::fetch(const ImapResponse &r) {
    if (r.kind != ImapResponse::Untagged || r.values.size() != 3 || !r.values[1].isAtom("FETCH") ||
        r.values[2].kind != ImapValue::List)
        return std::nullopt;
    const auto seq = number(r.values[0]);
    if (!seq || *seq > INT_MAX) return std::nullopt;
    ImapFetch f;
    f.sequence = int(*seq);
    const QList<ImapValue> &items = r.values[2].items;
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        const ImapValue &name = items[i];
        const ImapValue &v = items[i + 1];
        if (name.isAtom("UID")) {
            f.uid = number(v).value_or(0);
        } else if (name.isAtom("FLAGS") && v.kind == ImapValue::List) {
            for (const ImapValue &flag : v.items) f.flags << text(flag);
        } else if (name.isAtom("RFC822.SIZE")) {
            f.size = number(v).value_or(0);
        } else if (name.isAtom("ENVELOPE")) {
            f.envelope = envelope(v);
        } else if (name.kind == ImapValue::Atom && name.text.toUpper().startsWith("BODY[]")) {
            f.body = v.kind == ImapValue::Nil ? QByteArray() : v.bytes();
        }
    }
    return f;
}

std::optional<ImapListEntry> ImapParse::list(const ImapResponse &r) {
    if (r.kind != ImapResponse::Untagged || r.values.size() != 4 || !r.values[0].isAtom("LIST") ||
        r.values[1].kind != ImapValue::List || r.values[3].kind == ImapValue::List || r.values[3].kind == ImapValue::Nil)
        return std::nullopt;
    ImapListEntry e;
    for (const ImapValue &f : r.values[1].items) e.flags << text(f);
    e.separator = r.values[2].bytes();
    e.wireName = r.values[3].bytes();
    return e;
}

std::optional<qint64> ImapParse::exists(const ImapResponse &r) {
    if (r.kind != ImapResponse::Untagged || r.values.size() != 2 || !r.values[1].isAtom("EXISTS")) return std::nullopt;
    return number(r.values[0]);
}

std::optional<QList<QByteArray>> ImapParse::capabilities(const ImapResponse &r) {
    QByteArray words;
    if (!r.values.isEmpty() && r.values[0].isAtom("CAPABILITY")) {
        for (qsizetype i = 1; i < r.values.size(); ++i) words += r.values[i].bytes() + ' ';
    } else if (r.code.toUpper().startsWith("CAPABILITY ")) {
        words = r.code.mid(11);
    } else {
        return std::nullopt;
    }
    QList<QByteArray> out;
    for (const QByteArray &w : words.split(' '))
        if (!w.isEmpty()) out << w.toUpper();
    return out;
}

QDateTime ImapParse::envelopeDate(const QByteArray &text) {
    QString t = QString::fromLatin1(text).trimmed();
    // A trailing comment such as "(UTC)" is not part of the date.
    static const QRegularExpression comment(QStringLiteral("\\s*\\([^)]*\\)\\s*$"));
    t.remove(comment);
    return QDateTime::fromString(t, Qt::RFC2822Date);
}

std::optional<QByteArray> ImapWire::quoted(const QByteArray &bytes) {
    QByteArray out = "\"";
    for (char c : bytes) {
        if (c == '\r' || c == '\n' || c == '\0' || uchar(c) >= 0x80) return std::nullopt;
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

std::optional<QByteArray> ImapWire::flag(const QString &flag) {
    static const QRegularExpression atom(QStringLiteral("^\\\\?[A-Za-z0-9$_.\\-]+\\z"));
    if (!atom.match(flag).hasMatch()) return std::nullopt;
    return flag.toLatin1();
}
