#include "utils/json_text.h"

#include <QHash>
#include <algorithm>
#include <tuple>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "domain/services/firebase/firestore_values.h"

namespace JsonText {

namespace {

struct ReadFault {
    const char *fault;
    qsizetype at;
};

bool jsonBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

bool asciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

class Reader {
public:
    Reader(const QString &text, int maxDepth) : m_s(text), m_maxDepth(maxDepth) {}

    Value run() {
        // One frame per open container; a value that completes goes into the frame on top.
        struct Frame {
            Value value;
            QString pendingName;
            QHash<QString, size_t> index; // object members by name
        };
        std::vector<Frame> stack;
        std::optional<Value> done;

        auto place = [&](Value v) {
            if (stack.empty()) {
                done = std::move(v);
                return;
            }
            Frame &top = stack.back();
            if (top.value.kind == Value::Kind::Array) {
                top.value.items.push_back(std::move(v));
                return;
            }
            const auto it = top.index.constFind(top.pendingName);
            if (it != top.index.constEnd()) {
                top.value.members[it.value()].value = std::move(v);
            } else {
                top.index.insert(top.pendingName, top.value.members.size());
                top.value.members.push_back({top.pendingName, std::move(v)});
            }
        };

        skipBlanks();
        while (true) {
            // Here a value starts.
            if (atEnd()) throw ReadFault{"unexpected end of input", m_pos};
            const QChar c = m_s.at(m_pos);
            bool opened = false;
            if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
                if (int(stack.size()) >= m_maxDepth) throw ReadFault{"nesting too deep", m_pos};
                Frame f;
                f.value.kind = c == QLatin1Char('{') ? Value::Kind::Object : Value::Kind::Array;
                ++m_pos;
                skipBlanks();
                const QChar close = c == QLatin1Char('{') ? QLatin1Char('}') : QLatin1Char(']');
                if (!atEnd() && m_s.at(m_pos) == close) {
                    ++m_pos;
                    place(std::move(f.value));
                } else {
                    if (f.value.kind == Value::Kind::Object) f.pendingName = memberName();
                    stack.push_back(std::move(f));
                    opened = true;
                }
            } else {
                place(scalar());
            }
            if (opened) {
                skipBlanks();
                continue;
            }
            // After a value: close containers or go on to the next element.
            while (true) {
                skipBlanks();
                if (stack.empty()) {
                    if (!atEnd()) throw ReadFault{"unexpected character", m_pos};
                    return std::move(*done);
                }
                if (atEnd()) throw ReadFault{"unexpected end of input", m_pos};
                Frame &top = stack.back();
                const bool object = top.value.kind == Value::Kind::Object;
                const QChar n = m_s.at(m_pos);
                if (n == QLatin1Char(',')) {
                    ++m_pos;
                    skipBlanks();
                    if (object) top.pendingName = memberName();
                    break;
                }
                if (n == (object ? QLatin1Char('}') : QLatin1Char(']'))) {
                    ++m_pos;
                    Value v = std::move(top.value);
                    stack.pop_back();
                    place(std::move(v));
                    continue;
                }
                throw ReadFault{"unexpected character", m_pos};
            }
            skipBlanks();
        }
    }

    qsizetype position() const { return m_pos; }

private:
    bool atEnd() const { return m_pos >= m_s.size(); }

    void skipBlanks() {
        while (!atEnd() && jsonBlank(m_s.at(m_pos))) ++m_pos;
    }

    // A name and its colon; m_pos is on the name's quotation mark.
    QString memberName() {
        if (atEnd()) throw ReadFault{"unexpected end of input", m_pos};
        if (m_s.at(m_pos) != QLatin1Char('"')) throw ReadFault{"unexpected character", m_pos};
        QString name = string();
        skipBlanks();
        if (atEnd()) throw ReadFault{"unexpected end of input", m_pos};
        if (m_s.at(m_pos) != QLatin1Char(':')) throw ReadFault{"unexpected character", m_pos};
        ++m_pos;
        skipBlanks();
        return name;
    }

    Value scalar() {
        const QChar c = m_s.at(m_pos);
        Value v;
        if (c == QLatin1Char('"')) {
            v.kind = Value::Kind::String;
            v.text = string();
            return v;
        }
        if (c == QLatin1Char('-') || asciiDigit(c)) {
            v.kind = Value::Kind::Number;
            v.text = number();
            return v;
        }
        for (const auto &[word, kind, truth] : {std::tuple{QLatin1String("true"), Value::Kind::Bool, true},
                                                std::tuple{QLatin1String("false"), Value::Kind::Bool, false},
                                                std::tuple{QLatin1String("null"), Value::Kind::Null, false}}) {
            if (QStringView(m_s).mid(m_pos).startsWith(word)) {
                m_pos += word.size();
                v.kind = kind;
                v.boolean = truth;
                return v;
            }
            // A cut-off word at the very end is the end of the input, not a wrong character.
            if (word.startsWith(QStringView(m_s).mid(m_pos))) throw ReadFault{"unexpected end of input", m_s.size()};
        }
        throw ReadFault{"unexpected character", m_pos};
    }

    QString number() {
        const qsizetype start = m_pos;
        auto digits = [this] {
            const qsizetype from = m_pos;
            while (!atEnd() && asciiDigit(m_s.at(m_pos))) ++m_pos;
            if (m_pos == from) throw ReadFault{atEnd() ? "unexpected end of input" : "invalid number", m_pos};
        };
        if (m_s.at(m_pos) == QLatin1Char('-')) ++m_pos;
        if (!atEnd() && m_s.at(m_pos) == QLatin1Char('0'))
            ++m_pos;
        else
            digits();
        if (!atEnd() && m_s.at(m_pos) == QLatin1Char('.')) {
            ++m_pos;
            digits();
        }
        if (!atEnd() && (m_s.at(m_pos) == QLatin1Char('e') || m_s.at(m_pos) == QLatin1Char('E'))) {
            ++m_pos;
            if (!atEnd() && (m_s.at(m_pos) == QLatin1Char('+') || m_s.at(m_pos) == QLatin1Char('-'))) ++m_pos;
            digits();
        }
        return m_s.mid(start, m_pos - start);
    }

    QString string() {
        ++m_pos; // opening quotation mark
        QString out;
        while (true) {
            if (atEnd()) throw ReadFault{"unexpected end of input", m_pos};
            const QChar c = m_s.at(m_pos);
            if (c == QLatin1Char('"')) {
                ++m_pos;
                return out;
            }
            if (c.unicode() < 0x20) throw ReadFault{"control character in string", m_pos};
            if (c != QLatin1Char('\\')) {
                out += c;
                ++m_pos;
                continue;
            }
            ++m_pos;
            if (atEnd()) throw ReadFault{"unexpected end of input", m_pos};
            const QChar e = m_s.at(m_pos);
            switch (e.unicode()) {
            case '"': out += QLatin1Char('"'); break;
            case '\\': out += QLatin1Char('\\'); break;
            case '/': out += QLatin1Char('/'); break;
            case 'b': out += QChar(0x08); break;
            case 'f': out += QChar(0x0C); break;
            case 'n': out += QChar(0x0A); break;
            case 'r': out += QChar(0x0D); break;
            case 't': out += QChar(0x09); break;
            case 'u': {
                int value = 0;
                for (int i = 1; i <= 4; ++i) {
                    if (m_pos + i >= m_s.size()) throw ReadFault{"unexpected end of input", m_s.size()};
                    const int h = hexValue(m_s.at(m_pos + i));
                    if (h < 0) throw ReadFault{"invalid escape", m_pos + i};
                    value = value * 16 + h;
                }
                out += QChar(char16_t(value));
                m_pos += 4;
                break;
            }
            default:
                throw ReadFault{"invalid escape", m_pos};
            }
            ++m_pos;
        }
    }

    const QString &m_s;
    int m_maxDepth;
    qsizetype m_pos = 0;
};

ReadError errorAt(const QString &text, const char *fault, qsizetype at) {
    ReadError e;
    e.fault = QString::fromLatin1(fault);
    at = std::clamp<qsizetype>(at, 0, text.size());
    // lastIndexOf reads a negative start as counted from the end: the first line needs none.
    const qsizetype lineStart = at == 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), at - 1) + 1;
    e.line = int(QStringView(text).left(lineStart).count(QLatin1Char('\n'))) + 1;
    e.character = int(at - lineStart) + 1;
    qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
    if (lineEnd < 0) lineEnd = text.size();
    e.lineText = text.mid(lineStart, lineEnd - lineStart);
    if (e.lineText.endsWith(QLatin1Char('\r'))) e.lineText.chop(1);
    return e;
}

void quote(const QString &s, QString &out) {
    out += QLatin1Char('"');
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s.at(i).unicode();
        switch (c) {
        case '"': out += QLatin1String("\\\""); continue;
        case '\\': out += QLatin1String("\\\\"); continue;
        case 0x08: out += QLatin1String("\\b"); continue;
        case 0x0C: out += QLatin1String("\\f"); continue;
        case 0x0A: out += QLatin1String("\\n"); continue;
        case 0x0D: out += QLatin1String("\\r"); continue;
        case 0x09: out += QLatin1String("\\t"); continue;
        default: break;
        }
        bool escape = c < 0x20;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(s.at(i + 1).unicode())) {
                out += s.at(i);
                out += s.at(++i);
                continue;
            }
            escape = true;
        } else if (QChar::isLowSurrogate(c)) {
            escape = true;
        }
        if (escape)
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            out += QChar(c);
    }
    out += QLatin1Char('"');
}

struct NumberFault {
    QString lexeme;
};

QString numberText(const QString &lexeme) {
    const bool integral = !lexeme.contains(QLatin1Char('.')) && !lexeme.contains(QLatin1Char('e')) &&
                          !lexeme.contains(QLatin1Char('E'));
    if (integral) {
        bool ok = false;
        const qlonglong s = lexeme.toLongLong(&ok);
        if (ok) return QString::number(s);
        const qulonglong u = lexeme.toULongLong(&ok);
        if (ok) return QString::number(u);
    }
    const QByteArray bytes = lexeme.toLatin1();
    errno = 0;
    const double d = std::strtod(bytes.constData(), nullptr);
    if (std::isinf(d)) throw NumberFault{lexeme};
    return FirestoreValues::displayDouble(d);
}

void writeValue(const Value &v, Style style, int depth, QString &out) {
    const bool pretty = style == Style::Beautify;
    auto newline = [&](int level) {
        if (!pretty) return;
        out += QLatin1Char('\n');
        out += QString(level * 2, QLatin1Char(' '));
    };
    switch (v.kind) {
    case Value::Kind::Null: out += QLatin1String("null"); return;
    case Value::Kind::Bool: out += v.boolean ? QLatin1String("true") : QLatin1String("false"); return;
    case Value::Kind::Number: out += numberText(v.text); return;
    case Value::Kind::String: quote(v.text, out); return;
    case Value::Kind::Array:
        if (v.items.empty()) {
            out += QLatin1String("[]");
            return;
        }
        out += QLatin1Char('[');
        for (size_t i = 0; i < v.items.size(); ++i) {
            if (i) out += QLatin1Char(',');
            newline(depth + 1);
            writeValue(v.items[i], style, depth + 1, out);
        }
        newline(depth);
        out += QLatin1Char(']');
        return;
    case Value::Kind::Object:
        if (v.members.empty()) {
            out += QLatin1String("{}");
            return;
        }
        out += QLatin1Char('{');
        for (size_t i = 0; i < v.members.size(); ++i) {
            if (i) out += QLatin1Char(',');
            newline(depth + 1);
            quote(v.members[i].name, out);
            out += pretty ? QLatin1String(": ") : QLatin1String(":");
            writeValue(v.members[i].value, style, depth + 1, out);
        }
        newline(depth);
        out += QLatin1Char('}');
        return;
    }
}

} // namespace

QString ReadError::describe() const {
    return QStringLiteral("%1 at line %2, character %3\n%4\n%5^")
        .arg(fault)
        .arg(line)
        .arg(character)
        .arg(lineText, QString(character - 1, QLatin1Char(' ')));
}

ReadResult read(const QString &text, int maxDepth) {
    Reader reader(text, maxDepth);
    try {
        return {reader.run(), {}};
    } catch (const ReadFault &f) {
        return {std::nullopt, errorAt(text, f.fault, f.at)};
    }
}

WriteResult write(const Value &value, Style style) {
    QString out;
    try {
        writeValue(value, style, 0, out);
    } catch (const NumberFault &f) {
        return {{}, QStringLiteral("number out of range: %1").arg(f.lexeme)};
    }
    return {out, {}};
}

Formatted format(const QString &input, Style style) {
    const QString trimmed = input.trimmed();
    if (trimmed.isEmpty()) return {};
    const ReadResult r = read(trimmed);
    if (!r.value) return {{}, r.error.describe()};
    const WriteResult w = write(*r.value, style);
    if (!w.error.isEmpty()) return {{}, w.error};
    return {w.text, {}};
}

} // namespace JsonText
