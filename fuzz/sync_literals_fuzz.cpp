// The literals of the compare scripts: the bytes as a server's CREATE TABLE text, as a
// DESCRIBE default and as a value of each kind in each form. Every value literal must read back
// as the same value by the engine's literal rule.
#include <QDateTime>
#include <QVariant>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "domain/services/db/compare/database_diff_service.h"
#include "fuzz_input.h"

namespace {

// A quoted text literal as the engine reads it; none when the literal is not one.
std::optional<QString> readText(const QString &lit, bool backslashEscapes) {
    if (lit.size() < 2 || !lit.startsWith(QLatin1Char('\'')) || !lit.endsWith(QLatin1Char('\''))) return std::nullopt;
    QString out;
    for (qsizetype i = 1; i < lit.size() - 1; ++i) {
        const QChar c = lit[i];
        if (c == QLatin1Char('\'')) {
            if (i + 1 >= lit.size() - 1 || lit[i + 1] != QLatin1Char('\'')) return std::nullopt;
            ++i;
        } else if (backslashEscapes && c == QLatin1Char('\\')) {
            if (i + 1 >= lit.size() - 1 || lit[i + 1] != QLatin1Char('\\')) return std::nullopt;
            ++i;
        }
        out += c;
    }
    return out;
}

QByteArray readBytes(const QString &lit, SqlDialect form) {
    QString hex;
    if (form == SqlDialect::postgreSql) {
        fuzz::require(lit.startsWith(QLatin1String("'\\x")) && lit.endsWith(QLatin1Char('\'')));
        hex = lit.mid(3, lit.size() - 4);
    } else if (lit.startsWith(QLatin1String("0x"))) {
        hex = lit.mid(2);
    } else {
        fuzz::require(lit.startsWith(QLatin1String("X'")) && lit.endsWith(QLatin1Char('\'')));
        hex = lit.mid(2, lit.size() - 3);
    }
    return QByteArray::fromHex(hex.toLatin1());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    const QByteArray bytes = fuzz::bytesOf(data, size);

    const QString create = DatabaseDiffService::_transformMysqlCreate(text, QStringLiteral("d`b"), QStringLiteral("t"));
    fuzz::require(create.endsWith(QLatin1Char(';')));
    fuzz::require(!create.contains(QLatin1String("FOREIGN KEY")) || !create.toUpper().contains(QLatin1String("CONSTRAINT")) ||
                  create.count(QLatin1Char('\n')) <= text.count(QLatin1Char('\n')));

    const QString clause = DatabaseDiffService::_mysqlDefaultClause(Row{{QStringLiteral("Default"), text}});
    // Expressions (NULL, CURRENT_TIMESTAMP, calls, numbers) pass unchanged; anything else is a
    // literal that reads back as the text.
    if (!text.isEmpty() && clause != QLatin1String(" DEFAULT ") + text) fuzz::require(readText(clause.mid(9), true) == text);
    fuzz::require(text.isEmpty() == clause.isEmpty());

    for (SqlDialect form : {SqlDialect::mySql, SqlDialect::postgreSql, SqlDialect::sqlite}) {
        const bool backslashes = form == SqlDialect::mySql;
        fuzz::require(readText(DatabaseDiffService::_escVal(text, form), backslashes) == text);
        fuzz::require(readBytes(DatabaseDiffService::_escVal(bytes, form), form) == bytes);
        qint64 n = 0;
        memcpy(&n, bytes.constData(), std::min<size_t>(sizeof n, size));
        fuzz::require(DatabaseDiffService::_escVal(QVariant::fromValue(n), form).toLongLong() == n);
        double d = 0;
        memcpy(&d, bytes.constData(), std::min<size_t>(sizeof d, size));
        // strtod, not QString::toDouble, which gives 0 for a subnormal number.
        if (std::isfinite(d)) fuzz::require(std::strtod(DatabaseDiffService::_escVal(d, form).toLatin1().constData(), nullptr) == d);
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(n % 253402300799000LL, Qt::UTC);
        const QString lit = DatabaseDiffService::_escVal(when, form);
        const auto back = readText(lit, backslashes);
        fuzz::require(back.has_value());
        if (when.date().year() >= 1000 && when.date().year() <= 9999) {
            fuzz::require(back->endsWith(QLatin1Char('Z')));
            QDateTime read = QDateTime::fromString(back->chopped(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
            read.setTimeSpec(Qt::UTC);
            fuzz::require(read == when);
        }
    }
    return 0;
}
