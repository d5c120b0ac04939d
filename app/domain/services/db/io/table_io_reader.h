#pragma once
// Reads every row of one table through a session in a stable order, so that exports write
// tables of any size with flat memory: by primary key, else by the row's physical address
// (PostgreSQL ctid, SQLite rowid), else MySQL's scan order. Where the session reads streams
// (BaseSession::openRowStream) the table comes in one ordered query as the server sends it;
// elsewhere a page at a time without losing or repeating a row between pages (keyset pages by
// the key or the address, LIMIT/OFFSET in scan order). Both give the same rows in the same
// order. Engines outside the three SQL families are read in one query.
//
// Blocking: call it on a worker thread, never on the UI thread or the session's own worker.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/utils/row.h"
#include "domain/services/db/io/sql_dump_format.h"
#include "domain/services/db/io/table_io_format.h"
#include "domain/services/db/sql_dialect.h"

class BaseSession;
class RowStream;

struct TableIoRef {
    QString schema; // MySQL database, PostgreSQL schema; unused for SQLite
    QString table;
};

class TableIoReader {
public:
    // `literals`: values come as SQL literals where the engine can write them itself
    // (SQLite's quote(), which keeps blobs and real numbers exactly).
    // `pages`: read in pages even where the session reads streams.
    TableIoReader(BaseSession &session, SqlDialect dialect, TableIoRef ref, bool literals = false, int pageSize = 5000,
                  bool pages = false);
    ~TableIoReader();

    // Reads the columns and the key; throws the session's failure.
    void prepare();
    // The columns a restore writes (generated columns are left out), in table order.
    const QStringList &columns() const { return m_insertColumns; }
    // How each of columns() is written as a literal.
    const QList<sql_dump::ValueForm> &forms() const { return m_forms; }
    // The date and timestamp columns, for writers that write them as the engine's client does.
    const table_io::TemporalForms &temporalForms() const { return m_temporal; }
    // The next page of rows (every column the table has), empty at the end.
    Rows nextPage();
    // The table's number of rows (COUNT(*)); startCount asks for it ahead, so the server counts
    // while the rows are read.
    void startCount();
    bool countReady() const;
    qint64 count();
    // The table as the queries name it.
    QString from() const;

    static constexpr QLatin1String kAddressColumn{"__wf_row_address"};

private:
    void queryCount(); // the COUNT(*) sent, once
    enum class Order { key, address, offset, single };
    // The query of the page after the last one read.
    QString pageQuery();
    // The query of the whole table, in the order of the pages.
    QString streamQuery() const;
    // The next read opens the stream.
    bool streamsNext() const;
    QString q(const QString &name) const;
    QString lit(const QString &text) const;
    QString keyCondition() const;
    // A key column named through its table: SQLite reads a bare name in ORDER BY as the select
    // list's column of that name, which for literals is quote(key), a text that sorts otherwise.
    QString keyColumn(const QString &name) const;
    void prepareMySql();
    void preparePostgres();
    void prepareSqlite();

    BaseSession &m_session;
    SqlDialect m_dialect;
    TableIoRef m_ref;
    bool m_literals;
    int m_pageSize;
    QStringList m_allColumns;
    QStringList m_insertColumns;
    QList<sql_dump::ValueForm> m_forms;
    table_io::TemporalForms m_temporal;
    QString m_selectList;
    QStringList m_key;
    Order m_order = Order::single;
    QString m_addressExpr; // ctid or rowid
    QStringList m_lastKey; // literals of the last row's key
    qint64 m_offset = 0;
    bool m_done = false;
    // The next page, asked for as soon as the last one came, so the server reads it while the
    // caller writes that one.
    std::optional<QFuture<Rows>> m_ahead;
    std::optional<QFuture<Rows>> m_counting;
    bool m_countAfterOpen = false;
    bool m_pages;
    bool m_streamTried = false;
    std::unique_ptr<RowStream> m_stream;
};
