#pragma once
// The SSH host list's groups as the shared group dialogs and manager sheet reach them.
#include "presentation/widgets/group_dialogs.h"

class SshProfileProvider;

namespace SshGroups {
GroupStoreAccess access(SshProfileProvider &store);
// "P profil" and, with sub-groups, " · K sub-group".
QString countLine(int directHosts, int subGroups);
} // namespace SshGroups
