#include "domain/services/db/io/sql_dump_format.h"

#include <QMetaType>
#include <QVarLengthArray>
#include <cmath>
#include <cstring>

#include "core/utils/utf8.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/engine_dialect.h"
#include "domain/services/db/io/table_io_format.h"

namespace sql_dump {

namespace {

bool isMySqlEngine(const QString &engine) { return dialectForEngine(engine) == SqlDialect::mySql; }

// A dump has no dialect for sessions that take no SQL; it writes the generic one for them.
SqlDialect dumpDialect(SqlDialect dialect) { return dialect == SqlDialect::noSql ? SqlDialect::generic : dialect; }

QString hex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

QString numberText(const QVariant &value) {
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d)) return QString();
        return QString::number(d, 'g', 17);
    }
    return value.toString();
}

bool isNumberType(int type) {
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

bool isDecimalText(const QString &t) {
    if (t.isEmpty()) return false;
    qsizetype i = t.startsWith(u'-') ? 1 : 0;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (!t[i].isDigit() || t[i].unicode() > 0x7F) return false;
    return true;
}

} // namespace

SqlDialect dialectOf(const BaseSession &session) { return dumpDialect(session.dialect()); }

SqlDialect dialectFor(const QString &engine) { return dumpDialect(dialectForEngine(engine)); }

QString quoteName(const QString &name, SqlDialect dialect) { return BaseSession::quoteIdentifier(name, dialect); }

QString textLiteral(const QString &text, SqlDialect dialect) {
    QString out;
    out.reserve(text.size() + 8);
    if (dialect == SqlDialect::mySql) {
        out += u'\'';
        for (const QChar c : text) {
            switch (c.unicode()) {
            case u'\\': out += QLatin1String("\\\\"); break;
            case u'\'': out += QLatin1String("\\'"); break;
            case u'\r': out += QLatin1String("\\r"); break;
            case u'\n': out += QLatin1String("\\n"); break;
            case 0: out += QLatin1String("\\0"); break;
            case 0x1A: out += QLatin1String("\\Z"); break;
            default: out += c;
            }
        }
        out += u'\'';
        return out;
    }
    // An E'' string reads the same whatever standard_conforming_strings says.
    const bool escape = dialect == SqlDialect::postgreSql && text.contains(u'\\');
    if (escape) out += u'E';
    out += u'\'';
    for (const QChar c : text) {
        if (c == u'\'')
            out += u'\'';
        else if (escape && c == u'\\')
            out += u'\\';
        out += c;
    }
    out += u'\'';
    return out;
}

QString literal(const QVariant &value, SqlDialect dialect, ValueForm form) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("NULL");
    const int type = value.typeId();
    if (form == ValueForm::literal && type == QMetaType::QString) return value.toString();
    if (type == QMetaType::Bool) {
        const bool b = value.toBool();
        if (dialect == SqlDialect::postgreSql) return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return b ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (isNumberType(type)) {
        const QString n = numberText(value);
        return n.isEmpty() ? textLiteral(value.toString(), dialect) : n;
    }
    if (type == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        if (dialect == SqlDialect::postgreSql) return QStringLiteral("'\\x") + hex(bytes) + QStringLiteral("'::bytea");
        return QStringLiteral("X'") + hex(bytes) + u'\'';
    }
    if (type == QMetaType::QVariantList || type == QMetaType::QVariantMap) {
        return textLiteral(QString::fromStdString(table_io::toJson(value).dump()), dialect);
    }
    const QString text = value.toString();
    if (form == ValueForm::number && isDecimalText(text)) return text;
    return textLiteral(text, dialect);
}

namespace {

// Characters a text literal cannot carry as they are, per dialect.
struct Specials {
    bool mysql[128] = {};
    bool other[128] = {};
    constexpr Specials() {
        for (char c : {'\\', '\'', '\r', '\n', '\0', '\x1A'}) mysql[int(c)] = true;
        other[int('\'')] = true;
        other[int('\\')] = true;
    }
};
constexpr Specials kSpecials;

// Room for `more` bytes at the end of out; answers where they go. The caller writes them and
// sets the size with done().
char *room(QByteArray &out, qsizetype more) {
    const qsizetype size = out.size();
    // Room at the end only: a buffer may also have some before its first byte.
    if (out.data_ptr().needsDetach() || out.data_ptr().freeSpaceAtEnd() < more) out.reserve(qMax(size + more, 2 * size));
    return out.data() + size;
}
void done(QByteArray &out, const char *end) { out.resize(end - out.constData()); }

// An escape of one special ASCII character (the dialect's set), written at d.
char *escape(char *d, char c, bool mysql, bool escapeBackslash) {
    if (mysql) {
        *d++ = '\\';
        switch (c) {
        case '\\': *d++ = '\\'; break;
        case '\'': *d++ = '\''; break;
        case '\r': *d++ = 'r'; break;
        case '\n': *d++ = 'n'; break;
        case '\0': *d++ = '0'; break;
        default: *d++ = 'Z'; break;
        }
    } else if (c == '\'') {
        *d++ = '\'';
        *d++ = '\'';
    } else {
        *d++ = '\\';
        if (escapeBackslash) *d++ = '\\';
    }
    return d;
}

// textLiteral's text of ASCII characters as bytes, written at d (2n + 3 bytes at most).
char *writeAsciiLiteral(char *d, const char *s, qsizetype n, SqlDialect dialect) {
    const bool mysql = dialect == SqlDialect::mySql;
    const bool *special = mysql ? kSpecials.mysql : kSpecials.other;
    const bool escapeBackslash = dialect == SqlDialect::postgreSql && std::memchr(s, '\\', size_t(n));
    if (escapeBackslash) *d++ = 'E';
    *d++ = '\'';
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = s[i];
        if (!special[uchar(c)]) continue;
        std::memcpy(d, s + run, size_t(i - run));
        d += i - run;
        run = i + 1;
        d = escape(d, c, mysql, escapeBackslash);
    }
    std::memcpy(d, s + run, size_t(n - run));
    d += n - run;
    *d++ = '\'';
    return d;
}

// textLiteral(text).toUtf8() of UTF-16 text, written at d in one pass (3n + 3 bytes at most; a
// lone surrogate as "?", as toUtf8 writes it).
char *writeUtf16Literal(char *d, const char16_t *s, qsizetype n, SqlDialect dialect) {
    const bool mysql = dialect == SqlDialect::mySql;
    const bool *special = mysql ? kSpecials.mysql : kSpecials.other;
    bool escapeBackslash = false;
    if (dialect == SqlDialect::postgreSql)
        for (qsizetype i = 0; i < n && !escapeBackslash; ++i) escapeBackslash = s[i] == u'\\';
    if (escapeBackslash) *d++ = 'E';
    *d++ = '\'';
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] >= 0x80 || !special[s[i]]) continue;
        // A run between two specials holds whole characters: a surrogate pair has no ASCII inside.
        d = reinterpret_cast<char *>(utf8::encodeInto(reinterpret_cast<uchar *>(d), QStringView(s + run, i - run)));
        d = escape(d, char(s[i]), mysql, escapeBackslash);
        run = i + 1;
    }
    d = reinterpret_cast<char *>(utf8::encodeInto(reinterpret_cast<uchar *>(d), QStringView(s + run, n - run)));
    *d++ = '\'';
    return d;
}

bool isDecimalAscii(const char *s, qsizetype n) {
    qsizetype i = n > 0 && s[0] == '-' ? 1 : 0;
    if (i == n) return false;
    for (; i < n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// A cell's literal written at d when the cell's bytes tell it (a text, or NULL); null when the
// value needs literal() (bytes, numbers, lists). `most` is the room it may take.
struct CellWriter {
    Row::TextCell cell;
    ValueForm form;
    bool null = false;
    bool plain() const { return null || cell.ascii || (cell.utf16 && form == ValueForm::text); }
    qsizetype most() const { return null ? 4 : cell.ascii ? 2 * cell.size + 3 : 3 * cell.size + 3; }
    char *write(char *d, SqlDialect dialect) const {
        if (null) {
            std::memcpy(d, "NULL", 4);
            return d + 4;
        }
        if (cell.ascii) {
            if (form == ValueForm::literal || (form == ValueForm::number && isDecimalAscii(cell.ascii, cell.size))) {
                std::memcpy(d, cell.ascii, size_t(cell.size));
                return d + cell.size;
            }
            return writeAsciiLiteral(d, cell.ascii, cell.size, dialect);
        }
        return writeUtf16Literal(d, cell.utf16, cell.size, dialect);
    }
};

} // namespace

void appendLiteral(QByteArray &out, const Row &row, int index, SqlDialect dialect, ValueForm form) {
    const CellWriter w{row.textCellAt(index), form};
    if (!w.plain()) {
        out += literal(row.valueAt(index), dialect, form).toUtf8();
        return;
    }
    done(out, w.write(room(out, w.most()), dialect));
}

void appendInsertLine(QByteArray &out, QByteArrayView head, const Row &row, const QList<int> &at, SqlDialect dialect,
                      const QList<ValueForm> &forms) {
    // One reservation for the line, when every value is written from its bytes.
    QVarLengthArray<CellWriter, 32> cells;
    qsizetype most = head.size() + 3;
    bool plain = true;
    for (qsizetype c = 0; c < at.size(); ++c) {
        CellWriter w{at[c] < 0 ? Row::TextCell() : row.textCellAt(at[c]), forms[c], at[c] < 0};
        plain = plain && w.plain();
        most += w.most() + 2;
        cells.append(w);
    }
    if (plain) {
        char *d = room(out, most);
        std::memcpy(d, head.data(), size_t(head.size()));
        d += head.size();
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (c) *d++ = ',', *d++ = ' ';
            d = cells[c].write(d, dialect);
        }
        std::memcpy(d, ");\n", 3);
        done(out, d + 3);
        return;
    }
    out.append(head);
    for (qsizetype c = 0; c < at.size(); ++c) {
        if (c) out.append(", ");
        if (at[c] < 0)
            out.append("NULL");
        else
            appendLiteral(out, row, at[c], dialect, forms[c]);
    }
    out.append(");\n");
}

QString insertLine(const QString &quotedTable, const QStringList &quotedColumns, const QStringList &literals) {
    QString line;
    qsizetype size = 32 + quotedTable.size();
    for (const QString &c : quotedColumns) size += c.size() + 2;
    for (const QString &v : literals) size += v.size() + 2;
    line.reserve(size);
    line += QLatin1String("INSERT INTO ");
    line += quotedTable;
    line += QLatin1String(" (");
    line += quotedColumns.join(QLatin1String(", "));
    line += QLatin1String(") VALUES (");
    line += literals.join(QLatin1String(", "));
    line += QLatin1String(");");
    return line;
}

QString dataMarker(const QString &table, qint64 rows) {
    return QStringLiteral("-- Data: ") + table + QStringLiteral(" (") + QString::number(rows) + QStringLiteral(" rows)");
}

QString generatedStamp(const QDateTime &local, int microseconds) {
    QString out = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (microseconds > 0) out += QStringLiteral("%1").arg(microseconds % 1000, 3, 10, QLatin1Char('0'));
    return out;
}

QString header(const QString &database, const QString &engine, const QString &host, int port, const QDateTime &generated,
               int microseconds) {
    QString out;
    out += QLatin1String("-- Wrenfold Native SQL Dump\n");
    out += QLatin1String("-- Database: ") + database + u'\n';
    out += QLatin1String("-- Engine  : ") + engine + u'\n';
    out += QLatin1String("-- Host    : ") + host + u':' + QString::number(port) + u'\n';
    out += QLatin1String("-- Generated: ") + generatedStamp(generated, microseconds) + u'\n';
    out += u'\n';
    if (isMySqlEngine(engine)) out += QLatin1String("SET NAMES utf8mb4;\nSET FOREIGN_KEY_CHECKS=0;\n\n");
    return out;
}

QString footer(const QString &engine) {
    return isMySqlEngine(engine) ? QStringLiteral("SET FOREIGN_KEY_CHECKS=1;\n") : QString();
}

QString withoutDatabaseQualifier(const QString &ddl, const QString &database) {
    const QString qualifier = quoteName(database, SqlDialect::mySql) + u'.';
    QString out;
    out.reserve(ddl.size());
    const qsizetype n = ddl.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = ddl[i];
        if (c == u'`') {
            if (QStringView(ddl).mid(i).startsWith(qualifier)) {
                i += qualifier.size();
                continue;
            }
            // A quoted name as a whole ("``" stands for one backtick).
            qsizetype j = i + 1;
            while (j < n && !(ddl[j] == u'`' && (j + 1 >= n || ddl[j + 1] != u'`'))) j += ddl[j] == u'`' ? 2 : 1;
            out += QStringView(ddl).mid(i, qMin(j + 1, n) - i);
            i = j + 1;
        } else if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n && ddl[j] != c) j += ddl[j] == u'\\' ? 2 : 1;
            out += QStringView(ddl).mid(i, qMin(j + 1, n) - i);
            i = j + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace sql_dump
