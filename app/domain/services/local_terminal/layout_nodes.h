#pragma once
// A tab's split tree to and from the node objects of a saved layout.
//
// Written: a local leaf {"type": "leaf", "cwd", "cmd" when set}, an SSH leaf {"type": "leaf",
// "ssh", "sshAlias", "cmd" when set}, a split {"type": "split", "axis": "h"/"v", "ratio", "first",
// "second"}. Read: "leaf" is a leaf, anything else a split whose "ratio" is clamped to the
// divider's 0.1–0.9 (a hand-edited value would lay a pane out with a negative size) and whose
// children that are not objects read as local leaves. Panes are made depth first, first child
// before second, so ids and labels follow the tree.
#include <QHash>
#include <QString>
#include <optional>

#include "core/utils/json.h"
#include "domain/models/connection_profile.h"
#include "domain/services/local_terminal/split_tree.h"

namespace lterm {

class Tab;

using ProbedFolders = QHash<QString, std::optional<QString>>;

Json serializeNode(const NodePtr &node, const Tab &tab, const ProbedFolders &folders);
// The tab object: "name", "workingDirectory", "root" (a local leaf in the tab's folder when the
// tab has no tree).
Json serializeTab(const Tab &tab, const ProbedFolders &folders);

// Builds the panes of the node inside the tab and returns the tree. An SSH leaf whose key is not
// in the pool opens a local shell with a yellow warning line and no start-up command.
NodePtr deserializeNode(const Json &node, Tab &tab, const QHash<QString, ConnectionProfile> &pool);
// The warning written into such a pane.
QString missingTargetWarning(const QString &name);

} // namespace lterm
