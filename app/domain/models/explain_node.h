#pragma once
// One operation of a query execution plan, as the plan view draws it, and the readers of the
// JSON plans of PostgreSQL (EXPLAIN (FORMAT JSON)) and MySQL (EXPLAIN FORMAT=JSON).
#include "core/utils/json.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

struct ExplainNode {
    // Name and value of a further fact, in the order the plan reader adds them.
    using Details = QList<QPair<QString, QString>>;

    QString label;
    std::optional<QString> nodeType;
    std::optional<double> rowsExamined;
    std::optional<double> estimatedRows;
    std::optional<double> actualRows;
    std::optional<double> filteredPercent;
    std::optional<QString> indexName;
    // Cost of this operation including everything below it.
    std::optional<double> cost;
    Details details;
    QList<ExplainNode> children;

    // What this operation costs by itself: cost minus the children's costs, never below 0.
    double selfCost() const;

    // A plan value as a number: JSON numbers as they are, anything else read from its text
    // (MySQL writes costs as decimal texts); none when it is no number.
    static std::optional<double> number(const Json &value);

    // One node of a PostgreSQL plan (a map with "Node Type", "Plans", ...), with its subtree.
    static ExplainNode fromPostgresPlan(const Json &plan);
    // The decoded answer of EXPLAIN (FORMAT JSON): a list whose first element is the plan
    // document, or the document itself. Throws AppException on any other shape.
    static ExplainNode fromPostgresExplain(const Json &decoded);
    // The decoded answer of EXPLAIN FORMAT=JSON (a map holding "query_block").
    // Throws AppException when there is no query block.
    static ExplainNode fromMysqlExplain(const Json &plan);
};
