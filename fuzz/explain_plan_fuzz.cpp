// A JSON plan as the query editor reads it from a server (the selector byte picks the
// PostgreSQL or the MySQL reader) and an AI answer as the editor takes SQL out of it. The plan
// readers give a tree or fail with AppException; every node's own cost is never negative; the
// SQL taken out of an answer is trimmed and no longer than the answer.
#include "domain/models/explain_node.h"
#include "domain/services/sql_editor/ai_sql_help.h"
#include "fuzz_input.h"

#include <cmath>

namespace {

void check(const ExplainNode &n, int depth) {
    fuzz::require(n.selfCost() >= 0 || std::isnan(n.selfCost()));
    if (depth > 64) return;
    for (const auto &c : n.children) check(c, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOf(data, size);
    if (const auto decoded = json::parse(text)) {
        try {
            check((selector & 1) ? ExplainNode::fromMysqlExplain(*decoded) : ExplainNode::fromPostgresExplain(*decoded), 0);
        } catch (const AppException &) {}
    }
    const QString sql = AiSqlHelp::stripCodeFences(text);
    fuzz::require(sql.size() <= text.size() && sql == sql.trimmed());
    return 0;
}
