#include "domain/services/db/io/table_io_reader.h"

#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/row_stream.h"

TableIoReader::TableIoReader(BaseSession &session, SqlDialect dialect, TableIoRef ref, bool literals, int pageSize, bool pages)
    : m_session(session), m_dialect(dialect), m_ref(std::move(ref)), m_literals(literals && dialect == SqlDialect::sqlite),
      m_pageSize(qMax(1, pageSize)), m_pages(pages) {}

TableIoReader::~TableIoReader() = default;

QString TableIoReader::q(const QString &name) const { return BaseSession::quoteIdentifier(name, m_dialect); }

QString TableIoReader::lit(const QString &text) const { return sql_dump::textLiteral(text, m_dialect); }

QString TableIoReader::from() const {
    if (m_dialect == SqlDialect::sqlite || m_ref.schema.isEmpty()) return q(m_ref.table);
    return q(m_ref.schema) + u'.' + q(m_ref.table);
}

void TableIoReader::prepare() {
    m_allColumns.clear();
    m_insertColumns.clear();
    m_forms.clear();
    m_temporal.clear();
    m_key.clear();
    m_lastKey.clear();
    m_offset = 0;
    m_done = false;
    m_ahead.reset();
    m_stream.reset();
    m_streamTried = false;
    m_counting.reset();
    m_countAfterOpen = false;
    switch (m_dialect) {
    case SqlDialect::mySql: prepareMySql(); break;
    case SqlDialect::postgreSql: preparePostgres(); break;
    case SqlDialect::sqlite: prepareSqlite(); break;
    case SqlDialect::generic:
    case SqlDialect::noSql:
        m_order = Order::single;
        m_selectList = QStringLiteral("*");
        break;
    }
}

void TableIoReader::prepareMySql() {
    const QString where =
        QStringLiteral(" WHERE TABLE_SCHEMA = ") + lit(m_ref.schema) + QStringLiteral(" AND TABLE_NAME = ") + lit(m_ref.table);
    const Rows cols = async::take(m_session.queryData(
        QStringLiteral("SELECT COLUMN_NAME AS name, DATA_TYPE AS type, EXTRA AS extra, DATETIME_PRECISION AS digits "
                       "FROM information_schema.COLUMNS") +
        where +
        QStringLiteral(" ORDER BY ORDINAL_POSITION")));
    QStringList select;
    for (const Row &c : cols) {
        const QString name = c.textOr(QStringLiteral("name"));
        m_allColumns << name;
        select << q(name);
        if (const auto form = table_io::temporalFormOf(c.textOr(QStringLiteral("type")).toLower(),
                                                       c.textOr(QStringLiteral("digits")).toInt()))
            m_temporal.insert(name, *form);
        if (c.textOr(QStringLiteral("extra")).contains(QLatin1String("GENERATED"), Qt::CaseInsensitive)) continue;
        m_insertColumns << name;
        m_forms << (c.textOr(QStringLiteral("type")).compare(QLatin1String("bit"), Qt::CaseInsensitive) == 0
                        ? sql_dump::ValueForm::number
                        : sql_dump::ValueForm::text);
    }
    if (m_allColumns.isEmpty()) throw AppException(QStringLiteral("Tabel tidak ditemukan: ") + m_ref.table);
    m_selectList = select.join(QStringLiteral(", "));
    const Rows key =
        async::take(m_session.queryData(QStringLiteral("SELECT COLUMN_NAME AS name FROM information_schema.STATISTICS") + where +
                                        QStringLiteral(" AND INDEX_NAME = 'PRIMARY' ORDER BY SEQ_IN_INDEX")));
    for (const Row &k : key) m_key << k.textOr(QStringLiteral("name"));
    m_order = m_key.isEmpty() ? Order::offset : Order::key;
}

void TableIoReader::preparePostgres() {
    const QString reg = lit(q(m_ref.schema.isEmpty() ? QStringLiteral("public") : m_ref.schema) + u'.' + q(m_ref.table)) +
                        QStringLiteral("::regclass");
    const Rows cols = async::take(m_session.queryData(
        QStringLiteral("SELECT a.attname AS name, a.attgenerated::text AS generated, a.atttypid::int AS type "
                       "FROM pg_catalog.pg_attribute a "
                       "WHERE a.attrelid = ") +
        reg + QStringLiteral(" AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum")));
    QStringList select;
    for (const Row &c : cols) {
        const QString name = c.textOr(QStringLiteral("name"));
        m_allColumns << name;
        select << q(name);
        // date, timestamp, timestamp with time zone
        const int type = c.textOr(QStringLiteral("type")).toInt();
        if (type == 1082) m_temporal.insert(name, {table_io::TemporalForm::Kind::date, 0});
        if (type == 1114) m_temporal.insert(name, {table_io::TemporalForm::Kind::dateTime, -1});
        if (type == 1184) m_temporal.insert(name, {table_io::TemporalForm::Kind::dateTimeZone, -1});
        if (!c.textOr(QStringLiteral("generated")).isEmpty()) continue;
        m_insertColumns << name;
        m_forms << sql_dump::ValueForm::text;
    }
    if (m_allColumns.isEmpty()) throw AppException(QStringLiteral("Tabel tidak ditemukan: ") + m_ref.table);
    m_selectList = select.join(QStringLiteral(", "));
    const Rows key = async::take(m_session.queryData(
        QStringLiteral("SELECT a.attname AS name FROM pg_catalog.pg_index i JOIN pg_catalog.pg_attribute a ON "
                       "a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) WHERE i.indrelid = ") +
        reg + QStringLiteral(" AND i.indisprimary ORDER BY array_position(i.indkey::int2[], a.attnum)")));
    for (const Row &k : key) m_key << k.textOr(QStringLiteral("name"));
    if (!m_key.isEmpty()) {
        m_order = Order::key;
        return;
    }
    const Rows kind = async::take(
        m_session.queryData(QStringLiteral("SELECT relkind::text AS kind FROM pg_catalog.pg_class WHERE oid = ") + reg));
    if (!kind.isEmpty() && kind.first().textOr(QStringLiteral("kind")) == QLatin1String("r")) {
        m_order = Order::address;
        m_addressExpr = QStringLiteral("ctid");
    } else {
        m_order = Order::offset;
    }
}

void TableIoReader::prepareSqlite() {
    const Rows cols = async::take(m_session.queryData(QStringLiteral("PRAGMA table_xinfo(") + lit(m_ref.table) + u')'));
    QStringList select;
    QList<QPair<int, QString>> pk;
    for (const Row &c : cols) {
        const QString name = c.textOr(QStringLiteral("name"));
        const int hidden = c.textOr(QStringLiteral("hidden")).toInt();
        if (hidden == 1) continue; // hidden columns of virtual tables
        m_allColumns << name;
        select << (m_literals ? QStringLiteral("quote(") + q(name) + QStringLiteral(") AS ") + q(name) : q(name));
        const int pkPos = c.textOr(QStringLiteral("pk")).toInt();
        if (pkPos > 0) pk.append({pkPos, name});
        if (hidden != 0) continue; // generated columns
        m_insertColumns << name;
        m_forms << (m_literals ? sql_dump::ValueForm::literal : sql_dump::ValueForm::text);
    }
    if (m_allColumns.isEmpty()) throw AppException(QStringLiteral("Tabel tidak ditemukan: ") + m_ref.table);
    m_selectList = select.join(QStringLiteral(", "));
    std::sort(pk.begin(), pk.end());
    for (const auto &p : pk) m_key << p.second;
    if (!m_key.isEmpty()) {
        m_order = Order::key;
    } else {
        m_order = Order::address;
        m_addressExpr = QStringLiteral("rowid");
    }
}

QString TableIoReader::keyColumn(const QString &name) const { return from() + u'.' + q(name); }

QString TableIoReader::keyCondition() const {
    // (k1 > v1) OR (k1 = v1 AND k2 > v2) OR ...: every engine plans this as a range.
    QStringList alternatives;
    for (qsizetype i = 0; i < m_key.size(); ++i) {
        QStringList parts;
        for (qsizetype j = 0; j < i; ++j) parts << keyColumn(m_key[j]) + QStringLiteral(" = ") + m_lastKey[j];
        parts << keyColumn(m_key[i]) + QStringLiteral(" > ") + m_lastKey[i];
        alternatives << u'(' + parts.join(QStringLiteral(" AND ")) + u')';
    }
    return alternatives.join(QStringLiteral(" OR "));
}

QString TableIoReader::pageQuery() {
    const QString limit = QStringLiteral(" LIMIT ") + QString::number(m_pageSize);
    QString sql;
    switch (m_order) {
    case Order::single:
        sql = QStringLiteral("SELECT * FROM ") + from();
        m_done = true;
        break;
    case Order::key: {
        QStringList order;
        for (const QString &k : m_key) order << keyColumn(k);
        sql = QStringLiteral("SELECT ") + m_selectList + QStringLiteral(" FROM ") + from();
        if (!m_lastKey.isEmpty()) sql += QStringLiteral(" WHERE ") + keyCondition();
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")) + limit;
        break;
    }
    case Order::address: {
        const QString address = m_dialect == SqlDialect::postgreSql ? m_addressExpr + QStringLiteral("::text") : m_addressExpr;
        sql = QStringLiteral("SELECT ") + address + QStringLiteral(" AS ") + q(kAddressColumn) + QStringLiteral(", ") +
              m_selectList + QStringLiteral(" FROM ") + from();
        if (!m_lastKey.isEmpty()) {
            sql += QStringLiteral(" WHERE ") + m_addressExpr + QStringLiteral(" > ") + m_lastKey.first();
            if (m_dialect == SqlDialect::postgreSql) sql += QStringLiteral("::tid");
        }
        sql += QStringLiteral(" ORDER BY ") + m_addressExpr + limit;
        break;
    }
    case Order::offset:
        sql = QStringLiteral("SELECT ") + m_selectList + QStringLiteral(" FROM ") + from() + limit + QStringLiteral(" OFFSET ") +
              QString::number(m_offset);
        break;
    }
    return sql;
}

QString TableIoReader::streamQuery() const {
    QString sql = QStringLiteral("SELECT ") + m_selectList + QStringLiteral(" FROM ") + from();
    if (m_order == Order::key) {
        QStringList order;
        for (const QString &k : m_key) order << keyColumn(k);
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    } else if (m_order == Order::address) {
        sql += QStringLiteral(" ORDER BY ") + m_addressExpr;
    }
    return sql;
}

bool TableIoReader::streamsNext() const { return !m_streamTried && !m_pages && m_order != Order::single && !m_ahead && m_offset == 0; }

Rows TableIoReader::nextPage() {
    if (streamsNext()) {
        m_streamTried = true;
        // A session that cannot open a stream (none of its kind, no second connection) is read
        // in pages.
        m_stream = m_session.openRowStream(streamQuery());
        if (m_countAfterOpen) {
            m_countAfterOpen = false;
            startCount();
        }
    }
    if (m_stream) {
        if (m_done) return {};
        Rows rows = m_stream->next();
        if (rows.isEmpty()) {
            m_done = true;
            m_stream.reset();
        }
        return rows;
    }
    if (m_done && !m_ahead) return {};
    Rows rows;
    if (m_ahead) {
        QFuture<Rows> ahead = *m_ahead;
        m_ahead.reset();
        rows = async::take(ahead);
    } else {
        rows = async::take(m_session.queryData(pageQuery()));
    }
    if (m_order != Order::single && rows.size() < m_pageSize) m_done = true;
    if (rows.isEmpty()) {
        m_done = true;
        return rows;
    }
    m_offset += rows.size();
    const Row &last = rows.last();
    m_lastKey.clear();
    if (m_order == Order::key) {
        for (const QString &k : m_key) {
            const QVariant v = last.value(k);
            m_lastKey << (m_literals && v.typeId() == QMetaType::QString ? v.toString() : sql_dump::literal(v, m_dialect));
        }
    } else if (m_order == Order::address) {
        const QVariant v = last.value(kAddressColumn);
        m_lastKey << (m_dialect == SqlDialect::postgreSql ? lit(v.toString()) : v.toString());
    }
    if (!m_done) m_ahead = m_session.queryData(pageQuery());
    if (m_order == Order::address)
        for (Row &r : rows) r.remove(kAddressColumn);
    return rows;
}

void TableIoReader::startCount() {
    // A stream about to open asks the session for its settings first: the count goes after.
    if (streamsNext()) {
        m_countAfterOpen = true;
        return;
    }
    queryCount();
}

void TableIoReader::queryCount() {
    if (!m_counting) m_counting = m_session.queryData(QStringLiteral("SELECT COUNT(*) AS n FROM ") + from());
}

bool TableIoReader::countReady() const { return m_counting && m_counting->isFinished(); }

qint64 TableIoReader::count() {
    // Asked for before any read, the count cannot wait for a stream to open.
    m_countAfterOpen = false;
    queryCount();
    const QFuture<Rows> counting = *m_counting;
    m_counting.reset();
    const Rows r = async::take(counting);
    if (r.isEmpty() || r.first().isEmpty()) return 0;
    return r.first().entries().first().second.toLongLong();
}
