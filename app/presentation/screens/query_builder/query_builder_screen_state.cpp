#include "presentation/screens/query_builder/query_builder_screen_state.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/engine_dialect.h"

namespace {

using QbRe = QRegularExpression;

// The reader's patterns, written as the ECMAScript originals. Only the blank patterns take
// Unicode blanks; the others keep \w and \s to ASCII as ECMAScript does.
struct QbPatterns {
    const QbRe blankRun{R"re(\s+)re", QbRe::UseUnicodePropertiesOption};
    const QbRe finalSemicolon{R"re(;\s*$)re", QbRe::UseUnicodePropertiesOption};
    const QbRe selectKeyword{R"re(^select\s+)re", QbRe::CaseInsensitiveOption};
    const QbRe distinctTest{R"re(^distinct\b)re", QbRe::CaseInsensitiveOption};
    const QbRe distinctRemoval{R"re(^distinct\s+)re", QbRe::CaseInsensitiveOption};
    const QbRe firstJoin{R"re((?:inner|left|right|full|cross)\s+join\s)re", QbRe::CaseInsensitiveOption};
    const QbRe fromTable{
        R"re(^((?:`[^`]+`|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*)(?:\.(?:`[^`]+`|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*))?)\s+(\w+)$)re",
        QbRe::CaseInsensitiveOption};
    const QbRe join{
        R"re((inner|left|right|full|cross)\s+join\s+((?:`[^`]+`|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*)(?:\.(?:`[^`]+`|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*))?)\s+(\w+)(?:\s+on\s+(.+?))?(?=\s+(?:inner|left|right|full|cross)\s+join\s|\s*$))re",
        QbRe::CaseInsensitiveOption};
    const QbRe onEquality{
        R"re((\w+)\.(`[^`]+`|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*)\s*=\s*(\w+)\.(`[^`]+`|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*))re"};
    const QbRe columnRef{R"re(^(\w+)\.(`[^`]+`|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*|\*)$)re"};
    const QbRe schemaAndTable{R"re(^(`[^`]+`|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*)\.(`[^`]+`|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*)$)re"};
    const QbRe aggregateItem{
        R"re(^(count|sum|avg|min|max)\s*\(\s*(.+?)\s*\)\s*(?:as\s+(`[^`]+`|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*))?$)re",
        QbRe::CaseInsensitiveOption};
    const QbRe plainItem{R"re(^(.+?)(?:\s+as\s+(`[^`]+`|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*))?$)re", QbRe::CaseInsensitiveOption};
    const QbRe conditionHead{
        R"re(^(?:(and|or)\s+)?(?:(count|sum|avg|min|max)\s*\(\s*)?(\w+)\.(`[^`]+`|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*)\s*\)?\s*(is not null|is null|not in|in|like|between|>=|<=|!=|=|>|<))re",
        QbRe::CaseInsensitiveOption};
    const QbRe inList{R"re(^\(([^)]*)\))re"};
    const QbRe betweenBounds{R"re(^('(?:[^']|'')*'|[^\s]+)\s+and\s+('(?:[^']|'')*'|[^\s]+))re", QbRe::CaseInsensitiveOption};
    const QbRe singleValue{R"re(^('(?:[^']|'')*'|[^\s]+))re"};
    const QbRe orderItem{R"re(^(.+?)(?:\s+(asc|desc))?$)re", QbRe::CaseInsensitiveOption};
    const QbRe limit{R"re(limit\s+(\d+))re", QbRe::CaseInsensitiveOption};
};

const QbPatterns &qbPatterns() {
    static const QbPatterns p;
    return p;
}

// A whole number: optional sign, then decimal digits or hexadecimal digits after 0x.
std::optional<qlonglong> qbWholeNumber(const QString &text) {
    static const QbRe integer(QStringLiteral("^([+-]?)(?:0[xX]([0-9A-Fa-f]+)|([0-9]+))$"));
    const auto m = integer.match(text);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    qlonglong value = 0;
    if (m.capturedLength(2) > 0)
        value = m.captured(2).toLongLong(&ok, 16);
    else
        value = m.captured(3).toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return m.captured(1) == QLatin1String("-") ? -value : value;
}

// A whole number or a floating-point number (fraction, exponent, NaN, Infinity).
bool qbReadsAsNumber(const QString &text) {
    static const QbRe real(QStringLiteral(R"re(^[+-]?(?:NaN|Infinity|(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)$)re"));
    return qbWholeNumber(text).has_value() || real.match(text).hasMatch();
}

// The text from `start` to `end`; out of order or out of range is an error, which the reader
// turns into its partial mark.
QString qbSlice(const QString &text, qsizetype start, qsizetype end) {
    if (start < 0 || end < start || end > text.size()) throw std::out_of_range("clause bounds");
    return text.mid(start, end - start);
}

QString qbSliceFrom(const QString &text, qsizetype start) { return qbSlice(text, start, text.size()); }

QString qbAfter(const QString &text, const QRegularExpressionMatch &m) { return text.mid(m.capturedEnd(0)); }

// The rows of a finished future, or none when it failed or was cancelled.
std::optional<Rows> qbRowsOf(QFuture<Rows> f) {
    try {
        f.waitForFinished();
        if (f.resultCount() > 0) return f.result();
    } catch (...) {
    }
    return std::nullopt;
}

// The first of the keys holding a value, as text; empty when none does.
QString qbFirstPresent(const Row &row, QLatin1String key, QLatin1String fallback) {
    if (!row.isNull(key)) return row.text(key);
    if (!row.isNull(fallback)) return row.text(fallback);
    return QString();
}

} // namespace

quint64 _Cond::nextIdentity() {
    static quint64 next = 0;
    return ++next;
}

QString _AggLabel::label(_Agg agg) {
    return agg == _Agg::none ? QStringLiteral("none") : sqlFn(agg);
}

QString _AggLabel::sqlFn(_Agg agg) {
    switch (agg) {
    case _Agg::none: break;
    case _Agg::count: return QStringLiteral("COUNT");
    case _Agg::sum: return QStringLiteral("SUM");
    case _Agg::avg: return QStringLiteral("AVG");
    case _Agg::min: return QStringLiteral("MIN");
    case _Agg::max: return QStringLiteral("MAX");
    }
    return QString();
}

QString _AggLabel::text(_Agg agg) {
    const QString fn = agg == _Agg::none ? QStringLiteral("none") : sqlFn(agg).toLower();
    return QStringLiteral("_Agg.") + fn;
}

QString _TableNode::shortName() const {
    const qsizetype dot = table.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? table : table.mid(dot + 1);
}

// What one reading of a SELECT text carries from its first steps to its last.
struct _QueryBuilderScreenState::Hydration {
    QString sql;
    QString s;
    QString l;
    qsizetype w = -1, g = -1, h = -1, o = -1, m = -1;
    QString selectList;
    AliasMap aliases;
    QList<std::pair<QString, QString>> pendingJoins; // keyword, ON text
    bool partial = false;

    qsizetype end(const QList<qsizetype> &positions) const { return firstOf(positions, s.size()); }
};

_QueryBuilderScreenState::_QueryBuilderScreenState(QueryBuilderSource source, Hooks hooks, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_hooks(std::move(hooks)) {}

_QueryBuilderScreenState::~_QueryBuilderScreenState() = default;

SqlDialect _QueryBuilderScreenState::dialect() const {
    return m_source.session ? m_source.session->dialect() : dialectForEngine(m_source.engine);
}

bool _QueryBuilderScreenState::browsesAllDatabases() const {
    return m_source.session && m_source.session->capabilities().browsesAllDatabases;
}

void _QueryBuilderScreenState::rebuild() {
    if (m_hooks.rebuild) m_hooks.rebuild();
}

void _QueryBuilderScreenState::_snack(const QString &message) {
    if (m_hooks.snack) m_hooks.snack(message);
}

// --- aliases and quoting ---

QString _QueryBuilderScreenState::_letters(int index) {
    QString out;
    int i = std::max(index, 0);
    while (true) {
        out.prepend(QChar(u'a' + i % 26));
        if (i / 26 < 1) break;
        i = i / 26 - 1;
    }
    return out;
}

QString _QueryBuilderScreenState::_aliasFor(const QString &nodeId) const {
    for (int i = 0; i < _nodes.size(); ++i)
        if (_nodes[i].id == nodeId) return _letters(i);
    return QStringLiteral("t");
}

bool _QueryBuilderScreenState::_isPg() const { return dialect() == SqlDialect::postgreSql; }

QString _QueryBuilderScreenState::_q(const QString &identifier) const {
    const QString quote = _isPg() ? QStringLiteral("\"") : QStringLiteral("`");
    QString inner = identifier;
    inner.replace(quote, quote + quote);
    return quote + inner + quote;
}

QString _QueryBuilderScreenState::_qualifiedTable(const _TableNode &node) const {
    const qsizetype dot = node.table.indexOf(QLatin1Char('.'));
    if (dot > 0) return _q(node.table.left(dot)) + QLatin1Char('.') + _q(node.table.mid(dot + 1));
    // Unqualified, the server would look in its search path ("public"), not in the schema the
    // palette lists.
    const QString &schema = m_source.database;
    if (_isPg() && !browsesAllDatabases() && !schema.isEmpty() && schema != QLatin1String("public"))
        return _q(schema) + QLatin1Char('.') + _q(node.table);
    return _q(node.table);
}

QString _QueryBuilderScreenState::paletteName(const QString &table) const {
    const QString prefix = m_source.database + QLatin1Char('.');
    if (_isPg() && !browsesAllDatabases() && !m_source.database.isEmpty() && table.startsWith(prefix) &&
        table.size() > prefix.size())
        return table.mid(prefix.size());
    return table;
}

_TableNode *_QueryBuilderScreenState::_node(const QString &nodeId) {
    for (_TableNode &n : _nodes)
        if (n.id == nodeId) return &n;
    return nullptr;
}

const _TableNode *_QueryBuilderScreenState::_node(const QString &nodeId) const {
    for (const _TableNode &n : _nodes)
        if (n.id == nodeId) return &n;
    return nullptr;
}

// --- SQL text ---

QString _QueryBuilderScreenState::_generateSql() const {
    if (_nodes.isEmpty()) return kEmptyCanvas;
    const _TableNode &first = _nodes.first();
    const auto ref = [this](const QString &nodeId, const QString &column) {
        return _aliasFor(nodeId) + QLatin1Char('.') + _q(column);
    };

    QStringList items;
    for (const _TableNode &node : _nodes)
        for (const _ColumnDef &c : node.columns) {
            if (!c.selected) continue;
            QString e = ref(node.id, c.name);
            if (c.agg != _Agg::none) e = _AggLabel::sqlFn(c.agg) + QLatin1Char('(') + e + QLatin1Char(')');
            const QString alias = c.alias.value_or(QString()).trimmed();
            if (!alias.isEmpty()) e += QStringLiteral(" AS ") + _q(alias);
            items << e;
        }
    if (items.isEmpty()) items << _aliasFor(first.id) + QStringLiteral(".*");

    QString sql = QStringLiteral("SELECT ") + (_distinct ? QStringLiteral("DISTINCT ") : QString()) + QStringLiteral("\n  ") +
                  items.join(QStringLiteral(",\n  "));
    sql += QStringLiteral("\nFROM ") + _qualifiedTable(first) + QLatin1Char(' ') + _aliasFor(first.id);

    QSet<QString> placed{first.id};
    for (int i = 1; i < _nodes.size(); ++i) {
        const _TableNode &n = _nodes[i];
        const _JoinDef *found = nullptr;
        for (const _JoinDef &j : _joins)
            if ((j.leftId == n.id && placed.contains(j.rightId)) || (j.rightId == n.id && placed.contains(j.leftId))) {
                found = &j;
                break;
            }
        const QString target = _qualifiedTable(n) + QLatin1Char(' ') + _aliasFor(n.id);
        if (!found)
            sql += QStringLiteral("\nCROSS JOIN ") + target;
        else
            sql += QLatin1Char('\n') + found->type + QStringLiteral(" JOIN ") + target + QStringLiteral(" ON ") +
                   ref(found->leftId, found->leftCol) + QStringLiteral(" = ") + ref(found->rightId, found->rightCol);
        placed.insert(n.id);
    }

    const QString where = _condClause(_where, false);
    if (!where.isEmpty()) sql += QStringLiteral("\nWHERE ") + where;

    QStringList groups;
    for (const _ColRef &g : _groupBy)
        if (_node(g.nodeId)) groups << ref(g.nodeId, g.column);
    if (!groups.isEmpty()) sql += QStringLiteral("\nGROUP BY ") + groups.join(QStringLiteral(", "));

    const QString having = _condClause(_having, true);
    if (!having.isEmpty()) sql += QStringLiteral("\nHAVING ") + having;

    QStringList orders;
    for (const _OrderDef &o : _orders)
        if (_node(o.nodeId)) orders << ref(o.nodeId, o.column) + (o.asc ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    if (!orders.isEmpty()) sql += QStringLiteral("\nORDER BY ") + orders.join(QStringLiteral(", "));

    const auto limit = qbWholeNumber(_limitCtrl.text.trimmed());
    if (limit && *limit > 0) sql += QStringLiteral("\nLIMIT ") + QString::number(*limit);
    return sql + QLatin1Char(';');
}

QString _QueryBuilderScreenState::_condClause(const QList<_Cond> &conds, bool having) const {
    QString out;
    bool first = true;
    for (const _Cond &c : conds) {
        const _TableNode *node = _node(c.nodeId);
        if (!node) continue;
        QString e = _aliasFor(c.nodeId) + QLatin1Char('.') + _q(c.column);
        if (having && c.agg != _Agg::none) e = _AggLabel::sqlFn(c.agg) + QLatin1Char('(') + e + QLatin1Char(')');
        std::optional<QString> type;
        for (const _ColumnDef &col : node->columns)
            if (col.name == c.column) {
                type = col.type;
                break;
            }
        QString piece;
        if (c.op == QLatin1String("IS NULL") || c.op == QLatin1String("IS NOT NULL")) {
            piece = e + QLatin1Char(' ') + c.op;
        } else if (c.op == QLatin1String("IN") || c.op == QLatin1String("NOT IN")) {
            QStringList values;
            for (const QString &part : c.value.split(QLatin1Char(','))) {
                const QString v = part.trimmed();
                if (!v.isEmpty()) values << _formatScalar(v, type);
            }
            piece = e + QLatin1Char(' ') + c.op + QStringLiteral(" (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
        } else if (c.op == QLatin1String("BETWEEN")) {
            piece = e + QStringLiteral(" BETWEEN ") + _formatScalar(c.value, type) + QStringLiteral(" AND ") +
                    _formatScalar(c.value2, type);
        } else {
            piece = e + QLatin1Char(' ') + c.op + QLatin1Char(' ') + _formatScalar(c.value, type);
        }
        if (!first) out += QLatin1Char(' ') + c.connector + QLatin1Char(' ');
        out += piece;
        first = false;
    }
    return out;
}

QString _QueryBuilderScreenState::_formatScalar(const QString &value, const std::optional<QString> &type) const {
    const QString v = value.trimmed();
    if (v.toUpper() == QLatin1String("NULL")) return QStringLiteral("NULL");
    if (type && _isNumericType(*type) && qbReadsAsNumber(v)) return v;
    if (!type && qbReadsAsNumber(v)) return v;
    QString body = v;
    // MySQL reads a backslash in a literal as an escape: a value ending in one would open the
    // literal into the statement.
    if (dialect() == SqlDialect::mySql) body.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    body.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + body + QLatin1Char('\'');
}

bool _QueryBuilderScreenState::_isNumericType(const QString &type) {
    static const QStringList words = {"int",    "serial", "numeric", "decimal", "float",
                                      "double", "real",   "money",   "bit"};
    const QString t = type.toLower();
    return std::any_of(words.begin(), words.end(), [&t](const QString &w) { return t.contains(w); });
}

// --- loading ---

QFuture<Rows> _QueryBuilderScreenState::schemaOf(const QString &table) {
    if (m_source.getTableSchema) return m_source.getTableSchema(m_source.database, table);
    if (m_source.session) return m_source.session->getTableSchema(m_source.database, table);
    return async::failed<Rows>(QStringLiteral("no session"));
}

QFuture<void> _QueryBuilderScreenState::_loadTables() {
    QFuture<Rows> f;
    if (m_source.getTables)
        f = m_source.getTables(m_source.database);
    else if (m_source.session)
        f = m_source.session->getTables(m_source.database);
    else
        f = async::failed<Rows>(QStringLiteral("no session"));
    return async::ended(f).then(this, [this, f] {
        if (const auto rows = qbRowsOf(f)) {
            QStringList names;
            for (const Row &r : *rows) {
                const QString name = r.textOr(catalog::TableRow::name);
                if (!name.isEmpty()) names << name;
            }
            _tables = names;
        }
        _loadingTables = false;
        rebuild();
    });
}

QFuture<void> _QueryBuilderScreenState::_fetchColumns(const _TableNode &node) {
    const QString id = node.id;
    const QFuture<Rows> f = schemaOf(node.table);
    return async::ended(f).then(this, [this, id, f] {
        _TableNode *n = _node(id);
        if (!n) return;
        const auto rows = qbRowsOf(f);
        QList<_ColumnDef> columns;
        using C = catalog::ColumnRow;
        for (const Row &r : rows.value_or(Rows())) {
            _ColumnDef c;
            c.name = qbFirstPresent(r, C::Field, C::column_name);
            if (c.name.isEmpty()) continue;
            c.type = qbFirstPresent(r, C::Type, C::data_type);
            c.isPk = qbFirstPresent(r, C::Key, C::column_key).toUpper().contains(QLatin1String("PRI"));
            columns << c;
        }
        n->columns = columns;
        n->loading = false;
        n->unavailable = columns.isEmpty();
    });
}

QString _QueryBuilderScreenState::_addTable(const QString &table, std::optional<QPointF> at) {
    const int n = int(_nodes.size());
    _TableNode node;
    node.id = QStringLiteral("n") + QString::number(_nodeSeq++);
    node.table = table;
    node.pos = at.value_or(QPointF(40 + 40 * (n % 4), 40 + 40 * (n / 4) + 24 * n));
    _nodes << node;
    rebuild();
    _loadColumns(node.id);
    return node.id;
}

QFuture<void> _QueryBuilderScreenState::_loadColumns(const QString &nodeId) {
    const _TableNode *node = _node(nodeId);
    if (!node) return async::ready();
    return _fetchColumns(*node).then(this, [this] { rebuild(); });
}

void _QueryBuilderScreenState::_removeNode(const QString &nodeId) {
    _nodes.removeIf([&](const _TableNode &n) { return n.id == nodeId; });
    _joins.removeIf([&](const _JoinDef &j) { return j.leftId == nodeId || j.rightId == nodeId; });
    const auto names = [&](const auto &item) { return item.nodeId == nodeId; };
    _where.removeIf(names);
    _having.removeIf(names);
    _orders.removeIf(names);
    _groupBy.removeIf(names);
    rebuild();
}

// --- reading SQL back: helpers ---

qsizetype _QueryBuilderScreenState::firstOf(const QList<qsizetype> &positions, qsizetype length) {
    qsizetype best = length;
    for (qsizetype p : positions)
        if (p >= 0 && p < length) best = std::min(best, p);
    return best;
}

QStringList _QueryBuilderScreenState::_splitTop(const QString &text) {
    QStringList out;
    QString piece;
    bool quoted = false;
    int depth = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            piece += c;
        } else if (quoted) {
            piece += c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            piece += c;
        } else if (c == QLatin1Char(')')) {
            --depth;
            piece += c;
        } else if (c == QLatin1Char(',') && depth == 0) {
            out << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty()) out << piece;
    return out;
}

QString _QueryBuilderScreenState::_unq(const QString &text) {
    const QString t = text.trimmed();
    if (t.size() >= 2 && ((t.startsWith(QLatin1Char('`')) && t.endsWith(QLatin1Char('`'))) ||
                          (t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))))
        return t.mid(1, t.size() - 2);
    return t;
}

QString _QueryBuilderScreenState::_unqTable(const QString &text) {
    const auto m = qbPatterns().schemaAndTable.match(text);
    if (m.hasMatch()) return _unq(m.captured(1)) + QLatin1Char('.') + _unq(m.captured(2));
    return _unq(text);
}

std::optional<_QueryBuilderScreenState::QualifiedName> _QueryBuilderScreenState::_splitQualified(const QString &text) {
    const auto m = qbPatterns().schemaAndTable.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    return QualifiedName{m.captured(1), m.captured(2)};
}

std::optional<_QueryBuilderScreenState::ColumnRef> _QueryBuilderScreenState::_parseRef(const QString &text) {
    const auto m = qbPatterns().columnRef.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    return ColumnRef{m.captured(1), _unq(m.captured(2))};
}

QString _QueryBuilderScreenState::_unlit(const QString &text) const {
    const QString t = text.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('\'')) || !t.endsWith(QLatin1Char('\''))) return t;
    QString v = t.mid(1, t.size() - 2);
    v.replace(QStringLiteral("''"), QStringLiteral("'"));
    // The inverse of the backslash doubling that literals get on MySQL.
    if (dialect() == SqlDialect::mySql) v.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return v;
}

_Agg _QueryBuilderScreenState::_aggFrom(const QString &word) {
    const QString w = word.toUpper();
    if (w == QLatin1String("COUNT")) return _Agg::count;
    if (w == QLatin1String("SUM")) return _Agg::sum;
    if (w == QLatin1String("AVG")) return _Agg::avg;
    if (w == QLatin1String("MIN")) return _Agg::min;
    if (w == QLatin1String("MAX")) return _Agg::max;
    return _Agg::none;
}

_ColumnDef *_QueryBuilderScreenState::_findCol(const std::optional<QString> &nodeId, const QString &name) {
    if (!nodeId) return nullptr;
    _TableNode *node = _node(*nodeId);
    if (!node) return nullptr;
    for (_ColumnDef &c : node->columns)
        if (c.name == name) return &c;
    return nullptr;
}

_TableNode _QueryBuilderScreenState::_makeNode(const QString &table, int index) {
    _TableNode node;
    node.id = QStringLiteral("n") + QString::number(_nodeSeq++);
    node.table = table;
    node.pos = QPointF(40 + 270 * (index % 3), 40 + 300 * (index / 3));
    return node;
}

bool _QueryBuilderScreenState::_applySelectItem(const QString &item, const AliasMap &aliases) {
    const auto lookup = [&aliases](const QString &alias) -> std::optional<QString> {
        const auto it = aliases.constFind(alias.toLower());
        if (it == aliases.constEnd()) return std::nullopt;
        return *it;
    };
    const auto agg = qbPatterns().aggregateItem.match(item);
    if (agg.hasMatch()) {
        const auto ref = _parseRef(agg.captured(2));
        if (!ref) return false;
        _ColumnDef *c = _findCol(lookup(ref->alias), ref->column);
        if (!c) return false;
        c->selected = true;
        c->agg = _aggFrom(agg.captured(1));
        if (agg.capturedLength(3) > 0) c->alias = _unq(agg.captured(3));
        return true;
    }
    const auto plain = qbPatterns().plainItem.match(item);
    const QString expression = plain.hasMatch() ? plain.captured(1).trimmed() : item;
    const auto ref = _parseRef(expression);
    if (!ref) return false;
    const auto nodeId = lookup(ref->alias);
    _TableNode *node = nodeId ? _node(*nodeId) : nullptr;
    if (!node) return false;
    if (ref->column == QLatin1String("*")) {
        for (_ColumnDef &c : node->columns) c.selected = true;
        return true;
    }
    _ColumnDef *c = _findCol(nodeId, ref->column);
    if (!c) return false;
    c->selected = true;
    if (plain.hasMatch() && plain.capturedLength(2) > 0) c->alias = _unq(plain.captured(2));
    return true;
}

QList<_Cond> _QueryBuilderScreenState::_parseConds(const QString &text, const AliasMap &aliases, bool having) {
    const QbPatterns &p = qbPatterns();
    QList<_Cond> out;
    const QString all = text.trimmed();
    // A view of what is left, so that a long clause is not copied once per condition.
    QStringView rest(all);
    const auto leftTrimmed = [](QStringView v) {
        while (!v.isEmpty() && v.front().isSpace()) v = v.mid(1);
        return v;
    };
    while (!rest.isEmpty()) {
        const qsizetype startSize = rest.size();
        const auto head = p.conditionHead.match(rest);
        if (!head.hasMatch()) break;
        _Cond c;
        c.connector = head.capturedLength(1) > 0 ? head.captured(1).toUpper() : QStringLiteral("AND");
        const QString aggWord = head.captured(2);
        const QString alias = head.captured(3);
        c.column = _unq(head.captured(4));
        c.op = head.captured(5).toUpper();
        rest = leftTrimmed(rest.mid(head.capturedEnd(0)));
        if (c.op == QLatin1String("IN") || c.op == QLatin1String("NOT IN")) {
            const auto list = p.inList.match(rest);
            if (list.hasMatch()) {
                QStringList values;
                for (const QString &piece : list.captured(1).split(QLatin1Char(','))) values << _unlit(piece.trimmed());
                c.value = values.join(QStringLiteral(", "));
                rest = rest.mid(list.capturedEnd(0));
            }
        } else if (c.op == QLatin1String("BETWEEN")) {
            const auto bounds = p.betweenBounds.match(rest);
            if (bounds.hasMatch()) {
                c.value = _unlit(bounds.captured(1));
                c.value2 = _unlit(bounds.captured(2));
                rest = rest.mid(bounds.capturedEnd(0));
            }
        } else if (c.op != QLatin1String("IS NULL") && c.op != QLatin1String("IS NOT NULL")) {
            const auto single = p.singleValue.match(rest);
            if (single.hasMatch()) {
                c.value = _unlit(single.captured(1));
                rest = rest.mid(single.capturedEnd(0));
            }
        }
        const auto it = aliases.constFind(alias.toLower());
        if (it != aliases.constEnd() && _node(*it)) {
            c.nodeId = *it;
            c.agg = having && !aggWord.isEmpty() ? _aggFrom(aggWord) : _Agg::none;
            out << c;
        }
        rest = leftTrimmed(rest);
        // The text only ever loses its front, so an unchanged length means nothing was read.
        if (rest.size() == startSize) break;
    }
    return out;
}

// --- reading SQL back: the steps ---

bool _QueryBuilderScreenState::readHead(Hydration &run, QList<_TableNode> &placed) {
    const QbPatterns &p = qbPatterns();
    // 1. One blank for every run of blanks, trimmed, without the final semicolon.
    QString s = QString(run.sql).replace(p.blankRun, QStringLiteral(" ")).trimmed();
    const auto semicolon = p.finalSemicolon.match(s);
    if (semicolon.hasMatch()) s = s.left(semicolon.capturedStart(0));
    run.s = s;
    run.l = s.toLower();
    // 2. Not a SELECT with a FROM: nothing to read.
    if (!run.l.contains(QLatin1String("select")) || !run.l.contains(QLatin1String(" from "))) return false;
    // 3. Clause markers.
    run.w = run.l.indexOf(QLatin1String(" where "));
    run.g = run.l.indexOf(QLatin1String(" group by "));
    run.h = run.l.indexOf(QLatin1String(" having "));
    run.o = run.l.indexOf(QLatin1String(" order by "));
    run.m = run.l.indexOf(QLatin1String(" limit "));
    const QString head = qbSlice(s, 0, run.end({run.w, run.g, run.h, run.o, run.m}));
    // 4. Select list and FROM text.
    const qsizetype from = head.toLower().indexOf(QLatin1String(" from "));
    if (from < 0) return false;
    QString selectList = qbSlice(head, 0, from).trimmed();
    const auto select = p.selectKeyword.match(selectList);
    if (select.hasMatch()) selectList = qbAfter(selectList, select);
    const QString fromText = qbSliceFrom(head, from + 6).trimmed();
    // 5. DISTINCT stays on even when the FROM table cannot be read.
    if (p.distinctTest.match(selectList).hasMatch()) {
        _distinct = true;
        const auto removal = p.distinctRemoval.match(selectList);
        if (removal.hasMatch()) selectList = qbAfter(selectList, removal);
    }
    run.selectList = selectList;
    // 6. The FROM table with its alias.
    const auto firstJoin = p.firstJoin.match(fromText);
    const QString base = (firstJoin.hasMatch() ? fromText.left(firstJoin.capturedStart(0)) : fromText).trimmed();
    const auto table = p.fromTable.match(base);
    if (!table.hasMatch()) return false;
    placed << _makeNode(paletteName(_unqTable(table.captured(1))), 0);
    run.aliases.insert(table.captured(2).toLower(), placed.last().id);
    // 7. Typed joins with an alias; a join without ON places its table only.
    auto joins = p.join.globalMatch(fromText);
    while (joins.hasNext()) {
        const auto j = joins.next();
        const QString keyword = j.captured(1).toUpper();
        placed << _makeNode(paletteName(_unqTable(j.captured(2))), int(placed.size()));
        run.aliases.insert(j.captured(3).toLower(), placed.last().id);
        if (keyword == QLatin1String("CROSS")) continue;
        const QString on = j.captured(4).trimmed();
        if (!on.isEmpty()) run.pendingJoins.append({keyword, on});
    }
    return true;
}

void _QueryBuilderScreenState::readRest(Hydration &run) {
    const QbPatterns &p = qbPatterns();
    const auto nodeOf = [&run](const QString &alias) -> std::optional<QString> {
        const auto it = run.aliases.constFind(alias.toLower());
        if (it == run.aliases.constEnd()) return std::nullopt;
        return *it;
    };
    // 9. The first equality of each ON text.
    for (const auto &[keyword, on] : run.pendingJoins) {
        const auto eq = p.onEquality.match(on);
        const auto left = eq.hasMatch() ? nodeOf(eq.captured(1)) : std::nullopt;
        const auto right = eq.hasMatch() ? nodeOf(eq.captured(3)) : std::nullopt;
        if (!left || !right) {
            run.partial = true;
            continue;
        }
        _joins << _JoinDef{*left, _unq(eq.captured(2)), *right, _unq(eq.captured(4)), keyword};
    }
    // 10. The SELECT list.
    for (const QString &piece : _splitTop(run.selectList)) {
        const QString item = piece.trimmed();
        if (item.isEmpty()) continue;
        if (!_applySelectItem(item, run.aliases)) run.partial = true;
    }
    // 11. WHERE.
    if (run.w >= 0)
        _where << _parseConds(qbSlice(run.s, run.w + 7, run.end({run.g, run.h, run.o, run.m})), run.aliases, false);
    // 12. GROUP BY.
    if (run.g >= 0) {
        for (const QString &piece : _splitTop(qbSlice(run.s, run.g + 10, run.end({run.h, run.o, run.m})))) {
            const auto ref = _parseRef(piece);
            const auto nodeId = ref ? nodeOf(ref->alias) : std::nullopt;
            if (!nodeId) {
                run.partial = true;
                continue;
            }
            const _ColRef item{*nodeId, ref->column};
            if (!_groupBy.contains(item)) _groupBy << item;
        }
    }
    // 13. HAVING.
    if (run.h >= 0) _having << _parseConds(qbSlice(run.s, run.h + 8, run.end({run.o, run.m})), run.aliases, true);
    // 14. ORDER BY.
    if (run.o >= 0) {
        for (const QString &piece : _splitTop(qbSlice(run.s, run.o + 10, run.end({run.m})))) {
            const QString item = piece.trimmed();
            if (item.isEmpty()) continue;
            const auto order = p.orderItem.match(item);
            const auto ref = order.hasMatch() ? _parseRef(order.captured(1).trimmed()) : std::nullopt;
            const auto nodeId = ref ? nodeOf(ref->alias) : std::nullopt;
            if (!nodeId) {
                run.partial = true;
                continue;
            }
            _orders << _OrderDef{*nodeId, ref->column, order.captured(2).toUpper() != QLatin1String("DESC")};
        }
    }
    // 15. LIMIT.
    if (run.m >= 0) {
        const auto limit = p.limit.match(run.s);
        if (limit.hasMatch()) _limitCtrl.text = limit.captured(1);
    }
}

void _QueryBuilderScreenState::endHydration(const Hydration &run) {
    rebuild();
    if (_nodes.isEmpty())
        _snack(kUnparsable);
    else if (run.partial)
        _snack(kPartlyParsed);
}

QFuture<void> _QueryBuilderScreenState::_hydrateFromSql(const QString &sql) {
    auto run = std::make_shared<Hydration>();
    run->sql = sql;
    QList<_TableNode> placed;
    try {
        if (!readHead(*run, placed)) return async::ready();
    } catch (const std::exception &) {
        run->partial = true;
        endHydration(*run);
        return async::ready();
    }
    // 8. Place the tables, then load all their columns together.
    _nodes << placed;
    rebuild();
    QList<QFuture<void>> loads;
    for (const _TableNode &node : placed) loads << _fetchColumns(node);
    return QtFuture::whenAll(loads.begin(), loads.end()).then(this, [this, run](const QList<QFuture<void>> &) {
        try {
            readRest(*run);
        } catch (const std::exception &) {
            run->partial = true;
        }
        endHydration(*run);
    });
}
