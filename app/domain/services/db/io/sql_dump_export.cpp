#include "domain/services/db/io/sql_dump_export.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <functional>
#include <numeric>
#include <memory>

#include "core/utils/async.h"
#include "domain/models/engine_names.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/io/db_io_files.h"
#include "domain/services/db/io/sql_dump_format.h"
#include "domain/services/db/io/table_io_reader.h"
#include "platform/durable_file.h"

namespace sql_dump {

namespace {

// The dump file, written in large pieces under a temporary name until commit. The buffer keeps
// its memory between pieces, and the disk gets the file as it grows rather than all at the end.
class DumpFile {
public:
    explicit DumpFile(const QString &path) : m_file(path) { m_buffer.reserve(kPiece + (64 << 10)); }
    bool open() { return m_file.open(QIODevice::WriteOnly); }
    QString errorString() const { return m_file.errorString(); }
    void add(const QString &text) {
        m_buffer += text.toUtf8();
        spill();
    }
    // The buffer itself, for writers that append UTF-8 directly; call spill() after.
    QByteArray &bytes() { return m_buffer; }
    void spill() {
        if (m_buffer.size() >= kPiece) flush();
    }
    void line(const QString &text) {
        add(text);
        m_buffer += '\n';
    }
    void flush() {
        if (m_buffer.isEmpty()) return;
        if (m_asideOpen) return writeAside();
        if (m_file.write(m_buffer) != m_buffer.size())
            throw AppException(QStringLiteral("Gagal menulis file: ") + m_file.errorString());
        m_unsynced += m_buffer.size();
        m_buffer.resize(0);
        if (m_unsynced >= kWriteback && m_file.flush()) {
            DurableFile::startWriteback(m_file);
            m_unsynced = 0;
        }
    }
    void commit() {
        flush();
        if (!m_file.commit()) throw AppException(QStringLiteral("Gagal menyimpan file: ") + m_file.errorString());
    }

    // Bytes that cannot go in yet (a table's rows read while the server still counts them, the
    // count going first) wait, past the buffer's size in a temporary file rather than in memory,
    // until endAside puts the line they wait for, then them, into the file.
    void beginAside() {
        flush();
        m_asideOpen = true;
    }
    bool aside() const { return m_asideOpen; }
    void endAside(const QString &first) {
        m_asideOpen = false;
        if (!m_aside) {
            const QByteArray rows = std::move(m_buffer);
            m_buffer = QByteArray();
            m_buffer.reserve(kPiece + (64 << 10));
            line(first);
            m_buffer += rows;
            spill();
            return;
        }
        writeAside();
        std::unique_ptr<QTemporaryFile> aside = std::move(m_aside);
        line(first);
        if (!aside->seek(0)) throw AppException(QStringLiteral("Gagal membaca file: ") + aside->errorString());
        while (!aside->atEnd()) {
            m_buffer += aside->read(kPiece);
            spill();
        }
    }
    void dropAside() {
        m_asideOpen = false;
        m_aside.reset();
        m_buffer.resize(0);
    }

private:
    void writeAside() {
        if (!m_aside) {
            m_aside = std::make_unique<QTemporaryFile>();
            if (!m_aside->open()) throw AppException(QStringLiteral("Gagal membuat file: ") + m_aside->errorString());
        }
        if (m_aside->write(m_buffer) != m_buffer.size())
            throw AppException(QStringLiteral("Gagal menulis file: ") + m_aside->errorString());
        m_buffer.resize(0);
    }

    static constexpr qsizetype kPiece = 1 << 20;
    static constexpr qsizetype kWriteback = 4 << 20;
    QSaveFile m_file;
    QByteArray m_buffer;
    qsizetype m_unsynced = 0;
    bool m_asideOpen = false;
    std::unique_ptr<QTemporaryFile> m_aside;
};

// A table of the dump: how the session names it and how the file names it.
struct DumpTable {
    QString listed; // the name as getTables lists it (and the user chose it)
    QString schema; // the qualifier of the queries
    QString table;
    QString quoted; // the name in the dump's statements
};

// The catalogue side of a PostgreSQL table: its CREATE statement and what follows the data.
struct PgTableDdl {
    QStringList before; // types the table needs
    QString create;
    QStringList afterData;
    QStringList foreignKeys;
};

// The order in which objects that use one another restore: each after those it uses (uses[i]
// holds indexes into the same list), name order among equals; a cycle keeps name order.
QList<qsizetype> dependencyOrder(const QStringList &names, const QList<QSet<qsizetype>> &uses) {
    QList<qsizetype> byName(names.size());
    std::iota(byName.begin(), byName.end(), 0);
    std::sort(byName.begin(), byName.end(), [&](qsizetype a, qsizetype b) { return names[a] < names[b]; });
    QList<qsizetype> out;
    QSet<qsizetype> placed;
    while (out.size() < names.size()) {
        bool progressed = false;
        for (const qsizetype i : std::as_const(byName)) {
            if (placed.contains(i)) continue;
            bool ready = true;
            for (const qsizetype u : uses[i]) ready = ready && (u == i || placed.contains(u));
            if (!ready) continue;
            out << i;
            placed.insert(i);
            progressed = true;
        }
        if (progressed) continue;
        for (const qsizetype i : std::as_const(byName))
            if (!placed.contains(i)) out << i, placed.insert(i);
    }
    return out;
}

QString pgLit(const QString &text) { return textLiteral(text, SqlDialect::postgreSql); }
QString pgQ(const QString &name) { return quoteName(name, SqlDialect::postgreSql); }

class PgCatalog {
public:
    PgCatalog(BaseSession &session, bool wholeDatabase) : m_session(session), m_whole(wholeDatabase) {}

    PgTableDdl tableDdl(const DumpTable &t) {
        PgTableDdl out;
        const QString reg = pgLit(pgQ(t.schema) + u'.' + pgQ(t.table)) + QStringLiteral("::regclass");
        const QString own = m_whole ? QString() : schemaPrefix(t.schema);
        const Rows cols =
            query(QStringLiteral(
                      "SELECT a.attname AS name, pg_catalog.format_type(a.atttypid, a.atttypmod) AS type, "
                      "a.attnotnull AS notnull, pg_catalog.pg_get_expr(d.adbin, d.adrelid) AS def, "
                      "a.attidentity::text AS ident, a.attgenerated::text AS gen, "
                      "CASE WHEN a.attcollation <> 0 AND a.attcollation <> t.typcollation THEN co.collname::text END AS coll, "
                      "pg_catalog.pg_get_serial_sequence(a.attrelid::regclass::text, a.attname::text) AS seq, "
                      "t.typtype::text AS typtype, a.atttypid::text AS typid "
                      "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
                      "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                      "LEFT JOIN pg_catalog.pg_collation co ON co.oid = a.attcollation "
                      "WHERE a.attrelid = ") +
                  reg + QStringLiteral(" AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"));
        if (cols.isEmpty()) throw AppException(QStringLiteral("Tabel tidak ditemukan: ") + t.listed);
        QStringList lines;
        for (const Row &c : cols) {
            const QString name = c.textOr(QStringLiteral("name"));
            QString type = strip(c.textOr(QStringLiteral("type")), own);
            const QString def = c.textOr(QStringLiteral("def"));
            const QString ident = c.textOr(QStringLiteral("ident"));
            const QString gen = c.textOr(QStringLiteral("gen"));
            const QString seq = c.textOr(QStringLiteral("seq"));
            if (c.textOr(QStringLiteral("typtype")) == QLatin1String("e"))
                enumType(c.textOr(QStringLiteral("typid")), own, out.before);
            QString line = QStringLiteral("  ") + pgQ(name) + u' ';
            const bool serial = !seq.isEmpty() && ident.isEmpty() && def.startsWith(QLatin1String("nextval("));
            if (serial) {
                static const QHash<QString, QString> serials = {{QStringLiteral("integer"), QStringLiteral("serial")},
                                                                {QStringLiteral("bigint"), QStringLiteral("bigserial")},
                                                                {QStringLiteral("smallint"), QStringLiteral("smallserial")}};
                line += serials.value(type, type);
                if (!serials.contains(type)) line += QStringLiteral(" DEFAULT ") + def;
            } else {
                line += type;
                const QString coll = c.textOr(QStringLiteral("coll"));
                if (!coll.isEmpty()) line += QStringLiteral(" COLLATE ") + pgQ(coll);
                if (!gen.isEmpty())
                    line += QStringLiteral(" GENERATED ALWAYS AS (") + def + QStringLiteral(") STORED");
                else if (!ident.isEmpty())
                    line += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
                else if (!def.isEmpty())
                    line += QStringLiteral(" DEFAULT ") + strip(def, own);
            }
            if (c.textOr(QStringLiteral("notnull")) == QLatin1String("true") && !serial) line += QStringLiteral(" NOT NULL");
            lines << line;
            if ((serial || !ident.isEmpty()) && !seq.isEmpty()) {
                const Rows pos = query(QStringLiteral("SELECT last_value::text AS v, is_called AS c FROM ") + seq);
                if (!pos.isEmpty())
                    out.afterData << QStringLiteral("SELECT pg_catalog.setval(pg_catalog.pg_get_serial_sequence(") +
                                         pgLit(t.quoted) + QStringLiteral(", ") + pgLit(name) + QStringLiteral("), ") +
                                         pos.first().textOr(QStringLiteral("v")) + QStringLiteral(", ") +
                                         pos.first().textOr(QStringLiteral("c")) + QStringLiteral(");");
            }
            if (ident == QLatin1String("a"))
                out.afterData << QStringLiteral("ALTER TABLE ") + t.quoted + QStringLiteral(" ALTER COLUMN ") + pgQ(name) +
                                     QStringLiteral(" SET GENERATED ALWAYS;");
        }
        const Rows cons = query(QStringLiteral("SELECT conname::text AS name, contype::text AS kind, "
                                               "pg_catalog.pg_get_constraintdef(oid) AS def FROM pg_catalog.pg_constraint "
                                               "WHERE conrelid = ") +
                                reg + QStringLiteral(" AND contype IN ('p', 'u', 'c', 'x', 'f') ORDER BY contype, conname"));
        for (const Row &c : cons) {
            const QString clause = QStringLiteral("CONSTRAINT ") + pgQ(c.textOr(QStringLiteral("name"))) + u' ' +
                                   strip(c.textOr(QStringLiteral("def")), own);
            if (c.textOr(QStringLiteral("kind")) == QLatin1String("f"))
                out.foreignKeys << QStringLiteral("ALTER TABLE ") + t.quoted + QStringLiteral(" ADD ") + clause + u';';
            else
                lines << QStringLiteral("  ") + clause;
        }
        out.create = QStringLiteral("CREATE TABLE ") + t.quoted + QStringLiteral(" (\n") + lines.join(QStringLiteral(",\n")) +
                     QStringLiteral("\n);");
        const Rows idx = query(QStringLiteral("SELECT pg_catalog.pg_get_indexdef(i.indexrelid) AS def FROM pg_catalog.pg_index i "
                                              "WHERE i.indrelid = ") +
                               reg +
                               QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint c WHERE "
                                              "c.conindid = i.indexrelid AND c.conrelid = i.indrelid) ORDER BY 1"));
        for (const Row &i : idx) {
            const QString def = onTable(i.textOr(QStringLiteral("def")), t.quoted);
            if (!def.isEmpty()) out.afterData << def + u';';
        }
        return out;
    }

    // The views of the schemas (only those `keep` accepts by their listed name), each after the
    // views it reads and after the functions of the schemas it calls, as the catalogue's
    // dependencies tell.
    QStringList views(const QStringList &schemas, const std::function<bool(const QString &)> &keep) {
        if (schemas.isEmpty()) return {};
        QStringList quotedSchemas;
        for (const QString &schema : schemas) quotedSchemas << pgLit(schema);
        const QString in = QStringLiteral(" IN (") + quotedSchemas.join(QStringLiteral(", ")) + u')';
        const Rows rows = query(QStringLiteral("SELECT c.oid::text AS oid, n.nspname AS schema, c.relname AS name, "
                                               "pg_catalog.pg_get_viewdef(c.oid) AS def FROM pg_catalog.pg_class c "
                                               "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                               "WHERE c.relkind = 'v' AND n.nspname") +
                                in + QStringLiteral(" ORDER BY n.nspname, c.relname"));
        QStringList names, oids, texts;
        QHash<QString, qsizetype> at;
        for (const Row &v : rows) {
            const QString schema = v.textOr(QStringLiteral("schema")), name = v.textOr(QStringLiteral("name"));
            const QString listed = m_whole ? schema + u'.' + name : name;
            if (!keep(listed)) continue;
            const QString own = m_whole ? QString() : schemaPrefix(schema);
            const QString quoted = m_whole ? pgQ(schema) + u'.' + pgQ(name) : pgQ(name);
            at.insert(v.textOr(QStringLiteral("oid")), names.size());
            names << listed;
            oids << v.textOr(QStringLiteral("oid"));
            texts << QStringLiteral("CREATE OR REPLACE VIEW ") + quoted + QStringLiteral(" AS\n") +
                         strip(v.textOr(QStringLiteral("def")), own).trimmed();
        }
        if (names.isEmpty()) return {};
        // What each view's rewrite rule depends on: other views, and functions of these schemas.
        const Rows deps = query(
            QStringLiteral("SELECT DISTINCT r.ev_class::text AS view, d.refclassid = 'pg_catalog.pg_proc'::regclass AS fn, "
                           "d.refobjid::text AS uses, CASE WHEN d.refclassid = 'pg_catalog.pg_proc'::regclass THEN "
                           "pn.nspname END AS fn_schema, CASE WHEN d.refclassid = 'pg_catalog.pg_proc'::regclass THEN "
                           "pg_catalog.pg_get_functiondef(d.refobjid) END AS fn_def "
                           "FROM pg_catalog.pg_rewrite r JOIN pg_catalog.pg_depend d ON d.classid = "
                           "'pg_catalog.pg_rewrite'::regclass AND d.objid = r.oid "
                           "LEFT JOIN pg_catalog.pg_proc p ON d.refclassid = 'pg_catalog.pg_proc'::regclass AND p.oid = d.refobjid "
                           "LEFT JOIN pg_catalog.pg_namespace pn ON pn.oid = p.pronamespace "
                           "WHERE r.ev_class IN (") +
            oids.join(QStringLiteral(", ")) +
            QStringLiteral(") AND (d.refclassid = 'pg_catalog.pg_class'::regclass AND d.refobjid <> r.ev_class OR "
                           "p.prokind = 'f' AND pn.nspname") +
            in + QStringLiteral(") ORDER BY 1, 3"));
        // Functions go first as nodes of their own, so a view follows the functions it calls.
        QList<QSet<qsizetype>> uses(names.size());
        for (const Row &d : deps) {
            const qsizetype view = at.value(d.textOr(QStringLiteral("view")), -1);
            if (view < 0) continue;
            const QString used = d.textOr(QStringLiteral("uses"));
            if (d.textOr(QStringLiteral("fn")) == QLatin1String("true")) {
                if (!at.contains(QStringLiteral("fn:") + used)) {
                    const QString own = m_whole ? QString() : schemaPrefix(d.textOr(QStringLiteral("fn_schema")));
                    at.insert(QStringLiteral("fn:") + used, names.size());
                    names << QString(); // before every view among equals
                    texts << strip(d.textOr(QStringLiteral("fn_def")), own).trimmed();
                    uses.append(QSet<qsizetype>());
                }
                uses[view].insert(at.value(QStringLiteral("fn:") + used));
            } else if (const qsizetype other = at.value(used, -1); other >= 0) {
                uses[view].insert(other);
            }
        }
        QStringList out;
        for (const qsizetype i : dependencyOrder(names, uses)) out << texts[i] + u';';
        return out;
    }

private:
    Rows query(const QString &sql) { return async::take(m_session.queryData(sql)); }

    // "schema." as the server writes a name qualified by this schema.
    QString schemaPrefix(const QString &schema) {
        auto it = m_prefixes.find(schema);
        if (it != m_prefixes.end()) return *it;
        const Rows r = query(QStringLiteral("SELECT pg_catalog.quote_ident(") + pgLit(schema) + QStringLiteral(") AS q"));
        const QString prefix = r.isEmpty() ? pgQ(schema) + u'.' : r.first().textOr(QStringLiteral("q")) + u'.';
        m_prefixes.insert(schema, prefix);
        return prefix;
    }

    // The dump names objects of its own schema without the schema, so it restores into any.
    static QString strip(const QString &text, const QString &prefix) {
        if (prefix.isEmpty() || !text.contains(prefix)) return text;
        QString out = text;
        return out.replace(prefix, QString());
    }

    void enumType(const QString &typid, const QString &own, QStringList &before) {
        if (m_enums.contains(typid)) return;
        m_enums.insert(typid);
        const Rows r = query(QStringLiteral("SELECT pg_catalog.format_type(") + typid +
                             QStringLiteral(", NULL) AS name, (SELECT string_agg(pg_catalog.quote_literal(enumlabel), "
                                            "', ' ORDER BY enumsortorder) FROM pg_catalog.pg_enum WHERE enumtypid = ") +
                             typid + QStringLiteral(") AS labels"));
        if (r.isEmpty()) return;
        before << QStringLiteral("CREATE TYPE ") + strip(r.first().textOr(QStringLiteral("name")), own) +
                      QStringLiteral(" AS ENUM (") + r.first().textOr(QStringLiteral("labels")) + QStringLiteral(");");
    }

    // "CREATE INDEX i ON s.t USING ..." with the dump's name of the table.
    static QString onTable(const QString &def, const QString &quoted) {
        const qsizetype on = def.indexOf(QLatin1String(" ON "));
        if (on < 0) return QString();
        const qsizetype using_ = def.indexOf(QLatin1String(" USING "), on);
        if (using_ < 0) return QString();
        QString rel = def.mid(on + 4, using_ - on - 4);
        const bool only = rel.startsWith(QLatin1String("ONLY "));
        return def.left(on + 4) + (only ? QStringLiteral("ONLY ") : QString()) + quoted + def.mid(using_);
    }

    BaseSession &m_session;
    bool m_whole;
    QHash<QString, QString> m_prefixes;
    QSet<QString> m_enums;
};

int microsecondsNow() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return int(std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 1000);
}

} // namespace

ExportResult runExport(BaseSession &session, const ExportRequest &r, const LogFn &log) {
    ExportResult result;
    const SqlDialect dialect = dialectFor(r.engine);
    const bool mysql = dialect == SqlDialect::mySql;
    const bool pg = dialect == SqlDialect::postgreSql;
    try {
        // 1. The tables, in the session's order.
        QList<DumpTable> all;
        if (pg && r.wholeDatabase) {
            for (const QString &schema : async::take(session.getDatabases()))
                for (const Row &t : async::take(session.getTables(schema))) {
                    const QString name = t.textOr(QStringLiteral("name"));
                    all.append({schema + u'.' + name, schema, name, pgQ(schema) + u'.' + pgQ(name)});
                }
        } else {
            for (const Row &t : async::take(session.getTables(r.database))) {
                const QString name = t.textOr(QStringLiteral("name"));
                all.append({name, r.database, name, quoteName(name, dialect)});
            }
        }
        QList<DumpTable> kept;
        const bool filtered = r.tables && !r.tables->isEmpty();
        if (filtered) {
            const QSet<QString> wanted(r.tables->begin(), r.tables->end());
            for (const DumpTable &t : all)
                if (wanted.contains(t.listed)) kept.append(t);
        } else {
            kept = all;
        }
        QString found = QStringLiteral("📋 Ditemukan ") + QString::number(kept.size()) + QStringLiteral(" tabel");
        if (r.tables) found += QStringLiteral(" (dari ") + QString::number(all.size()) + QStringLiteral(" total)");
        log(found);

        DumpFile file(r.filePath);
        if (!file.open()) throw AppException(QStringLiteral("Gagal membuat file: ") + file.errorString());
        file.add(header(r.database, r.engine, r.host, r.port, QDateTime::currentDateTime(), microsecondsNow()));
        if (pg && r.wholeDatabase && !r.noCreateInfo) {
            QStringList schemas;
            for (const DumpTable &t : kept)
                if (!schemas.contains(t.schema)) schemas << t.schema;
            for (const QString &s : schemas) file.line(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + pgQ(s) + u';');
            if (!schemas.isEmpty()) file.line(QString());
        }

        PgCatalog catalog(session, r.wholeDatabase);
        QStringList viewNames, views; // MySQL views, created after every table
        QStringList foreignKeys; // PostgreSQL foreign keys, added after every table's data
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const DumpTable &t = kept[i];
            log(QStringLiteral("  → ") + t.listed + QStringLiteral(" (") + QString::number(i + 1) + u'/' +
                QString::number(kept.size()) + u')');
            bool isView = false;
            QStringList afterData;
            if (!r.noCreateInfo) {
                try {
                    if (mysql) {
                        const Rows rows = async::take(session.queryData(QStringLiteral("SHOW CREATE TABLE ") +
                                                                        quoteName(t.schema, dialect) + u'.' + t.quoted));
                        if (!rows.isEmpty()) {
                            const Row &first = rows.first();
                            if (first.contains(QStringLiteral("Create View"))) {
                                isView = true;
                                viewNames << t.table;
                                views << QStringLiteral("DROP VIEW IF EXISTS ") + t.quoted + QStringLiteral(";\n") +
                                             withoutDatabaseQualifier(first.text(QStringLiteral("Create View")), t.schema) +
                                             QStringLiteral(";\n");
                            } else {
                                const QString create = first.contains(QStringLiteral("Create Table"))
                                                           ? first.text(QStringLiteral("Create Table"))
                                                           : first.entries().last().second.toString();
                                file.line(QStringLiteral("DROP TABLE IF EXISTS ") + t.quoted + u';');
                                file.line(create + u';');
                                file.line(QString());
                            }
                        }
                    } else if (pg) {
                        const PgTableDdl ddl = catalog.tableDdl(t);
                        for (const QString &b : ddl.before) file.line(b);
                        file.line(QStringLiteral("DROP TABLE IF EXISTS ") + t.quoted + u';');
                        file.line(ddl.create);
                        file.line(QString());
                        afterData = ddl.afterData;
                        foreignKeys += ddl.foreignKeys;
                    } else if (dialect == SqlDialect::sqlite) {
                        const Rows rows = async::take(
                            session.queryData(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ") +
                                              textLiteral(t.table, dialect)));
                        if (!rows.isEmpty() && !rows.first().isNull(QStringLiteral("sql"))) {
                            file.line(QStringLiteral("DROP TABLE IF EXISTS ") + t.quoted + u';');
                            file.line(rows.first().text(QStringLiteral("sql")) + u';');
                            file.line(QString());
                        }
                        for (const Row &o : async::take(session.queryData(
                                 QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ") +
                                 textLiteral(t.table, dialect) +
                                 QStringLiteral(" AND type IN ('index', 'trigger') AND sql IS NOT NULL ORDER BY type, name"))))
                            afterData << o.text(QStringLiteral("sql")) + u';';
                    }
                } catch (const std::exception &e) {
                    ++result.warnings;
                    log(QStringLiteral("  ⚠ DDL skip (") + t.listed + QStringLiteral("): ") + firstLine(displayMessage(e)));
                }
            }
            if (!r.noData && !isView) {
                try {
                    TableIoReader reader(session, dialect, {t.schema, t.table}, true, r.pageSize, r.pagedReads);
                    reader.prepare();
                    reader.startCount();
                    Rows page = reader.nextPage();
                    if (!page.isEmpty()) {
                        // The rows go aside while the server counts them, and in after the count.
                        bool marked = false;
                        auto mark = [&] {
                            const QString marker = dataMarker(t.listed, reader.count());
                            if (file.aside())
                                file.endAside(marker);
                            else
                                file.line(marker);
                            marked = true;
                        };
                        file.beginAside();
                        // A failure before the count came: the count's own failure, as when it
                        // came first; else the rows so far, after it.
                        auto failed = [&](const std::exception &) {
                            if (marked) return;
                            try {
                                mark();
                            } catch (...) {
                                file.dropAside();
                                throw;
                            }
                        };
                        QStringList quotedColumns;
                        for (const QString &c : reader.columns()) quotedColumns << quoteName(c, dialect);
                        const auto &forms = reader.forms();
                        // insertLine's text, written straight into the file's buffer: the part
                        // before the values is the same on every line.
                        const QByteArray head = (insertLine(t.quoted, quotedColumns, {}).chopped(2)).toUtf8();
                        qint64 written = 0;
                        QStringList pageColumns;
                        QList<int> at; // each insert column's place in the page's rows
                        try {
                            while (!page.isEmpty()) {
                                for (const Row &row : page) {
                                    if (row.columns() != pageColumns) {
                                        pageColumns = row.columns();
                                        at.clear();
                                        for (const QString &c : reader.columns()) at << int(pageColumns.indexOf(c));
                                    }
                                    appendInsertLine(file.bytes(), head, row, at, dialect, forms);
                                    file.spill();
                                    if (++written % 100000 == 0)
                                        log(QStringLiteral("    … ") + QString::number(written) + QStringLiteral(" baris"));
                                }
                                page = reader.nextPage();
                                if (!marked && reader.countReady()) mark();
                            }
                            if (!marked) mark();
                        } catch (const std::exception &e) {
                            failed(e);
                            throw;
                        }
                        result.rows += written;
                        file.line(QString());
                    }
                } catch (const std::exception &e) {
                    ++result.warnings;
                    log(QStringLiteral("  ⚠ Data skip (") + t.listed + QStringLiteral("): ") + firstLine(displayMessage(e)));
                }
            }
            if (!afterData.isEmpty()) {
                for (const QString &a : afterData) file.line(a);
                file.line(QString());
            }
        }
        if (mysql) {
            // MariaDB's catalogue keeps no view dependencies; its view texts quote every name
            // they read, so a view goes after the views its text names.
            QList<QSet<qsizetype>> uses(viewNames.size());
            for (qsizetype i = 0; i < viewNames.size(); ++i) {
                const qsizetype as = views[i].indexOf(QLatin1String(" AS "));
                const QString body = views[i].mid(as < 0 ? 0 : as);
                for (qsizetype j = 0; j < viewNames.size(); ++j)
                    if (j != i && body.contains(quoteName(viewNames[j], dialect))) uses[i].insert(j);
            }
            for (const qsizetype i : dependencyOrder(viewNames, uses)) file.line(views[i]);
        } else if (pg && !r.noCreateInfo) {
            QStringList schemas;
            if (r.wholeDatabase) {
                for (const DumpTable &t : all)
                    if (!schemas.contains(t.schema)) schemas << t.schema;
            } else {
                schemas << r.database;
            }
            QSet<QString> wanted;
            if (filtered) wanted = QSet<QString>(r.tables->begin(), r.tables->end());
            try {
                const QStringList pgViews =
                    catalog.views(schemas, [&](const QString &listed) { return !filtered || wanted.contains(listed); });
                for (const QString &v : pgViews) file.line(v);
                if (!pgViews.isEmpty()) file.line(QString());
            } catch (const std::exception &e) {
                ++result.warnings;
                log(QStringLiteral("  ⚠ DDL skip (views): ") + firstLine(displayMessage(e)));
            }
        }
        if (!foreignKeys.isEmpty()) {
            for (const QString &f : foreignKeys) file.line(f);
            file.line(QString());
        }
        file.add(footer(r.engine));
        file.commit();

        result.tables = int(kept.size());
        result.bytes = QFileInfo(r.filePath).size();
        if (result.warnings > 0)
            log(QStringLiteral("⚠ ") + QString::number(result.warnings) +
                QStringLiteral(" tabel tidak lengkap (lihat ⚠ di atas)"));
        log(QStringLiteral("✅ Selesai! ") + QString::number(result.tables) + QStringLiteral(" tabel di-export"));
        log(QStringLiteral("💾 File: ") + r.filePath + QStringLiteral(" (") + db_io::kbText(result.bytes) +
            QStringLiteral(" KB)"));
    } catch (const std::exception &e) {
        result.error = true;
        log(QStringLiteral("❌ Error: ") + displayMessage(e));
    }
    return result;
}

} // namespace sql_dump
