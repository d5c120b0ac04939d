#include "presentation/screens/graphql_client/gql_json_tree_node.h"

#include <vector>

void GqlJsonTreeNode::setData(Json value) {
    m_data = std::move(value);
    m_flipped.clear();
}

bool GqlJsonTreeNode::isExpanded(const Json *node, int depth) const {
    return (depth < kOpenBelowDepth) != m_flipped.contains(node);
}

void GqlJsonTreeNode::toggle(const Json *node, int depth) {
    (void)depth;
    if (!m_flipped.remove(node)) m_flipped.insert(node);
}

QList<jsonview::Row> GqlJsonTreeNode::rows() const {
    using jsonview::Row;
    using jsonview::RowKind;
    QList<Row> out;
    struct Frame {
        Json::const_iterator it, end;
        bool object;
        int depth; // of the children
    };
    std::vector<Frame> stack;
    auto visit = [&](const Json &v, const std::string *key, int depth) {
        if (!v.is_structured()) {
            out.append(Row{QString(), key, depth, RowKind::leaf, &v, false, 0, false});
            return;
        }
        const bool open = isExpanded(&v, depth);
        out.append(Row{QString(), key, depth, v.is_object() ? RowKind::mapOpen : RowKind::listOpen, &v, false, int(v.size()), !open});
        if (open && !v.empty()) stack.push_back({v.cbegin(), v.cend(), v.is_object(), depth + 1});
    };
    visit(m_data, nullptr, 0);
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.it == top.end) {
            stack.pop_back();
            continue;
        }
        const auto it = top.it++;
        // visit may grow the stack: take what it needs first.
        const std::string *key = top.object ? &it.key() : nullptr;
        visit(*it, key, top.depth);
    }
    return out;
}

QString GqlJsonTreeNode::preview(const Json &container) {
    const auto n = qsizetype(container.size());
    if (container.is_object()) return QStringLiteral("{ %1 %2 }").arg(n).arg(n == 1 ? QStringLiteral("field") : QStringLiteral("fields"));
    return QStringLiteral("[ %1 %2 ]").arg(n).arg(n == 1 ? QStringLiteral("item") : QStringLiteral("items"));
}

QString GqlJsonTreeNode::leafText(const Json &leaf) {
    if (leaf.is_null()) return QStringLiteral("null");
    if (leaf.is_boolean()) return leaf.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (leaf.is_number()) return QString::fromStdString(leaf.dump());
    if (leaf.is_string()) return QLatin1Char('"') + QString::fromStdString(leaf.get_ref<const std::string &>()) + QLatin1Char('"');
    return QString::fromStdString(leaf.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString GqlJsonTreeNode::copyText(const Json &value) {
    return QString::fromStdString(value.dump(2, ' ', false, Json::error_handler_t::replace));
}
