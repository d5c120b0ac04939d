#pragma once
// The visual query builder's state without its widgets: the query model (tables on the canvas,
// joins, ticked columns, conditions, grouping, order, DISTINCT and LIMIT), the SELECT text it
// makes, the loaders that fill it from the database session, and the reader that turns an
// existing SELECT back into it. The screen owns one, draws it and edits its fields; the state
// tells it through two hooks: `rebuild` (draw again) and `snack` (a 3-second message).
//
// Contract:
// - Everything runs on the thread that owns the state. Session answers continue on the state
//   (`.then(this, ...)`), so a state destroyed with its screen gets no rebuild and no message.
// - Lists keep insertion order, which is the order of output. Joins, conditions, orders and
//   GROUP BY items refer to nodes by id and to columns by exact name; generation skips items
//   whose node is gone. Aliases are not stored: a node's alias follows its place in `_nodes`.
// - Identifiers are quoted with double quotes for the PostgreSQL family and backticks for every
//   other engine, the quote character doubled inside. Literals double single quotes, and on the
//   MySQL family backslashes too. On the PostgreSQL family a table named without a schema is
//   written with the screen's schema when that is not "public" (never in browse-all mode,
//   where the tables come as "schema.table").
// - The loaders never fail: a failing or empty column load marks the node unavailable, a
//   failing table load leaves the palette empty; neither shows a message.
// - `_hydrateFromSql` is a pattern reader over the text `_generateSql` writes, not a grammar:
//   it reads what it can, gives up silently when the FROM clause is unreadable, and says by a
//   snack when it read nothing or only a part.
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/row.h"
#include "domain/services/db/sql_dialect.h"

class BaseSession;

// Aggregates of a select item or a HAVING condition.
enum class _Agg { none, count, sum, avg, min, max };

struct _AggLabel {
    static QString label(_Agg agg); // menu label: "none", "COUNT", ...
    static QString sqlFn(_Agg agg); // SQL function word; empty for none
    static QString text(_Agg agg);  // "_Agg.count"
};

struct _ColumnDef {
    QString name;
    QString type;
    bool isPk = false;
    bool selected = false;
    _Agg agg = _Agg::none;
    std::optional<QString> alias; // none means no alias; the editors never store it empty
};

struct _TableNode {
    QString id;    // "n" + the node sequence number at creation
    QString table; // as the session lists it; "schema.table" for some engines
    QPointF pos;   // top-left corner on the canvas
    QList<_ColumnDef> columns;
    bool loading = true;
    bool unavailable = false;

    // The part after the last "."; the whole name without a dot.
    QString shortName() const;
};

struct _JoinDef {
    QString leftId;
    QString leftCol;
    QString rightId;
    QString rightCol;
    QString type; // the keyword before " JOIN ": INNER, LEFT, RIGHT, FULL, or as read
};

struct _Cond {
    QString nodeId;
    QString column;
    QString op;     // "=", "!=", ">", "<", ">=", "<=", "LIKE", "IN", "NOT IN", "IS NULL", "IS NOT NULL", "BETWEEN"
    QString value;  // IN / NOT IN: comma-separated; BETWEEN: the lower bound
    QString value2; // BETWEEN: the upper bound
    QString connector = QStringLiteral("AND"); // to the condition before; unwritten on the first
    _Agg agg = _Agg::none;                      // HAVING only
    // Who the condition is, kept by copies: the clause panel's value fields stay with their
    // condition when a row above it goes.
    quint64 identity = nextIdentity();
    static quint64 nextIdentity();
};

struct _OrderDef {
    QString nodeId;
    QString column;
    bool asc = true;
};

struct _ColRef {
    QString nodeId;
    QString column;
    bool operator==(const _ColRef &other) const { return nodeId == other.nodeId && column == other.column; }
};

// A text field's content as the model sees it; the screen keeps its field in step with it.
struct TextFieldController {
    QString text;
};

// Where the builder's tables and columns come from. With a session, its dialect and its
// catalogue; an engine name alone decides the dialect through dialectForEngine. The two
// catalogue functions, when set, stand in for the session's getTables and getTableSchema.
struct QueryBuilderSource {
    std::shared_ptr<BaseSession> session;
    QString engine;
    QString database; // the screen's database (PostgreSQL: its schema)
    std::function<QFuture<Rows>(const QString &database)> getTables;
    std::function<QFuture<Rows>(const QString &database, const QString &table)> getTableSchema;
};

class _QueryBuilderScreenState : public QObject {
public:
    struct Hooks {
        std::function<void()> rebuild;
        std::function<void(const QString &)> snack;
    };

    static constexpr QLatin1String kEmptyCanvas{"-- Tambahkan tabel ke kanvas untuk mulai membangun query"};
    static constexpr QLatin1String kUnparsable{"Query tidak bisa diparse, mulai dari kanvas kosong."};
    static constexpr QLatin1String kPartlyParsed{"Sebagian query tidak bisa diparse, mulai dari yang terbaca."};

    _QueryBuilderScreenState(QueryBuilderSource source, Hooks hooks, QObject *parent = nullptr);
    ~_QueryBuilderScreenState() override;

    // --- the model ---
    QStringList _tables;
    bool _loadingTables = true;
    QString _search;
    QList<_TableNode> _nodes;
    QList<_JoinDef> _joins;
    int _nodeSeq = 0; // never reset, not even by clearing the canvas
    QList<_Cond> _where;
    QList<_Cond> _having;
    QList<_OrderDef> _orders;
    QList<_ColRef> _groupBy;
    bool _distinct = false;
    TextFieldController _limitCtrl;

    // --- aliases, quoting, SQL text ---
    QString _aliasFor(const QString &nodeId) const; // "t" when no node has the id
    static QString _letters(int index);             // 0 a, 25 z, 26 aa, 702 aaa
    bool _isPg() const;
    QString _q(const QString &identifier) const;
    QString _qualifiedTable(const _TableNode &node) const;
    _TableNode *_node(const QString &nodeId);
    const _TableNode *_node(const QString &nodeId) const;
    QString _generateSql() const;
    QString _condClause(const QList<_Cond> &conds, bool having) const;
    QString _formatScalar(const QString &value, const std::optional<QString> &type) const;
    static bool _isNumericType(const QString &type);

    // --- loading ---
    QFuture<void> _loadTables();
    // Fills the node's columns without rebuilding; the node is found again by id when the
    // answer comes, so a node removed meanwhile is left alone.
    QFuture<void> _fetchColumns(const _TableNode &node);

    // --- canvas operations the screen and the tests share ---
    // A new node at `at`, else at the next cascade position; its columns load and rebuild.
    QString _addTable(const QString &table, std::optional<QPointF> at = std::nullopt);
    QFuture<void> _loadColumns(const QString &nodeId);
    // Takes the node off the canvas with every join, condition, order and GROUP BY item naming it.
    void _removeNode(const QString &nodeId);

    // --- reading SQL back ---
    QFuture<void> _hydrateFromSql(const QString &sql);

    using AliasMap = QHash<QString, QString>; // lower-cased SQL alias -> node id
    struct QualifiedName {
        QString schema;
        QString table;
    };
    struct ColumnRef {
        QString alias;
        QString column;
    };
    static qsizetype firstOf(const QList<qsizetype> &positions, qsizetype length);
    static QStringList _splitTop(const QString &text);
    static QString _unq(const QString &text);
    static QString _unqTable(const QString &text);
    static std::optional<QualifiedName> _splitQualified(const QString &text);
    static std::optional<ColumnRef> _parseRef(const QString &text);
    QString _unlit(const QString &text) const;
    static _Agg _aggFrom(const QString &word);
    _ColumnDef *_findCol(const std::optional<QString> &nodeId, const QString &name);
    _TableNode _makeNode(const QString &table, int index);
    bool _applySelectItem(const QString &item, const AliasMap &aliases);
    QList<_Cond> _parseConds(const QString &text, const AliasMap &aliases, bool having);
    void _snack(const QString &message);

    const QString &database() const { return m_source.database; }

private:
    struct Hydration;
    SqlDialect dialect() const;
    bool browsesAllDatabases() const;
    QFuture<Rows> schemaOf(const QString &table);
    void rebuild();
    // Steps up to placing the nodes; false when the reader gives up.
    bool readHead(Hydration &run, QList<_TableNode> &placed);
    void readRest(Hydration &run);
    void endHydration(const Hydration &run);
    // The node's table as the palette names it: the screen's own schema dropped.
    QString paletteName(const QString &table) const;

    QueryBuilderSource m_source;
    Hooks m_hooks;
};
