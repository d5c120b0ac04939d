#pragma once
// The nodes of the GraphQL client's response tree, without a widget: one decoded value, which
// of its containers are open, and the rows a view draws. GqlJsonTreeView paints them.
//
// A node at depth 0 or 1 starts open, every deeper container closed; a toggle flips one node
// from that starting state. A new value resets every node. Rows are made only for the root and
// the children of open containers (no closing rows), walked without recursion, so a closed
// container costs one row whatever it holds. Rows point into the value: they stay valid until
// the next setData.
#include <QList>
#include <QSet>
#include <QString>

#include "core/utils/json.h"
#include "presentation/widgets/json_viewer/json_view_model.h"

class GqlJsonTreeNode {
public:
    static constexpr int kOpenBelowDepth = 2;

    void setData(Json value);
    const Json &data() const { return m_data; }

    bool isExpanded(const Json *node, int depth) const;
    void toggle(const Json *node, int depth);
    // The rows, top to bottom: a container row (mapOpen/listOpen, `collapsed` when closed) or a leaf.
    QList<jsonview::Row> rows() const;

    // "{ N field(s) }" / "[ N item(s) ]".
    static QString preview(const Json &container);
    // null, the decoded number (1.50 → 1.5, 1e2 → 100.0), true/false, a text in double quotes unescaped.
    static QString leafText(const Json &leaf);
    // The value as JSON with two spaces of indent.
    static QString copyText(const Json &value);

private:
    Json m_data;
    QSet<const Json *> m_flipped;
};
