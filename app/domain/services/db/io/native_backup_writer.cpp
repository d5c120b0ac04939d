#include "domain/services/db/io/native_backup_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <future>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/engine_dialect.h"
#include "domain/services/db/io/db_cli_commands.h"
#include "domain/services/db/io/native_backup_format.h"
#include "domain/services/db/io/sql_dump_format.h"

namespace native_backup {

namespace {

QString errorText(const std::exception &e) { return displayMessage(e); }

bool truthy(const QVariant &v) {
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    const QString t = v.toString().trimmed().toLower();
    return t == QLatin1String("t") || t == QLatin1String("true") || t == QLatin1String("1");
}

QString firstValue(const Rows &rows) { return rows.isEmpty() || rows.first().size() == 0 ? QString() : rows.first().valueAt(0).toString(); }

// The output file: text gathered in memory and written out at each flush.
class BackupFile {
public:
    explicit BackupFile(const QString &path) : m_file(path) {}
    void open() {
        if (!m_file.open(QIODevice::WriteOnly)) throw AppException(m_file.errorString());
    }
    void line(const QString &text) {
        m_buffer += text.toUtf8();
        m_buffer += '\n';
    }
    // The text not yet written, for lines appended as UTF-8.
    QByteArray &bytes() { return m_buffer; }
    void lines(const QStringList &texts) {
        for (const QString &t : texts) line(t);
    }
    void flush() {
        if (m_buffer.isEmpty()) return;
        if (m_file.write(m_buffer) != m_buffer.size()) throw AppException(m_file.errorString());
        m_buffer.resize(0);
    }
    void commit() {
        flush();
        if (!m_file.commit()) throw AppException(m_file.errorString());
    }

private:
    QSaveFile m_file;
    QByteArray m_buffer;
};

// How a table's rows are read. With key columns, each page after the first starts after the
// previous page's last key (an index range: the cost of a page stays flat, where an OFFSET
// reads every row before it again); the same order gives the same rows inside the snapshot.
// A key of a type whose text form might not compare as the column does pages by OFFSET.
struct Paging {
    QString order;       // " ORDER BY ...", empty: one statement reads every row
    QStringList keys;    // the key columns as the rows name them; empty: OFFSET pages
    QList<bool> numeric; // per key column: its values go bare into the condition
};

// Key column types whose text reads back as the same value and sorts in the column's order.
bool pagesByKey(const QString &type, bool postgres, bool *numeric) {
    static const QSet<QString> myNumbers = {"tinyint", "smallint", "mediumint", "int", "integer", "bigint", "decimal"};
    static const QSet<QString> myTexts = {"char", "varchar"};
    static const QSet<QString> pgNumbers = {"smallint", "integer", "bigint", "numeric"};
    static const QSet<QString> pgTexts = {"text", "character varying", "character", "uuid"};
    const QString t = type.trimmed().toLower();
    *numeric = (postgres ? pgNumbers : myNumbers).contains(t);
    return *numeric || (postgres ? pgTexts : myTexts).contains(t);
}

struct PgSequence {
    QString name;        // as the catalogue prints it (a regclass text)
    QString ownedColumn; // serial columns: the column that owns it
};

struct PgCollected {
    QStringList indexes;
    QStringList foreignKeys;
    QList<PgSequence> sequences;
    QStringList qualifiedOf; // the table of each sequence
};

class Writer {
public:
    Writer(BaseSession &session, const Request &request, const Hooks &hooks)
        : m_session(session), m_req(request), m_hooks(hooks), m_dialect(request.scope.dialect),
          m_pg(request.scope.dialect == SqlDialect::postgreSql) {
        m_query = hooks.query ? hooks.query : sessionQuery(session);
    }

    Outcome run();

private:
    void log(const QString &text, LogType type = LogType::info) {
        if (m_hooks.log) m_hooks.log(text, type);
    }
    void progress(double value) {
        if (m_hooks.progress) m_hooks.progress(value);
    }
    void checkCancel() {
        if (m_hooks.cancelled && m_hooks.cancelled()) throw AppException(AppStrings::of("dbbackup_cancelled"));
    }
    Rows query(const QString &sql) { return m_query(sql); }
    QString q(const QString &name) const { return quoteName(name, m_dialect); }

    void openSnapshot();
    void structureSection(const QString &schema, const QString &table, const QString &qualified);
    void pgTableDdl(const QString &schema, const QString &table, const QString &qualified);
    void rowSection(const QString &schema, const QString &table, const QString &qualified);
    Paging pagingOf(const QString &schema, const QString &table, const QString &qualified);
    QString afterKey(const Paging &paging, const Row &last) const;
    Rows pgPrimaryKey(const QString &schema, const QString &table);
    void views();
    void constraintsBlock();

    BaseSession &m_session;
    const Request &m_req;
    const Hooks &m_hooks;
    Query m_query;
    SqlDialect m_dialect;
    bool m_pg;
    bool m_snapshot = false;
    std::unique_ptr<BackupFile> m_file;
    QStringList m_problems;
    int m_complete = 0;
    PgCollected m_pgc;
    QSet<QString> m_alwaysIdentityTables;
};

void Writer::openSnapshot() {
    try {
        if (m_pg) {
            query(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
        } else {
            query(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
            query(QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT"));
        }
        m_snapshot = true;
        log(QStringLiteral("🔒 Snapshot konsisten aktif — data tidak berubah selama backup"));
    } catch (const std::exception &e) {
        log(QStringLiteral("⚠ Tidak bisa memulai snapshot transaction: ") + errorText(e) + QStringLiteral(" — lanjut tanpa snapshot"),
            LogType::warn);
    }
}

Rows Writer::pgPrimaryKey(const QString &schema, const QString &table) {
    return query(QStringLiteral("SELECT a.attname AS name, a.atttypid::regtype::text AS type FROM pg_constraint c JOIN pg_class "
                                "t ON t.oid = c.conrelid "
                                "JOIN pg_namespace n ON n.oid = t.relnamespace "
                                "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = ANY(c.conkey) "
                                "WHERE n.nspname = '") +
                 inLiteral(schema) + QStringLiteral("' AND t.relname = '") + inLiteral(table) +
                 QStringLiteral("' AND c.contype = 'p' ORDER BY array_position(c.conkey, a.attnum)"));
}

Paging Writer::pagingOf(const QString &schema, const QString &table, const QString &qualified) {
    Paging p;
    try {
        QStringList cols, types;
        if (m_pg) {
            for (const Row &r : pgPrimaryKey(schema, table)) {
                p.keys << r.valueAt(0).toString();
                types << r.text(QStringLiteral("type"));
            }
            if (p.keys.isEmpty()) {
                p.order = QStringLiteral(" ORDER BY ctid");
                return p;
            }
        } else {
            Rows keys = query(QStringLiteral("SHOW KEYS FROM ") + qualified + QStringLiteral(" WHERE Key_name = 'PRIMARY'"));
            std::stable_sort(keys.begin(), keys.end(), [](const Row &a, const Row &b) {
                return a.value(QStringLiteral("Seq_in_index")).toString().toInt() <
                       b.value(QStringLiteral("Seq_in_index")).toString().toInt();
            });
            for (const Row &r : keys) p.keys << r.value(QStringLiteral("Column_name")).toString();
            if (p.keys.isEmpty()) return p;
            QHash<QString, QString> typeOf;
            try {
                for (const Row &r : query(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE "
                                                         "TABLE_SCHEMA = '") +
                                          inLiteral(schema) + QStringLiteral("' AND TABLE_NAME = '") + inLiteral(table) + u'\''))
                    typeOf.insert(r.valueAt(0).toString().toLower(), r.valueAt(1).toString());
            } catch (const std::exception &) {
                // unknown types: OFFSET pages
            }
            for (const QString &k : std::as_const(p.keys)) types << typeOf.value(k.toLower());
        }
        for (const QString &k : std::as_const(p.keys)) cols << q(k);
        p.order = QStringLiteral(" ORDER BY ") + cols.join(QStringLiteral(", "));
        for (const QString &t : std::as_const(types)) {
            bool numeric = false;
            if (!pagesByKey(t, m_pg, &numeric)) {
                p.keys.clear();
                p.numeric.clear();
                break;
            }
            p.numeric << numeric;
        }
    } catch (const std::exception &) {
        return {};
    }
    return p;
}

// The condition of the page after `last`: " WHERE " the key after the last row's key; empty
// when the row lacks a key value (the rest is read by OFFSET).
QString Writer::afterKey(const Paging &paging, const Row &last) const {
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?\\z"));
    QStringList cols, values;
    for (qsizetype i = 0; i < paging.keys.size(); ++i) {
        const QVariant v = last.value(paging.keys[i]);
        if (!v.isValid() || v.isNull()) return {};
        const QString text = v.toString();
        cols << q(paging.keys[i]);
        values << (paging.numeric[i] && decimal.match(text).hasMatch() ? text : quoteSqlString(text, m_pg));
    }
    if (cols.size() == 1) return QStringLiteral(" WHERE ") + cols[0] + QStringLiteral(" > ") + values[0];
    if (m_pg)
        return QStringLiteral(" WHERE (") + cols.join(QStringLiteral(", ")) + QStringLiteral(") > (") +
               values.join(QStringLiteral(", ")) + u')';
    // MariaDB reads a row comparison without its index; one range per key prefix keeps it.
    QStringList ranges;
    for (qsizetype i = 0; i < cols.size(); ++i) {
        QString range;
        for (qsizetype j = 0; j < i; ++j) range += cols[j] + QStringLiteral(" = ") + values[j] + QStringLiteral(" AND ");
        ranges << u'(' + range + cols[i] + QStringLiteral(" > ") + values[i] + u')';
    }
    return QStringLiteral(" WHERE (") + ranges.join(QStringLiteral(" OR ")) + u')';
}

void Writer::pgTableDdl(const QString &schema, const QString &table, const QString &qualified) {
    m_file->lines({hyphenLine(56), QStringLiteral("-- Table structure for ") + qualified, hyphenLine(56)});
    const QString reg = u'\'' + inLiteral(qualified) + QStringLiteral("'::regclass");
    const Rows cols = query(
        QStringLiteral("SELECT a.attname AS column_name, format_type(a.atttypid, a.atttypmod) AS data_type, "
                       "NOT a.attnotnull AS is_nullable, pg_get_expr(d.adbin, d.adrelid) AS column_default, "
                       "a.attnum AS ordinal, a.attidentity::text AS identity, "
                       "pg_get_serial_sequence('") +
        inLiteral(qualified) +
        QStringLiteral("', a.attname) AS seq FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid "
                       "AND d.adnum = a.attnum WHERE a.attrelid = ") +
        reg + QStringLiteral(" AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"));
    const QString drop = QStringLiteral("DROP TABLE IF EXISTS ") + qualified + QStringLiteral(" CASCADE;");
    if (cols.isEmpty()) {
        const Rows info = query(QStringLiteral("SELECT column_name, data_type, character_maximum_length, numeric_precision, "
                                               "numeric_scale, is_nullable, column_default FROM information_schema.columns "
                                               "WHERE table_schema = '") +
                                inLiteral(schema) + QStringLiteral("' AND table_name = '") + inLiteral(table) +
                                QStringLiteral("' ORDER BY ordinal_position"));
        if (info.isEmpty()) {
            log(QStringLiteral("  ⚠ DDL: tabel ") + qualified + QStringLiteral(" tidak ditemukan columns"), LogType::warn);
            return;
        }
        QStringList lines;
        for (const Row &c : info) {
            QString type = c.textOr(QStringLiteral("data_type"), QStringLiteral("text"));
            const QString len = c.textOr(QStringLiteral("character_maximum_length"));
            const QString prec = c.textOr(QStringLiteral("numeric_precision"));
            const QString scale = c.textOr(QStringLiteral("numeric_scale"));
            if (!len.isEmpty()) type += u'(' + len + u')';
            else if (!prec.isEmpty() && !scale.isEmpty() && scale.toInt() > 0) type += u'(' + prec + u',' + scale + u')';
            QString line = QStringLiteral("  ") + q(c.text(QStringLiteral("column_name"))) + u' ' + type;
            if (c.text(QStringLiteral("is_nullable")) == QLatin1String("NO")) line += QStringLiteral(" NOT NULL");
            if (!c.isNull(QStringLiteral("column_default"))) line += QStringLiteral(" DEFAULT ") + c.text(QStringLiteral("column_default"));
            lines << line;
        }
        m_file->lines({drop, QStringLiteral("CREATE TABLE ") + qualified + QStringLiteral(" ("), lines.join(QStringLiteral(",\n")),
                       QStringLiteral(");"), QString()});
        return;
    }
    const QString where = QStringLiteral(" FROM pg_constraint c JOIN pg_class t ON t.oid = c.conrelid "
                                         "JOIN pg_namespace n ON n.oid = t.relnamespace ");
    const QString which = QStringLiteral("n.nspname = '") + inLiteral(schema) + QStringLiteral("' AND t.relname = '") +
                          inLiteral(table) + u'\'';
    const Rows pk = pgPrimaryKey(schema, table);
    const Rows uniques = query(QStringLiteral("SELECT c.conname AS name, array_to_json(array_agg(a.attname::text ORDER BY "
                                              "array_position(c.conkey, a.attnum)))::text AS cols") +
                               where + QStringLiteral("JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = ANY(c.conkey) WHERE ") +
                               which + QStringLiteral(" AND c.contype = 'u' GROUP BY c.conname, c.oid ORDER BY c.conname"));
    const Rows checks = query(QStringLiteral("SELECT c.conname AS name, pg_get_constraintdef(c.oid) AS def") + where +
                              QStringLiteral("WHERE ") + which + QStringLiteral(" AND c.contype = 'c' ORDER BY c.conname"));
    const Rows fks = query(QStringLiteral("SELECT c.conname AS name, pg_get_constraintdef(c.oid) AS def") + where +
                           QStringLiteral("WHERE ") + which + QStringLiteral(" AND c.contype = 'f' ORDER BY c.conname"));
    const Rows idx = query(QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = '") + inLiteral(schema) +
                           QStringLiteral("' AND tablename = '") + inLiteral(table) +
                           QStringLiteral("' AND indexname NOT IN (SELECT c.conname") + where + QStringLiteral("WHERE ") + which +
                           QStringLiteral(" AND c.contype IN ('p', 'u')) ORDER BY indexname"));

    static const QRegularExpression nextval(QStringLiteral("^nextval\\('((?:[^']|'')+)'::regclass\\)$"));
    QStringList lines;
    QStringList creates; // sequences the defaults use, made after the DROP (its CASCADE drops owned ones)
    for (const Row &c : cols) {
        const QString name = c.text(QStringLiteral("column_name"));
        QString line = QStringLiteral("  ") + q(name) + u' ' + c.textOr(QStringLiteral("data_type"), QStringLiteral("text"));
        if (!truthy(c.value(QStringLiteral("is_nullable")))) line += QStringLiteral(" NOT NULL");
        const QString def = c.textOr(QStringLiteral("column_default"));
        const QString identity = c.textOr(QStringLiteral("identity"));
        const QString owned = c.textOr(QStringLiteral("seq"));
        if (!def.isEmpty()) line += QStringLiteral(" DEFAULT ") + def;
        if (identity == QLatin1String("a")) {
            line += QStringLiteral(" GENERATED ALWAYS AS IDENTITY");
            m_alwaysIdentityTables.insert(qualified);
        } else if (identity == QLatin1String("d")) {
            line += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
        }
        lines << line;
        const auto m = nextval.match(def);
        if (identity.isEmpty() && m.hasMatch()) {
            const QString seq = m.captured(1).replace(QLatin1String("''"), QLatin1String("'"));
            creates << QStringLiteral("CREATE SEQUENCE IF NOT EXISTS ") + seq + u';';
            m_pgc.sequences.append(PgSequence{seq, owned.isEmpty() ? QString() : name});
            m_pgc.qualifiedOf << qualified;
        } else if (!identity.isEmpty() && !owned.isEmpty()) {
            m_pgc.sequences.append(PgSequence{owned, QString()});
            m_pgc.qualifiedOf << qualified;
        }
    }
    if (!pk.isEmpty()) {
        QStringList keys;
        for (const Row &r : pk) keys << q(r.valueAt(0).toString());
        lines << QStringLiteral("  PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + u')';
    }
    for (const Row &u : uniques) {
        QStringList names;
        for (const QJsonValue n : QJsonDocument::fromJson(u.text(QStringLiteral("cols")).toUtf8()).array()) names << q(n.toString());
        lines << QStringLiteral("  CONSTRAINT ") + q(u.text(QStringLiteral("name"))) + QStringLiteral(" UNIQUE (") +
                     names.join(QStringLiteral(", ")) + u')';
    }
    for (const Row &c : checks)
        lines << QStringLiteral("  CONSTRAINT ") + q(c.text(QStringLiteral("name"))) + u' ' + c.text(QStringLiteral("def"));
    m_file->line(drop);
    m_file->lines(creates);
    m_file->lines({QStringLiteral("CREATE TABLE ") + qualified + QStringLiteral(" ("), lines.join(QStringLiteral(",\n")),
                   QStringLiteral(");"), QString()});
    for (const Row &i : idx) m_pgc.indexes << i.text(QStringLiteral("indexdef"));
    for (const Row &f : fks)
        m_pgc.foreignKeys << QStringLiteral("ALTER TABLE ") + qualified + QStringLiteral(" ADD CONSTRAINT ") +
                                 q(f.text(QStringLiteral("name"))) + u' ' + f.text(QStringLiteral("def"));
}

void Writer::structureSection(const QString &schema, const QString &table, const QString &qualified) {
    try {
        if (m_pg) return pgTableDdl(schema, table, qualified);
        const Rows rows = query(QStringLiteral("SHOW CREATE TABLE ") + qualified);
        if (rows.isEmpty()) {
            m_problems << QStringLiteral("Struktur tabel `") + table +
                              QStringLiteral("` KOSONG (SHOW CREATE TABLE tidak mengembalikan apa pun)");
            log(QStringLiteral("  ⚠ DDL kosong (") + table + QStringLiteral(") — tabel mungkin tidak akan dibuat saat restore"),
                LogType::warn);
            return;
        }
        const Row &r = rows.first();
        const QString ddl = r.contains(QStringLiteral("Create Table")) ? r.text(QStringLiteral("Create Table"))
                                                                        : r.valueAt(r.size() - 1).toString();
        m_file->lines({hyphenLine(28), QStringLiteral("-- Table structure for ") + table, hyphenLine(28),
                       QStringLiteral("DROP TABLE IF EXISTS ") + q(table) + u';', ddl + u';', QString()});
    } catch (const std::exception &e) {
        m_problems << QStringLiteral("DDL GAGAL `") + table + QStringLiteral("`: ") + errorText(e);
        log(QStringLiteral("  ❌ DDL gagal (") + table + QStringLiteral("): ") + errorText(e), LogType::error);
    }
}

void Writer::rowSection(const QString &schema, const QString &table, const QString &qualified) {
    try {
        const qint64 count = firstValue(query(QStringLiteral("SELECT COUNT(*) as c FROM ") + qualified)).toLongLong();
        if (count < 1) {
            ++m_complete;
            return;
        }
        m_file->lines(recordsLines(table, count));
        m_file->line(QStringLiteral("BEGIN;"));
        const Paging paging = pagingOf(schema, table, qualified);
        const QString target = m_pg ? qualified : q(table);
        const QString overriding =
            m_alwaysIdentityTables.contains(qualified) ? QStringLiteral(" OVERRIDING SYSTEM VALUE") : QString();
        qint64 written = 0;
        auto writePage = [&](const Rows &page) {
            const QStringList names = page.first().columns();
            QStringList quoted;
            for (const QString &n : names) quoted << q(n);
            InsertLines lines((QStringLiteral("INSERT INTO ") + target + QStringLiteral(" (") +
                               quoted.join(QStringLiteral(", ")) + u')' + overriding + QStringLiteral(" VALUES ("))
                                  .toUtf8(),
                              m_dialect);
            for (const Row &row : page) {
                lines.append(m_file->bytes(), row);
                ++written;
            }
            m_file->flush();
        };
        if (paging.order.isEmpty()) {
            const Rows all = query(QStringLiteral("SELECT * FROM ") + qualified);
            if (!all.isEmpty()) writePage(all);
        } else {
            const QString limit = QStringLiteral(" LIMIT ") + QString::number(m_req.pageSize);
            bool keyed = !paging.keys.isEmpty();
            QString after; // the key condition of the next page
            // A page is written while the server reads the next one: the file is touched by
            // that one task only, and it is joined before the next page is handed over (its
            // future's destructor waits for it too, when a failure leaves the loop).
            std::future<void> writing;
            for (qint64 offset = 0;;) {
                checkCancel();
                QString sql = QStringLiteral("SELECT * FROM ") + qualified + after + paging.order + limit;
                if (!keyed) sql += QStringLiteral(" OFFSET ") + QString::number(offset);
                const Rows page = query(sql);
                if (writing.valid()) writing.get();
                if (page.isEmpty()) break;
                writing = std::async(std::launch::async, [&writePage, page] { writePage(page); });
                offset += m_req.pageSize;
                if (keyed) {
                    after = afterKey(paging, page.last());
                    keyed = !after.isEmpty();
                }
                if (count > m_req.pageSize && offset % 5000 == 0)
                    log(QStringLiteral("    ... exported ") + QString::number(std::min(offset, count)) + QStringLiteral(" / ") +
                        QString::number(count) + QStringLiteral(" rows"));
            }
        }
        m_file->lines({QStringLiteral("COMMIT;"), QString()});
        if (written != count) {
            const QString reason = m_snapshot ? QStringLiteral("kemungkinan bug pagination atau tipe data tak terurut")
                                              : QStringLiteral("data mungkin berubah saat backup (snapshot tidak aktif)");
            m_problems << QStringLiteral("Tabel `") + table + QStringLiteral("`: ditulis ") + QString::number(written) +
                              QStringLiteral(" dari ") + QString::number(count) + QStringLiteral(" baris — ") + reason;
            log(QStringLiteral("  ❌ `") + table + QStringLiteral("`: ") + QString::number(written) + QStringLiteral(" / ") +
                    QString::number(count) + QStringLiteral(" baris tertulis — TIDAK LENGKAP"),
                LogType::error);
        } else {
            ++m_complete;
        }
    } catch (const std::exception &e) {
        if (m_hooks.cancelled && m_hooks.cancelled()) throw;
        m_problems << QStringLiteral("DATA GAGAL `") + table + QStringLiteral("`: ") + errorText(e);
        log(QStringLiteral("  ❌ Data gagal (") + table + QStringLiteral("): ") + errorText(e), LogType::error);
    }
}

void Writer::views() {
    QStringList lines;
    int count = 0;
    const QString db = m_req.scope.database;
    if (m_pg) {
        const QString own = m_req.scope.schema.isEmpty()
                                ? QStringLiteral("schemaname IN (SELECT nspname FROM pg_namespace WHERE nspname NOT IN "
                                                 "('pg_catalog', 'information_schema', 'pg_toast') AND nspname NOT LIKE 'pg\\_%')")
                                : QStringLiteral("schemaname = '") + inLiteral(m_req.scope.schema) + u'\'';
        for (const Row &r : query(QStringLiteral("SELECT schemaname, viewname, definition FROM pg_views WHERE ") + own +
                                  QStringLiteral(" ORDER BY schemaname, viewname"))) {
            const QString qn = q(r.text(QStringLiteral("schemaname"))) + u'.' + q(r.text(QStringLiteral("viewname")));
            lines << QStringLiteral("DROP VIEW IF EXISTS ") + qn + QStringLiteral(" CASCADE;")
                  << QStringLiteral("CREATE VIEW ") + qn + QStringLiteral(" AS ") + r.text(QStringLiteral("definition")).trimmed()
                  << QString();
            ++count;
        }
    } else {
        for (const Row &r : query(QStringLiteral("SELECT TABLE_NAME, VIEW_DEFINITION FROM information_schema.views WHERE "
                                                 "TABLE_SCHEMA = '") +
                                  inLiteral(db) + QStringLiteral("' ORDER BY TABLE_NAME"))) {
            const QString qn = q(r.text(QStringLiteral("TABLE_NAME")));
            // The server names its own database inside the definition; without it the view
            // restores into a database of any name.
            const QString def = sql_dump::withoutDatabaseQualifier(r.text(QStringLiteral("VIEW_DEFINITION")), db);
            lines << QStringLiteral("DROP VIEW IF EXISTS ") + qn + u';'
                  << QStringLiteral("CREATE VIEW ") + qn + QStringLiteral(" AS ") + def + u';' << QString();
            ++count;
        }
    }
    if (count == 0) return;
    m_file->lines({QString(), equalsLine(), QStringLiteral("-- Views (") + QString::number(count) + u')', equalsLine()});
    m_file->lines(lines);
}

void Writer::constraintsBlock() {
    QStringList seqLines;
    for (qsizetype i = 0; i < m_pgc.sequences.size(); ++i) {
        const PgSequence &s = m_pgc.sequences[i];
        try {
            const Rows r = query(QStringLiteral("SELECT last_value::text AS v, is_called::text AS c FROM ") + s.name);
            if (!r.isEmpty())
                seqLines << QStringLiteral("SELECT pg_catalog.setval('") + inLiteral(s.name) + QStringLiteral("', ") +
                                r.first().text(QStringLiteral("v")) + QStringLiteral(", ") +
                                (truthy(r.first().value(QStringLiteral("c"))) ? QStringLiteral("true") : QStringLiteral("false")) +
                                QStringLiteral(");");
        } catch (const std::exception &e) {
            m_problems << AppStrings::of("dbbackup_sequence_failed").arg(s.name, errorText(e));
            log(QStringLiteral("  ❌ ") + AppStrings::of("dbbackup_sequence_failed").arg(s.name, errorText(e)), LogType::error);
        }
        if (!s.ownedColumn.isEmpty())
            seqLines << QStringLiteral("ALTER SEQUENCE ") + s.name + QStringLiteral(" OWNED BY ") + m_pgc.qualifiedOf[i] + u'.' +
                            q(s.ownedColumn) + u';';
    }
    if (m_pgc.indexes.isEmpty() && m_pgc.foreignKeys.isEmpty() && seqLines.isEmpty()) return;
    m_file->lines({QString(), equalsLine(), QStringLiteral("-- Constraints & Indexes (di-apply setelah load data)"), equalsLine()});
    for (const QString &i : std::as_const(m_pgc.indexes)) m_file->line(i + u';');
    for (const QString &f : std::as_const(m_pgc.foreignKeys)) m_file->line(f + u';');
    m_file->lines(seqLines);
    m_file->line(QString());
}

Outcome Writer::run() {
    Outcome out;
    const Scope &scope = m_req.scope;
    const QString name = fileName(scope.database, m_req.local);
    const QString sqlPath = QDir(m_req.outputDir).filePath(name);
    progress(0.05);
    const QString rule = logRule();
    log(rule);
    log(QStringLiteral("🚀 Enterprise Native Backup (Streaming & Chunking)"));
    log(QStringLiteral("Engine : ") + m_req.engine);
    log(QStringLiteral("Host   : ") + m_req.host + u':' + QString::number(m_req.port));
    log(QStringLiteral("DB     : ") + scope.database);
    log(QStringLiteral("Output : ") + m_req.outputDir + u'/' + name);
    log(rule);
    try {
        log(QStringLiteral("🔌 Menghubungkan ke database..."));
        async::take(m_session.connect(scope.connectAs));
        progress(0.1);
        // The session's own dialect decides from here on.
        m_dialect = m_session.dialect();
        m_pg = m_dialect == SqlDialect::postgreSql;
        openSnapshot();
        if (!QDir().mkpath(m_req.outputDir)) throw AppException(AppStrings::of("dbbackup_folder_failed").arg(m_req.outputDir));
        m_file = std::make_unique<BackupFile>(sqlPath);
        m_file->open();
        const QStringList all = listTables(m_session, m_query, scope);
        QStringList tables = all;
        if (!m_req.selectedTables.isEmpty()) {
            tables.clear();
            for (const QString &t : all)
                if (m_req.selectedTables.contains(t)) tables << t;
            log(QStringLiteral("🎯 Filter tabel aktif: ") + QString::number(tables.size()) + QStringLiteral(" dari ") +
                QString::number(all.size()) + QStringLiteral(" tabel"));
        }
        log(QStringLiteral("📋 Ditemukan ") + QString::number(tables.size()) + QStringLiteral(" tabel"));
        m_file->lines(headerLines({m_req.host, m_req.port, m_req.engine, scope.database, m_req.local}));
        m_file->lines(preambleLines(m_dialect, scope.database, m_req.emitCreateDatabase));
        const int n = int(tables.size());
        for (int i = 0; i < n; ++i) {
            checkCancel();
            const QString &listed = tables[i];
            log(QStringLiteral("  → ") + listed + QStringLiteral(" (") + QString::number(i + 1) + u'/' + QString::number(n) + u')');
            progress(0.1 + 0.7 * double(i + 1) / double(n));
            QString schema = m_pg ? (scope.schema.isEmpty() ? scope.database : scope.schema) : scope.database;
            QString table = listed;
            const qsizetype dot = listed.indexOf(u'.', 1);
            if (m_pg && scope.schema.isEmpty() && dot > 0) {
                schema = listed.left(dot);
                table = listed.mid(dot + 1);
            }
            const QString qualified = q(schema) + u'.' + q(table);
            if (m_req.includeStructure) structureSection(schema, table, qualified);
            if (m_req.includeData) rowSection(schema, table, qualified);
            m_file->flush();
        }
        if (m_req.includeViews) {
            try {
                views();
            } catch (const std::exception &e) {
                m_problems << QStringLiteral("Views GAGAL: ") + errorText(e);
                log(QStringLiteral("  ❌ Views gagal: ") + errorText(e), LogType::error);
            }
        }
        if (m_snapshot) {
            try {
                query(QStringLiteral("COMMIT"));
                m_snapshot = false;
            } catch (const std::exception &e) {
                log(QStringLiteral("⚠ Commit snapshot gagal: ") + errorText(e), LogType::warn);
            }
        }
        if (m_pg) constraintsBlock();
        m_file->lines(trailerLines(m_dialect));
        m_file->commit();
        m_file.reset();
        QString result = sqlPath;
        if (m_req.compress) {
            log(QStringLiteral("🗜 Mengompres (gzip)..."));
            const QString gz = sqlPath + QStringLiteral(".gz");
            const QString why = gzipFile(sqlPath, gz);
            if (why.isEmpty()) {
                QFile::remove(sqlPath);
                result = gz;
            } else {
                log(QStringLiteral("⚠ Gagal kompres — memakai file .sql: ") + why, LogType::warn);
            }
        }
        progress(0.9);
        log(QStringLiteral("💾 File: ") + result + QStringLiteral(" (") + formatBytes(QFileInfo(result).size()) + u')');
        out.path = result;
        out.tables = n;
        if (m_problems.isEmpty()) {
            log(QStringLiteral("✅ Selesai! ") + QString::number(n) + QStringLiteral(" tabel di-export, semua terverifikasi lengkap"),
                LogType::success);
        } else {
            log(rule, LogType::warn);
            log(QStringLiteral("⚠️ BACKUP TIDAK LENGKAP — ") + QString::number(m_complete) + u'/' + QString::number(n) +
                    QStringLiteral(" tabel OK, ") + QString::number(m_problems.size()) + QStringLiteral(" masalah:"),
                LogType::error);
            for (const QString &p : std::as_const(m_problems)) log(QStringLiteral("   • ") + p, LogType::error);
            log(QStringLiteral("❗ JANGAN jadikan file ini satu-satunya cadangan. Cek error di atas & ulangi."), LogType::error);
            log(rule, LogType::warn);
        }
    } catch (const std::exception &e) {
        out.failed = true;
        log(QStringLiteral("❌ Error: ") + errorText(e), LogType::error);
    }
    // An uncommitted file is discarded with its temporary name.
    m_file.reset();
    if (m_snapshot) {
        try {
            query(QStringLiteral("ROLLBACK"));
        } catch (const std::exception &) {
        }
    }
    try {
        async::take(m_session.dispose());
    } catch (const std::exception &) {
    }
    progress(0);
    out.complete = m_complete;
    out.problems = m_problems;
    return out;
}

} // namespace

Scope scopeFor(const ConnectionProfile &profile, const QString &chosen) {
    Scope s;
    s.dialect = dialectForEngine(profile.engine);
    s.database = chosen;
    s.connectAs = profile;
    if (s.dialect == SqlDialect::postgreSql) {
        const db_cli::PgScope pg = db_cli::pgScope(db_cli::targetOf(profile), chosen);
        s.schema = pg.schema;
        if (pg.schema.isEmpty()) s.connectAs = profile.copyWith({.dbName = pg.database});
    } else if (!chosen.isEmpty()) {
        s.connectAs = profile.copyWith({.dbName = chosen});
    }
    return s;
}

Query sessionQuery(BaseSession &session) {
    return [&session](const QString &sql) { return async::take(session.queryData(sql)); };
}

QStringList listTables(BaseSession &session, const Query &query, const Scope &scope) {
    QStringList out;
    if (session.dialect() == SqlDialect::postgreSql) {
        const bool one = !scope.schema.isEmpty();
        const QString where =
            one ? QStringLiteral("n.nspname = '") + inLiteral(scope.schema) + u'\''
                : QStringLiteral("n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast') AND n.nspname NOT LIKE 'pg\\_%'");
        const QString name = one ? QStringLiteral("c.relname") : QStringLiteral("n.nspname || '.' || c.relname");
        for (const Row &r : query(QStringLiteral("SELECT ") + name +
                                  QStringLiteral(" AS name FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                 "WHERE c.relkind IN ('r', 'p') AND NOT c.relispartition AND ") +
                                  where + QStringLiteral(" ORDER BY n.nspname, c.relname")))
            out << r.valueAt(0).toString();
        return out;
    }
    QSet<QString> views;
    for (const Row &v : async::take(session.getViews(scope.database))) views.insert(v.text(catalog::ViewRow::name));
    for (const Row &t : async::take(session.getTables(scope.database))) {
        const QString name = t.text(catalog::TableRow::name);
        if (!views.contains(name)) out << name;
    }
    return out;
}

Outcome run(BaseSession &session, const Request &request, const Hooks &hooks) { return Writer(session, request, hooks).run(); }

} // namespace native_backup
