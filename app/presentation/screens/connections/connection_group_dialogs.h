#pragma once
// The connections list's group dialogs and manager sheet: the shared group dialogs over
// ConnectionProvider and the list's texts.
#include <QWidget>
#include <functional>
#include <optional>

#include "presentation/widgets/group_dialogs.h"

class ConnectionProvider;

namespace ConnGroups {
// What the shared group dialogs reach of the connection store.
GroupStoreAccess access(ConnectionProvider &store);
// A top-level group (parentId none) or a sub-group; returns the dialog, already shown.
GroupNameDialog *showAddGroupDialog(QWidget *host, ConnectionProvider &store, const std::optional<QString> &parentId);
GroupNameDialog *showEditGroupDialog(QWidget *host, ConnectionProvider &store, const SshGroup &group);
// The form's inline variant: always top level; onCreated gets the stored group.
GroupNameDialog *showCreateGroupInline(QWidget *host, ConnectionProvider &store, std::function<void(const SshGroup &)> onCreated);
GroupManagerSheet *showGroupManager(QWidget *host, ConnectionProvider &store);
} // namespace ConnGroups
