// A value read from another database, written as a literal for each target dialect of the
// table transfer: read back by that target's literal rule it must give the same value, so no
// value can end its literal early. The first byte picks a plain text or a date-time text.
#include <optional>

#include "domain/services/db/transfer/transfer_sql.h"
#include "fuzz_input.h"

namespace {

// The one literal at the whole of `sql` under the target's rule, or none when the text is not
// exactly one literal.
std::optional<QString> readLiteral(const QString &sql, const transfer_sql::LiteralRules &rules) {
    qsizetype i = 0;
    bool escapes = !rules.pg && !rules.noBackslashEscapes;
    if (rules.pg && sql.startsWith(QLatin1String("E'"))) {
        escapes = true;
        i = 1;
    }
    if (!rules.pg && rules.noBackslashEscapes && sql.startsWith(QLatin1String("_utf8mb4 X'")) && sql.endsWith(QLatin1Char('\''))) {
        const QByteArray hex = sql.mid(11, sql.size() - 12).toLatin1();
        return QString::fromUtf8(QByteArray::fromHex(hex));
    }
    if (i >= sql.size() || sql[i] != QLatin1Char('\'')) return std::nullopt;
    QString out;
    for (++i; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'')) {
            if (i + 1 < sql.size() && sql[i + 1] == QLatin1Char('\'')) {
                out += c;
                ++i;
                continue;
            }
            return i + 1 == sql.size() ? std::optional<QString>(out) : std::nullopt; // the literal ended early
        }
        if (escapes && c == QLatin1Char('\\')) {
            if (i + 1 >= sql.size()) return std::nullopt;
            const QChar n = sql[++i];
            if (n == QLatin1Char('0') && !rules.pg) out += QChar(QChar::Null);
            else if (n == QLatin1Char('\\') || n == QLatin1Char('\'')) out += n;
            else return std::nullopt; // the writer makes no other escape
            continue;
        }
        out += c;
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    QString text = fuzz::textOrUtf16Of(selector, data, size);
    if (selector & 1) text.prepend(QStringLiteral("2024-05-01T10:20:30"));
    for (const transfer_sql::LiteralRules rules :
         {transfer_sql::LiteralRules{true, false}, transfer_sql::LiteralRules{false, false}, transfer_sql::LiteralRules{false, true}}) {
        const QString sql = transfer_sql::sqlValue(text, rules);
        const std::optional<QString> back = readLiteral(sql, rules);
        fuzz::require(back.has_value());
        QString expected = transfer_sql::normalizeDt(text, rules.pg).value_or(text);
        if (rules.pg) expected.remove(QChar(QChar::Null)); // PostgreSQL texts hold no NUL
        // A MySQL text with a NUL travels as UTF-8 bytes, as the whole statement does.
        if (rules.noBackslashEscapes && text.contains(QChar(QChar::Null))) expected = QString::fromUtf8(expected.toUtf8());
        fuzz::require(*back == expected);
    }
    return 0;
}
