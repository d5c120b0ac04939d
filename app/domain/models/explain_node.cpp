#include "domain/models/explain_node.h"

#include "core/utils/app_exception.h"

namespace {

const Json *field(const Json &j, const char *key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

const Json *mapField(const Json &j, const char *key) {
    const Json *f = field(j, key);
    return f && f->is_object() ? f : nullptr;
}

const Json *listField(const Json &j, const char *key) {
    const Json *f = field(j, key);
    return f && f->is_array() ? f : nullptr;
}

QString textForm(const Json &v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return json::dump(v);
}

std::optional<QString> text(const Json &j, const char *key) {
    const Json *f = field(j, key);
    if (!f || f->is_null()) return std::nullopt;
    return textForm(*f);
}

std::optional<double> num(const Json &j, const char *key) {
    const Json *f = field(j, key);
    return f ? ExplainNode::number(*f) : std::nullopt;
}

// A list's elements joined with ", ", or the value's own text.
QString joined(const Json &v) {
    if (!v.is_array()) return textForm(v);
    QStringList parts;
    for (const auto &e : v) parts << textForm(e);
    return parts.join(QStringLiteral(", "));
}

// --- MySQL -------------------------------------------------------------------------------

QList<ExplainNode> mysqlChildren(const Json &block);

std::optional<double> mysqlBlockCost(const Json &block) {
    const Json *info = mapField(block, "cost_info");
    return info ? num(*info, "query_cost") : std::nullopt;
}

ExplainNode mysqlBlock(const Json &block, const QString &label, const QString &op) {
    ExplainNode n;
    n.label = label;
    n.nodeType = op;
    n.cost = mysqlBlockCost(block);
    n.children = mysqlChildren(block);
    return n;
}

// The blocks held in a list under key, each element a map with a map under "query_block".
void appendListedBlocks(QList<ExplainNode> &out, const Json &owner, const char *key, const QString &label, const QString &op) {
    const Json *list = listField(owner, key);
    if (!list) return;
    for (const auto &e : *list) {
        const Json *qb = mapField(e, "query_block");
        if (qb) out << mysqlBlock(*qb, label, op);
    }
}

void appendMaterialized(QList<ExplainNode> &out, const Json &owner) {
    const Json *m = mapField(owner, "materialized_from_subquery");
    const Json *qb = m ? mapField(*m, "query_block") : nullptr;
    if (qb) out << mysqlBlock(*qb, QStringLiteral("Materialized Subquery"), QStringLiteral("materialized"));
}

ExplainNode mysqlTable(const Json &t) {
    ExplainNode n;
    n.label = text(t, "table_name").value_or(QStringLiteral("table"));
    n.nodeType = text(t, "access_type");
    n.rowsExamined = num(t, "rows_examined_per_scan");
    n.estimatedRows = num(t, "rows_produced_per_join");
    n.filteredPercent = num(t, "filtered");
    n.indexName = text(t, "key");
    if (const Json *info = mapField(t, "cost_info")) {
        const auto read = num(*info, "read_cost");
        const auto eval = num(*info, "eval_cost");
        n.cost = (!read && !eval) ? num(*info, "prefix_cost") : std::optional(read.value_or(0) + eval.value_or(0));
    }
    if (auto cond = text(t, "attached_condition")) n.details << qMakePair(QStringLiteral("condition"), *cond);
    if (const Json *keys = listField(t, "possible_keys"); keys && !keys->empty())
        n.details << qMakePair(QStringLiteral("possible_keys"), joined(*keys));
    if (const Json *parts = listField(t, "used_key_parts"); parts && !parts->empty())
        n.details << qMakePair(QStringLiteral("key_parts"), joined(*parts));
    appendMaterialized(n.children, t);
    appendListedBlocks(n.children, t, "attached_subqueries", QStringLiteral("Subquery"), QStringLiteral("subquery"));
    return n;
}

// A member of a nested_loop: a table, or (MariaDB) a join buffer around one.
void appendJoined(QList<ExplainNode> &out, const Json &member) {
    if (const Json *t = mapField(member, "table")) {
        out << mysqlTable(*t);
        return;
    }
    if (!member.is_object()) return;
    for (auto it = member.begin(); it != member.end(); ++it) {
        const Json *t = mapField(*it, "table");
        if (!t) continue;
        ExplainNode n = mysqlTable(*t);
        n.details << qMakePair(QStringLiteral("join"), text(*it, "join_type").value_or(QString::fromStdString(it.key())));
        if (auto cond = text(*it, "attached_condition")) n.details << qMakePair(QStringLiteral("condition"), *cond);
        out << n;
    }
}

QList<ExplainNode> mysqlChildren(const Json &block) {
    QList<ExplainNode> out;
    // MySQL's operations, and MariaDB's filesort and temporary table (which nest the rest).
    static const std::pair<const char *, const char *> operations[] = {
        {"ordering_operation", "Ordering"},
        {"grouping_operation", "Grouping"},
        {"duplicates_removal", "Duplicates Removal"},
        {"read_sorted_file", "Read Sorted File"},
        {"filesort", "Filesort"},
        {"temporary_table", "Temporary Table"},
    };
    for (const auto &[key, label] : operations) {
        const Json *op = mapField(block, key);
        if (!op) continue;
        ExplainNode n = mysqlBlock(*op, QString::fromLatin1(label), QString::fromLatin1(key));
        if (auto sortKey = text(*op, "sort_key")) n.details << qMakePair(QStringLiteral("sort_key"), *sortKey);
        out << n;
    }
    if (const Json *loop = listField(block, "nested_loop"))
        for (const auto &e : *loop) appendJoined(out, e);
    if (const Json *t = mapField(block, "table")) out << mysqlTable(*t);
    appendMaterialized(out, block);
    appendListedBlocks(out, block, "attached_subqueries", QStringLiteral("Subquery"), QStringLiteral("subquery"));
    // MariaDB: subqueries of the block, some behind an expression cache.
    if (const Json *list = listField(block, "subqueries"))
        for (const auto &e : *list) {
            const Json *cache = mapField(e, "expression_cache");
            const Json *qb = mapField(cache ? *cache : e, "query_block");
            if (qb) out << mysqlBlock(*qb, QStringLiteral("Subquery"), QStringLiteral("subquery"));
        }
    if (const Json *u = mapField(block, "union_result"))
        appendListedBlocks(out, *u, "query_specifications", QStringLiteral("Union Spec"), QStringLiteral("union"));
    return out;
}

} // namespace

double ExplainNode::selfCost() const {
    if (!cost) return 0;
    double below = 0;
    for (const auto &c : children) below += c.cost.value_or(0);
    const double self = *cost - below;
    return self > 0 ? self : 0;
}

std::optional<double> ExplainNode::number(const Json &value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_number()) return value.get<double>();
    bool ok = false;
    const double v = textForm(value).trimmed().toDouble(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

ExplainNode ExplainNode::fromPostgresPlan(const Json &plan) {
    static const char *const detailKeys[] = {"Join Type",  "Index Cond", "Filter",    "Hash Cond",      "Recheck Cond",
                                             "Merge Cond", "Sort Key",   "Group Key", "Scan Direction", "Strategy"};
    ExplainNode n;
    const QString type = text(plan, "Node Type").value_or(QStringLiteral("Plan"));
    const auto relation = text(plan, "Relation Name");
    const auto alias = text(plan, "Alias");
    if (!relation)
        n.label = type;
    else if (alias && *alias != *relation)
        n.label = *relation + QStringLiteral(" (") + *alias + u')';
    else
        n.label = *relation;
    n.nodeType = type;
    n.estimatedRows = num(plan, "Plan Rows");
    n.actualRows = num(plan, "Actual Rows");
    n.cost = num(plan, "Total Cost");
    n.indexName = text(plan, "Index Name");
    for (const char *key : detailKeys) {
        const Json *v = field(plan, key);
        if (v && !v->is_null()) n.details << qMakePair(QString::fromLatin1(key), joined(*v));
    }
    if (const Json *plans = listField(plan, "Plans"))
        for (const auto &p : *plans)
            if (p.is_object()) n.children << fromPostgresPlan(p);
    return n;
}

ExplainNode ExplainNode::fromPostgresExplain(const Json &decoded) {
    const Json *doc = nullptr;
    if (decoded.is_array() && !decoded.empty() && decoded.front().is_object())
        doc = &decoded.front();
    else if (decoded.is_object())
        doc = &decoded;
    if (!doc) throw AppException(QStringLiteral("Bentuk plan tak dikenal"));
    const Json *plan = mapField(*doc, "Plan");
    if (!plan) throw AppException(QStringLiteral("Node \"Plan\" tak ada"));
    return fromPostgresPlan(*plan);
}

ExplainNode ExplainNode::fromMysqlExplain(const Json &plan) {
    const Json *qb = mapField(plan, "query_block");
    if (!qb) throw AppException(QStringLiteral("query_block tak ditemukan"));
    return mysqlBlock(*qb, QStringLiteral("Query Block"), QStringLiteral("query_block"));
}
