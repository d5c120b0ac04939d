#include "presentation/screens/ssh/ssh_groups.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/providers/ssh_profile_provider.h"

namespace SshGroups {

QString countLine(int directHosts, int subGroups) {
    QString line = trCount_(directHosts, "ssh_profile_word");
    if (subGroups > 0) line += QStringLiteral(" · ") + trCount_(subGroups, "ssh_sub_group_word");
    return line;
}

GroupStoreAccess access(SshProfileProvider &store) {
    GroupStoreAccess a = GroupDialogs::storeAccess(store);
    QPointer<SshProfileProvider> s(&store);
    a.countLine = [s](const SshGroup &g) {
        return s ? countLine(int(s->profilesInGroup(g.id).size()), int(s->childGroups(g.id).size())) : QString();
    };
    a.texts = {tr_("ssh_create_group"),    tr_("ssh_no_groups"),        tr_("ssh_add_sub_group"),
               tr_("ssh_delete_group"),    tr_("ssh_cannot_delete_group"), tr_("ssh_delete_group_q"),
               tr_("ssh_delete_word"),     tr_("ssh_cancel"),           tr_("ssh_create_new_group"),
               tr_("ssh_create_sub_group"), tr_("ssh_inside"),          tr_("ssh_group_name"),
               tr_("ssh_group_name_hint"), tr_("ssh_color"),            tr_("ssh_create_word"),
               tr_("ssh_edit_group"),      tr_("ssh_save")};
    a.titleColor = AppTheme::colors().primary;
    return a;
}

} // namespace SshGroups
