// An introspection answer as the GraphQL client reads it: the body decoded, the schema model
// read from it, every type reference rendered, and the response tree opened to its starting
// depth. Nothing may throw; a schema read from the answer must name only texts it could
// render, and every row of the tree must be a value of the decoded body.
#include "fuzz_input.h"
#include "presentation/screens/graphql_client/gql_json_tree_node.h"
#include "presentation/screens/graphql_client/graphql_support.h"

namespace {

// Every "type" and "ofType" object below the value, walked without recursion.
void renderEveryReference(const Json &root) {
    std::vector<const Json *> todo{&root};
    while (!todo.empty()) {
        const Json *at = todo.back();
        todo.pop_back();
        if (!at->is_structured()) continue;
        if (at->is_object()) {
            (void)gqlRenderTypeRef(at);
            (void)gqlBaseTypeName(at);
        }
        for (const Json &child : *at) todo.push_back(&child);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    const auto decoded = graphql::tryDecode(text);
    if (!decoded) return 0;
    if (const auto schema = GqlSchema::tryParse(*decoded)) {
        for (const GqlType &t : schema->types) {
            (void)t.isInternal();
            for (const GqlField &f : t.fields) fuzz::require(f.type.count(QLatin1Char('[')) == f.type.count(QLatin1Char(']')));
        }
    }
    renderEveryReference(*decoded);
    GqlJsonTreeNode tree;
    tree.setData(*decoded);
    const auto rows = tree.rows();
    fuzz::require(!rows.isEmpty() && rows.first().node == &tree.data());
    for (const auto &row : rows) {
        fuzz::require(row.depth <= GqlJsonTreeNode::kOpenBelowDepth);
        if (row.isOpening())
            (void)GqlJsonTreeNode::preview(*row.node);
        else
            (void)GqlJsonTreeNode::leafText(*row.node);
    }
    return 0;
}
