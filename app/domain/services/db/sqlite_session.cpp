#include "domain/services/db/sqlite_session.h"

#include <QDir>
#include <QFileInfo>
#include <charconv>
#include <sqlite3.h>

#include "domain/models/connection_profile.h"
#include "domain/services/db/session_factory.h"

namespace {
const SessionFactory::Registrar sqliteRegistrar(SessionKind::sqlite, [] { return std::make_unique<SQLiteSession>(); });

QString q(const QString &name) { return BaseSession::quoteIdentifier(name, SqlDialect::sqlite); }

[[noreturn]] void fail(sqlite3 *db) { throw AppException(QString::fromUtf8(sqlite3_errmsg(db))); }

// One cell, in the cheapest form for its storage class: numbers and ASCII texts go in as
// bytes, only other texts are decoded.
void addColumn(Row::Builder &b, sqlite3_stmt *stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL: return b.addNull();
    case SQLITE_INTEGER: {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, sqlite3_column_int64(stmt, i));
        return b.addAscii(buf, res.ptr - buf);
    }
    case SQLITE_FLOAT: {
        char buf[40];
        return b.addAscii(buf, SQLiteSession::realChars(sqlite3_column_double(stmt, i), buf));
    }
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const unsigned char *>(sqlite3_column_blob(stmt, i));
        const int n = sqlite3_column_bytes(stmt, i);
        QString out = QStringLiteral("[");
        for (int k = 0; k < n; ++k) {
            if (k) out += QLatin1String(", ");
            out += QString::number(bytes[k]);
        }
        return b.addText(out + QLatin1Char(']'));
    }
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
        return b.addUtf8(text, sqlite3_column_bytes(stmt, i));
    }
    }
}

// Binds a value the way a literal would write it: absent -> NULL, bytes -> BLOB, else text.
void bind(sqlite3 *db, sqlite3_stmt *stmt, int index, const QVariant &v) {
    int rc;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        rc = sqlite3_bind_blob64(stmt, index, b.constData(), b.size(), SQLITE_TRANSIENT);
    } else {
        const QByteArray t = BaseSession::valueText(v).toUtf8();
        rc = sqlite3_bind_text64(stmt, index, t.constData(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK) fail(db);
}

struct Statement {
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

} // namespace

SQLiteSession::~SQLiteSession() {
    waitForWorker();
    if (m_db) sqlite3_close_v2(m_db);
}

int SQLiteSession::realChars(double value, char *buf) {
    const auto res = std::to_chars(buf, buf + 30, value);
    char *end = res.ptr;
    bool plain = true; // digits and a sign only: an integral value
    for (const char *c = buf; c != end; ++c)
        if (*c == '.' || *c == 'e' || *c == 'n' || *c == 'i') plain = false; // fraction, exponent, nan, inf
    if (plain) {
        *end++ = '.';
        *end++ = '0';
    }
    return int(end - buf);
}

QString SQLiteSession::realText(double value) {
    char buf[40];
    return QString::fromLatin1(buf, realChars(value, buf));
}

QFuture<void> SQLiteSession::connect(const ConnectionProfile &profile) {
    const QString path = profile.host;
    return runBlocking([this, path] {
        m_path = path;
        if (!QFileInfo(path).isFile()) throw AppException(QString(session_messages::sqliteFileNotFound) + path);
        sqlite3 *db = nullptr;
        // The handle is used by the worker thread only, so the library's own lock is not needed.
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const QString why = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
            sqlite3_close_v2(db);
            throw AppException(why);
        }
        sqlite3_busy_timeout(db, 5000);
        if (m_db) sqlite3_close_v2(m_db);
        m_db = db;
        setState(SessionState::connected);
    });
}

QFuture<void> SQLiteSession::dispose() {
    return runBlocking([this] {
        if (m_db) sqlite3_close_v2(m_db);
        m_db = nullptr;
        setState(SessionState::disposed);
    });
}

namespace {
// The statement's rows, the first `keep` built (every one when keep < 0), all counted.
Rows stepRows(sqlite3 *db, sqlite3_stmt *stmt, qint64 keep, qint64 &total) {
    Rows rows;
    total = 0;
    if (!stmt) return rows; // empty statement
    QStringList names;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) names << QString::fromUtf8(sqlite3_column_name(stmt, i));
    const ResultColumns columns(names);
    Row::Builder builder = columns.builder();
    const int width = columns.size();
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) fail(db);
        ++total;
        if (keep >= 0 && rows.size() >= keep) continue;
        for (int i = 0; i < width; ++i) addColumn(builder, stmt, i);
        rows.append(columns.take(builder));
    }
    return rows;
}
} // namespace

Rows SQLiteSession::query(const QString &sql, const QList<QVariant> &params) {
    Statement s;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &s.stmt, nullptr) != SQLITE_OK) fail(m_db);
    for (int i = 0; i < params.size(); ++i) bind(m_db, s.stmt, i + 1, params[i]);
    qint64 total = 0;
    return stepRows(m_db, s.stmt, -1, total);
}

Rows SQLiteSession::query(const QString &sql, qint64 keep, qint64 *total) {
    Statement s;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &s.stmt, nullptr) != SQLITE_OK) fail(m_db);
    return stepRows(m_db, s.stmt, keep, *total);
}

qint64 SQLiteSession::execute(const QString &sql, const QList<QVariant> &params) { return changeRow(sql, params, false); }

qint64 SQLiteSession::changeRow(const QString &sql, const QList<QVariant> &params, bool wantRowId) {
    if (params.isEmpty()) {
        // Several statements separated by ";" are allowed here.
        char *err = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString why = QString::fromUtf8(err ? err : sqlite3_errmsg(m_db));
            sqlite3_free(err);
            throw AppException(why);
        }
    } else {
        Statement s;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &s.stmt, nullptr) != SQLITE_OK) fail(m_db);
        for (int i = 0; i < params.size(); ++i) bind(m_db, s.stmt, i + 1, params[i]);
        int rc;
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) fail(m_db);
    }
    return wantRowId ? sqlite3_last_insert_rowid(m_db) : sqlite3_changes64(m_db);
}

// One statement that yields rows although it does not begin with SELECT (WITH ..., VALUES,
// EXPLAIN): its rows are the answer, not a count of changes.
bool SQLiteSession::returnsRows(const QString &sql) {
    Statement s;
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &s.stmt, &tail) != SQLITE_OK || !s.stmt) return false;
    const QByteArray rest = QByteArray(tail).trimmed();
    return sqlite3_column_count(s.stmt) > 0 && (rest.isEmpty() || rest == ";");
}

QFuture<QStringList> SQLiteSession::getDatabases() {
    return runBlocking([this] {
        const int slash = m_path.lastIndexOf(QLatin1Char('/'));
        return QStringList{slash < 0 ? m_path : m_path.mid(slash + 1)};
    });
}

QFuture<Rows> SQLiteSession::getTables(const QString &) {
    return runBlocking([this] {
        Rows out;
        if (!m_db) return out;
        const Rows rows = query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                               "'sqlite_%' ORDER BY name"));
        for (const Row &r : rows)
            out.append(
                Row{{catalog::TableRow::name, r.textOr("name")}, {catalog::TableRow::rows, QString(catalog::TableRow::noCount)}});
        return out;
    });
}

QFuture<Rows> SQLiteSession::getViews(const QString &) {
    return runBlocking([this] {
        Rows out;
        if (!m_db) return out;
        try {
            for (const Row &r : query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='view' ORDER BY name")))
                out.append(Row{{catalog::ViewRow::name, r.textOr("name")}});
        } catch (const AppException &) {
            out.clear();
        }
        return out;
    });
}

QFuture<Rows> SQLiteSession::getAllTriggers(const QString &) {
    return runBlocking([this] {
        Rows out;
        if (!m_db) return out;
        try {
            for (const Row &r : query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='trigger' ORDER BY name")))
                out.append(Row{{catalog::DatabaseTriggerRow::name, r.textOr("name")},
                               {catalog::DatabaseTriggerRow::table, QString()},
                               {catalog::DatabaseTriggerRow::event, QString()},
                               {catalog::DatabaseTriggerRow::timing, QString()}});
        } catch (const AppException &) {
            out.clear();
        }
        return out;
    });
}

QFuture<Rows> SQLiteSession::getTriggers(const QString &, const QString &table) {
    return runBlocking([this, table] {
        Rows out;
        if (!m_db) return out;
        const Rows rows = query(
            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? ORDER BY name"), {table});
        for (const Row &r : rows)
            out.append(Row{{catalog::TableTriggerRow::Trigger, r.textOr("name")},
                           {catalog::TableTriggerRow::Event, QString()},
                           {catalog::TableTriggerRow::Table, table},
                           {catalog::TableTriggerRow::Statement, r.textOr("sql")},
                           {catalog::TableTriggerRow::Timing, QString()}});
        return out;
    });
}

QFuture<Rows> SQLiteSession::getTableSchema(const QString &, const QString &table) {
    return runBlocking([this, table] {
        Rows out;
        if (!m_db) return out;
        using C = catalog::ColumnRow;
        for (const Row &r : query(QStringLiteral("PRAGMA table_info(") + q(table) + QLatin1Char(')'))) {
            const QString name = r.isNull("name") ? QString(C::defaultField) : r.text("name");
            const QString type = r.isNull("type") ? QString(C::defaultSqliteType) : r.text("type");
            const QString nullable = r.text("notnull") == QLatin1String("1") ? QString(C::no) : QString(C::yes);
            const QString key = r.text("pk").toLongLong() > 0 ? QString(C::primaryKey) : QString();
            out.append(Row{{C::Field, name},
                           {C::Type, type},
                           {C::Null, nullable},
                           {C::Key, key},
                           {C::Default, r.textOr("dflt_value")},
                           {C::column_name, name},
                           {C::data_type, type},
                           {C::is_nullable, nullable},
                           {C::column_key, key}});
        }
        return out;
    });
}

QFuture<Rows> SQLiteSession::getTableIndexes(const QString &, const QString &table) {
    return runBlocking([this, table] {
        Rows out;
        if (!m_db) return out;
        using I = catalog::IndexRow;
        for (const Row &idx : query(QStringLiteral("PRAGMA index_list(") + q(table) + QLatin1Char(')'))) {
            const QString name = idx.textOr("name");
            const bool unique = idx.text("unique") == QLatin1String("1");
            QStringList fields;
            for (const Row &col : query(QStringLiteral("PRAGMA index_info(") + q(name) + QLatin1Char(')')))
                fields << q(col.textOr("name"));
            out.append(Row{{I::Key_name, name},
                           {I::Fields, fields.join(QLatin1String(", "))},
                           {I::Non_unique, unique ? QString(I::unique) : QString(I::notUnique)},
                           {I::Index_type, QString(I::defaultIndexType)},
                           {I::Comment, QString()}});
        }
        return out;
    });
}

QFuture<Rows> SQLiteSession::getForeignKeys(const QString &, const QString &table) {
    return runBlocking([this, table] {
        Rows out;
        if (!m_db) return out;
        using F = catalog::ForeignKeyRow;
        for (const Row &r : query(QStringLiteral("PRAGMA foreign_key_list(") + q(table) + QLatin1Char(')'))) {
            auto action = [&](const char *col) { return r.isNull(col) ? QString(F::defaultAction) : r.text(col); };
            out.append(Row{{F::fk_name, QStringLiteral("fk_") + r.text("id")},
                           {F::column_name, r.textOr("from")},
                           {F::ref_table, r.textOr("table")},
                           {F::ref_column, r.textOr("to")},
                           {F::on_delete, action("on_delete")},
                           {F::on_update, action("on_update")}});
        }
        return out;
    });
}

QFuture<Rows> SQLiteSession::getTableData(const QString &, const QString &table, int limit, const TableDataOptions &options) {
    QString sql = QStringLiteral("SELECT * FROM ") + q(table);
    if (!options.whereClause.isEmpty()) sql += QStringLiteral(" WHERE ") + options.whereClause;
    if (!options.orderByColumn.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + q(options.orderByColumn) + (options.orderAsc ? " ASC" : " DESC");
    sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(options.offset);
    return queryData(sql);
}

namespace {
bool readsRows(const QString &sql) {
    const QStringView head = QStringView(sql).trimmed();
    return head.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) || head.startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive);
}
} // namespace

QFuture<Rows> SQLiteSession::queryData(const QString &sql) {
    return runBlocking([this, sql] {
        if (!m_db) return Rows{};
        try {
            if (readsRows(sql) || returnsRows(sql)) return query(sql);
            const qint64 changed = execute(sql);
            return Rows{Row{{QStringLiteral("affected_rows"), QString::number(changed)}}};
        } catch (const AppException &e) {
            throw AppException(QString(session_messages::sqliteQueryError) + e.message());
        }
    });
}

QFuture<BaseSession::CappedRows> SQLiteSession::queryDataCapped(const QString &sql, int keep) {
    return runBlocking([this, sql, keep] {
        CappedRows out;
        if (!m_db) return out;
        try {
            if (readsRows(sql) || returnsRows(sql)) {
                out.rows = query(sql, qMax(0, keep), &out.total);
                return out;
            }
            const qint64 changed = execute(sql);
            out.rows = Rows{Row{{QStringLiteral("affected_rows"), QString::number(changed)}}};
            out.total = 1;
            if (keep <= 0) out.rows.clear();
            return out;
        } catch (const AppException &e) {
            throw AppException(QString(session_messages::sqliteQueryError) + e.message());
        }
    });
}

void SQLiteSession::runAsQuery(const QString &sql) {
    try {
        if (readsRows(sql) || returnsRows(sql))
            (void)query(sql);
        else
            (void)execute(sql);
    } catch (const AppException &e) {
        throw AppException(QString(session_messages::sqliteQueryError) + e.message());
    }
}

class SqliteBulkStatements : public BulkStatements {
public:
    explicit SqliteBulkStatements(SQLiteSession &session) : m_session(session) {}
    QStringList run(const QStringList &statements, bool grouped) override { return m_session.bulkRun(statements, grouped); }
    QString copyIn(const QString &, const QStringList &) override { return QStringLiteral("COPY tidak didukung di SQLite"); }
    bool atomicInserts(const QString &) override { return !m_session.schemaMentionsFail(); }

private:
    SQLiteSession &m_session;
};

std::unique_ptr<BulkStatements> SQLiteSession::makeBulkStatements() { return std::make_unique<SqliteBulkStatements>(*this); }

bool SQLiteSession::schemaMentionsFail() {
    if (!m_db) return true;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master WHERE sql LIKE '%FAIL%' LIMIT 1", -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return true;
    }
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc != SQLITE_DONE;
}

// Grouped statements share one transaction, so the file is not synced once per row; a refused
// statement is undone alone. When the library ended the transaction itself, the statements it
// undid run again.
QStringList SQLiteSession::bulkRun(const QStringList &statements, bool grouped) {
    QStringList errors(statements.size());
    if (!m_db) return errors;
    auto one = [&](qsizetype i) {
        try {
            runAsQuery(statements[i]);
            return true;
        } catch (const std::exception &e) {
            errors[i] = BulkStatements::errorText(e);
            return false;
        }
    };
    const bool own = grouped && statements.size() > 1 && sqlite3_get_autocommit(m_db) &&
                     sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    QList<qsizetype> applied;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        if (one(i)) {
            applied.append(i);
            continue;
        }
        if (own && sqlite3_get_autocommit(m_db)) {
            const QList<qsizetype> undone = applied;
            applied.clear();
            sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
            for (qsizetype k : undone)
                if (one(k)) applied.append(k);
        }
    }
    if (own && !sqlite3_get_autocommit(m_db) && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString why = QString(session_messages::sqliteQueryError) + QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        for (qsizetype k : applied) errors[k] = why;
    }
    return errors;
}

QFuture<void> SQLiteSession::executeRawSql(const QString &sql, const std::optional<QString> &database) {
    return runBlocking([this, sql, database] { executeScriptStatement(sql, database); });
}

void SQLiteSession::executeScriptStatement(const QString &sql, const std::optional<QString> &) {
    if (!m_db) throw AppException(QString(session_messages::notConnectedSqlite));
    execute(sql);
}

bool SQLiteSession::stopRunningStatement() {
    // The handle stays open while the job runs: closing it is a job of its own.
    if (m_db) sqlite3_interrupt(m_db);
    return true;
}

SessionCapabilities SQLiteSession::capabilities() const {
    SessionCapabilities c;
    c.queryEditor = true;
    c.transactionalDdl = true;
    return c;
}

// Row writes bind their values as parameters instead of building literals.
QFuture<qint64> SQLiteSession::insertRow(const QString &, const QString &table, const Row &values) {
    return runBlocking([this, table, values]() -> qint64 {
        if (!m_db || values.isEmpty()) return 0;
        QStringList columns, marks;
        QList<QVariant> params;
        for (const auto &[column, value] : values.entries()) {
            columns << q(column);
            marks << QStringLiteral("?");
            params << value;
        }
        return changeRow(QStringLiteral("INSERT INTO ") + q(table) + " (" + columns.join(", ") + ") VALUES (" + marks.join(", ") +
                             ")",
                         params, true);
    });
}

namespace {
// "a = ?" for values, "a IS NULL" for absent ones, so a NULL key still finds its row.
QString conditions(const Row &where, QList<QVariant> &params) {
    QStringList parts;
    for (const auto &[column, value] : where.entries()) {
        if (!value.isValid() || value.isNull()) {
            parts << q(column) + QStringLiteral(" IS NULL");
        } else {
            parts << q(column) + QStringLiteral(" = ?");
            params << value;
        }
    }
    return parts.join(QStringLiteral(" AND "));
}
} // namespace

QFuture<qint64> SQLiteSession::updateRow(const QString &, const QString &table, const Row &where, const Row &changes) {
    return runBlocking([this, table, where, changes]() -> qint64 {
        if (!m_db || changes.isEmpty() || where.isEmpty()) return 0;
        QStringList sets;
        QList<QVariant> params;
        for (const auto &[column, value] : changes.entries()) {
            sets << q(column) + QStringLiteral(" = ?");
            params << value;
        }
        const QString cond = conditions(where, params);
        return changeRow(QStringLiteral("UPDATE ") + q(table) + " SET " + sets.join(", ") + " WHERE " + cond, params, false);
    });
}

QFuture<qint64> SQLiteSession::deleteRow(const QString &, const QString &table, const Row &where) {
    return runBlocking([this, table, where]() -> qint64 {
        if (!m_db || where.isEmpty()) return 0;
        QList<QVariant> params;
        const QString cond = conditions(where, params);
        return changeRow(QStringLiteral("DELETE FROM ") + q(table) + " WHERE " + cond, params, false);
    });
}

QFuture<void> SQLiteSession::createDatabase(const QString &name, const QString &, const QString &) {
    return runBlocking([this, name] {
        const int slash = m_path.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QStringLiteral(".") : m_path.left(slash);
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".sqlite");
        sqlite3 *db = nullptr;
        const int rc =
            sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        const QString why = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        if (rc != SQLITE_OK) throw AppException(why);
    });
}

QFuture<void> SQLiteSession::dropDatabase(const QString &) {
    return async::failed(UnsupportedOperation(QString(session_messages::sqliteCannotDrop)));
}
