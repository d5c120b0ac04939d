#include "domain/services/db/io/native_backup_format.h"

#include <QFile>
#include <QList>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <zlib.h>

#include "domain/services/db/io/db_io_files.h"
#include "domain/services/db/io/sql_dump_format.h"

namespace native_backup {

QString quoteSqlString(const QString &text, bool postgres) {
    // The MySQL rules are the explorer's dump's own.
    if (!postgres) return sql_dump::textLiteral(text, SqlDialect::mySql);
    const bool plain = !text.contains(u'\\') && !text.contains(QChar(0));
    QString body = text;
    body.replace(u'\'', QLatin1String("''"));
    if (plain) return u'\'' + body + u'\'';
    body.replace(u'\\', QLatin1String("\\\\"));
    body.replace(QChar(0), QLatin1String("\\0"));
    return QLatin1String("E'") + body + u'\'';
}

QString formatSqlDatetime(const QDateTime &time, int microseconds) {
    const QDateTime utc = time.toUTC();
    QString out = utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const int ms = utc.time().msec();
    if (microseconds != 0) return out + u'.' + QString::number(ms * 1000 + microseconds).rightJustified(6, u'0');
    if (ms != 0) return out + u'.' + QString::number(ms).rightJustified(3, u'0');
    return out;
}

QString formatBytes(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QLatin1String(" B");
    if (bytes >= 1048576) return QString::number(double(bytes) / 1048576.0, 'f', 2) + QLatin1String(" MB");
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QLatin1String(" KB");
}

QString quoteName(const QString &name, SqlDialect dialect) { return sql_dump::quoteName(name, dialect); }

QString inLiteral(const QString &name) { return QString(name).replace(u'\'', QLatin1String("''")); }

QString sqlValue(const QVariant &value, SqlDialect dialect) {
    const bool pg = dialect == SqlDialect::postgreSql;
    if (!value.isValid() || value.isNull()) return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::QDateTime: return u'\'' + formatSqlDatetime(value.toDateTime()) + u'\'';
    case QMetaType::Bool:
        return pg ? (value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                  : (value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return value.toString();
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        // No bare literal exists for these; PostgreSQL reads the quoted words, MySQL has no such values.
        if (std::isnan(d)) return pg ? QStringLiteral("'NaN'") : QStringLiteral("NULL");
        if (std::isinf(d)) return pg ? (d > 0 ? QStringLiteral("'Infinity'") : QStringLiteral("'-Infinity'")) : QStringLiteral("NULL");
        return QString::number(d, 'g', 17);
    }
    case QMetaType::QByteArray: {
        const QByteArray hex = value.toByteArray().toHex();
        if (pg) return QLatin1String("'\\x") + QString::fromLatin1(hex) + QLatin1String("'::bytea");
        // "0x" alone is no literal; an empty value is the empty binary string.
        return hex.isEmpty() ? QStringLiteral("X''") : QLatin1String("0x") + QString::fromLatin1(hex);
    }
    default: return quoteSqlString(value.toString(), pg);
    }
}

namespace {

bool holdsNul(const Row::TextCell &cell) {
    if (cell.ascii) return std::memchr(cell.ascii, 0, size_t(cell.size)) != nullptr;
    return std::find(cell.utf16, cell.utf16 + cell.size, u'\0') != cell.utf16 + cell.size;
}

} // namespace

void InsertLines::append(QByteArray &out, const Row &row) {
    const bool pg = m_dialect == SqlDialect::postgreSql;
    const int n = row.size();
    // The explorer's dump writes texts as quoteSqlString does, but for a NUL in a PostgreSQL
    // text (which that server never sends); every other kind of value is this format's own.
    m_at.resize(n);
    bool plain = true;
    for (int i = 0; i < n && plain; ++i) {
        const Row::TextCell cell = row.textCellAt(i);
        if (cell.ascii || cell.utf16) {
            m_at[i] = i;
            plain = !(pg && holdsNul(cell));
        } else {
            m_at[i] = -1;
            const QVariant v = row.valueAt(i);
            plain = !v.isValid() || v.isNull();
        }
    }
    if (plain) {
        if (m_forms.size() < n) m_forms.resize(n, sql_dump::ValueForm::text);
        sql_dump::appendInsertLine(out, m_head, row, m_at, pg ? SqlDialect::postgreSql : SqlDialect::mySql, m_forms);
        return;
    }
    out.append(m_head);
    for (int i = 0; i < n; ++i) {
        if (i) out.append(", ");
        out.append(sqlValue(row.valueAt(i), m_dialect).toUtf8());
    }
    out.append(");\n");
}

QString fileName(const QString &database, const QDateTime &local) {
    return db_io::safeFileComponent(database) + u'_' + local.toString(QStringLiteral("yyyy-MM-dd_HH-mm")) +
           QLatin1String(".sql");
}

QStringList headerLines(const HeaderInfo &i) {
    const QString port = QString::number(i.port);
    return {QStringLiteral("/*"),
            QStringLiteral(" Wrenfold Premium Dump SQL"),
            QString(),
            QStringLiteral(" Source Server         : ") + i.host + u' ' + port,
            QStringLiteral(" Source Server Type    : ") + i.engine,
            QStringLiteral(" Source Host           : ") + i.host + u':' + port,
            QStringLiteral(" Source Schema         : ") + i.database,
            QString(),
            QStringLiteral(" Target Server Type    : ") + i.engine,
            QStringLiteral(" File Encoding         : 65001"),
            QString(),
            QStringLiteral(" Date: ") + i.local.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
            QStringLiteral("*/"),
            QString()};
}

QStringList preambleLines(SqlDialect dialect, const QString &database, bool emitCreateDatabase) {
    const QString q = quoteName(database, dialect);
    QStringList out;
    if (dialect == SqlDialect::postgreSql) {
        out << QStringLiteral("SET statement_timeout = 0;") << QStringLiteral("SET client_encoding = 'UTF8';")
            << QStringLiteral("SET standard_conforming_strings = on;") << QStringLiteral("SET check_function_bodies = false;")
            << QStringLiteral("SET client_min_messages = warning;")
            << QStringLiteral("SET session_replication_role = 'replica';");
        if (emitCreateDatabase)
            out << QString() << QStringLiteral("-- Database/schema (uncomment baris CREATE DATABASE jika belum ada):")
                << QStringLiteral("-- CREATE DATABASE ") + q + QStringLiteral(" WITH ENCODING = 'UTF8';");
    } else {
        out << QStringLiteral("SET NAMES utf8mb4;") << QStringLiteral("SET FOREIGN_KEY_CHECKS = 0;");
        if (emitCreateDatabase)
            out << QString()
                << QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + q +
                       QStringLiteral(" /*!40100 DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci */;")
                << QStringLiteral("USE ") + q + u';';
    }
    out << QString();
    return out;
}

QStringList trailerLines(SqlDialect dialect) {
    return {QString(), dialect == SqlDialect::postgreSql ? QStringLiteral("SET session_replication_role = 'origin';")
                                                         : QStringLiteral("SET FOREIGN_KEY_CHECKS = 1;")};
}

QString hyphenLine(int count) { return QStringLiteral("-- ") + QString(count, u'-'); }
QString equalsLine() { return QStringLiteral("-- ") + QString(60, u'='); }
QString logRule() { return QString(30, QChar(0x2501)); }

QStringList recordsLines(const QString &table, qint64 rows) {
    return {hyphenLine(28), QStringLiteral("-- Records of ") + table,
            QStringLiteral("-- Wrenfold rows: ") + table + QStringLiteral(" = ") + QString::number(rows), hyphenLine(28)};
}

QString gzipFile(const QString &from, const QString &to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return in.errorString();
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return out.errorString();
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        out.remove();
        return QStringLiteral("zlib: deflateInit2");
    }
    QString error;
    QByteArray buffer(1 << 18, Qt::Uninitialized);
    bool done = false;
    while (!done && error.isEmpty()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            error = in.errorString();
            break;
        }
        const int flush = in.atEnd() ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
        z.avail_in = uInt(chunk.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer.data());
            z.avail_out = uInt(buffer.size());
            const int rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) {
                error = QStringLiteral("zlib: deflate");
                break;
            }
            const qint64 have = buffer.size() - qint64(z.avail_out);
            if (out.write(buffer.constData(), have) != have) {
                error = out.errorString();
                break;
            }
            if (rc == Z_STREAM_END) done = true;
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    if (error.isEmpty() && !out.flush()) error = out.errorString();
    out.close();
    if (!error.isEmpty()) out.remove();
    return error;
}

} // namespace native_backup
