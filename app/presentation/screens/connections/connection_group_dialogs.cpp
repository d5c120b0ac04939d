#include "presentation/screens/connections/connection_group_dialogs.h"

#include "core/l10n/app_strings.h"
#include "domain/models/group_tree.h"
#include "presentation/providers/connection_provider.h"

namespace ConnGroups {

GroupStoreAccess access(ConnectionProvider &store) {
    GroupStoreAccess a = GroupDialogs::storeAccess(store);
    QPointer<ConnectionProvider> s(&store);
    // Groups no top-level group leads to are listed too, so they can be found and deleted.
    a.rows = [s] { return s ? GroupTree::flattened(s->connectionGroups(), true) : QList<FlattenedGroup>(); };
    a.countLine = [s](const SshGroup &g) {
        if (!s) return QString();
        const int direct = int(s->profilesInGroup(g.id).size());
        const int subs = int(s->childGroups(g.id).size());
        QString line = trCount_(direct, "connlist_connections");
        if (subs > 0) line += QStringLiteral(" · ") + QString::number(subs) + QStringLiteral(" sub-group");
        return line;
    };
    a.texts = {tr_("connlist_create_group"),
               tr_("connlist_no_groups"),
               tr_("connlist_add_subgroup"),
               tr_("connlist_delete_group"),
               tr_("connlist_cannot_delete"),
               tr_("connlist_delete_group_q"),
               tr_("connlist_delete"),
               tr_("connlist_cancel"),
               tr_("connlist_create_new_group"),
               tr_("connlist_create_subgroup"),
               tr_("connlist_inside"),
               tr_("connlist_group_name"),
               tr_("connlist_group_name_hint"),
               tr_("connlist_color"),
               tr_("connlist_create"),
               QStringLiteral("Edit Group"),
               tr_("connlist_save")};
    return a;
}

GroupNameDialog *showAddGroupDialog(QWidget *host, ConnectionProvider &store, const std::optional<QString> &parentId) {
    return GroupDialogs::showAddGroupDialog(host, access(store), parentId);
}

GroupNameDialog *showEditGroupDialog(QWidget *host, ConnectionProvider &store, const SshGroup &group) {
    return GroupDialogs::showEditGroupDialog(host, access(store), group);
}

GroupNameDialog *showCreateGroupInline(QWidget *host, ConnectionProvider &store,
                                       std::function<void(const SshGroup &)> onCreated) {
    GroupNameDialog::Texts t{tr_("addconn_create_group_title"),
                             tr_("addconn_group_name_label"),
                             tr_("addconn_group_name_hint"),
                             tr_("addconn_color_label"),
                             tr_("addconn_cancel"),
                             tr_("addconn_create"),
                             QString()};
    QPointer<ConnectionProvider> s(&store);
    return new GroupNameDialog(host, t, QString(), qint64(GroupSwatches::palette().first()),
                               [s, onCreated](const QString &name, qint64 color) {
                                   if (!s) return;
                                   const SshGroup g = SshGroup::create(name, color);
                                   (void)s->addGroup(g);
                                   if (onCreated) onCreated(g);
                               });
}

GroupManagerSheet *showGroupManager(QWidget *host, ConnectionProvider &store) { return new GroupManagerSheet(host, access(store)); }

} // namespace ConnGroups
