#include "domain/services/backup/backup_restore_records.h"

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "domain/services/security/encryption_service.h"

namespace BackupRestoreRecords {

namespace {

[[noreturn]] void restoreRecordsTypeError(const char *textKey, const QString &where) {
    throw AppException(QStringLiteral("TypeError: ") + AppStrings::of(QLatin1String(textKey)) + QStringLiteral(" ") + where);
}

// The section's list, none when absent or null; anything else than a list fails.
const Json *restoreRecordsList(const Json &backup, const char *key) {
    const auto it = backup.find(key);
    if (it == backup.end() || it->is_null()) return nullptr;
    if (!it->is_array()) restoreRecordsTypeError("expimp_err_not_list", QLatin1String(key));
    return &*it;
}

// Every element must be an object its owner reads.
template <typename T, typename Read> std::optional<QList<T>> restoreRecordsStrict(const Json &backup, const char *key, Read read) {
    const Json *list = restoreRecordsList(backup, key);
    if (!list) return std::nullopt;
    QList<T> out;
    out.reserve(qsizetype(list->size()));
    for (size_t i = 0; i < list->size(); ++i) {
        const Json &element = (*list)[i];
        if (!element.is_object())
            restoreRecordsTypeError("expimp_err_not_record", QStringLiteral("%1[%2]").arg(QLatin1String(key)).arg(i));
        out.append(read(element));
    }
    return out;
}

// Elements that are not objects are passed over; an object its owner refuses fails.
template <typename T> std::optional<QList<T>> restoreRecordsObjects(const Json &backup, const char *key) {
    const Json *list = restoreRecordsList(backup, key);
    if (!list) return std::nullopt;
    QList<T> out;
    for (const Json &element : *list)
        if (element.is_object()) out.append(T::fromJson(element));
    return out;
}

std::optional<QString> restoreRecordsSortMode(const Json &backup, const char *key) {
    const auto it = backup.find(key);
    if (it == backup.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) restoreRecordsTypeError("expimp_err_not_text", QLatin1String(key));
    return QString::fromStdString(it->get<std::string>());
}

// A secret text member turned back from its enc text (a plain one passes unchanged).
Json restoreRecordsDecryptField(Json map, const char *field) {
    const auto it = map.find(field);
    if (it != map.end() && it->is_string())
        *it = EncryptionService::decrypt(QString::fromStdString(it->get<std::string>())).toStdString();
    return map;
}

} // namespace

Records read(const Json &backup) {
    Records r;
    if (!backup.is_object()) return r;
    r.connectionGroups = restoreRecordsStrict<SshGroup>(backup, "connectionGroups", SshGroup::fromJson);
    r.connections = restoreRecordsStrict<ConnectionProfile>(backup, "connections", [](const Json &map) {
        return ConnectionProfile::fromJson(restoreRecordsDecryptField(EncryptionService::decryptProfile(map), "restAuthToken"));
    });
    r.sshGroups = restoreRecordsStrict<SshGroup>(backup, "sshGroups", SshGroup::fromJson);
    r.sshProfiles = restoreRecordsStrict<SshProfile>(backup, "sshProfiles", [](const Json &map) {
        return SshProfile::fromJson(restoreRecordsDecryptField(EncryptionService::decryptProfile(map), "passphrase"));
    });
    r.projects = restoreRecordsStrict<Project>(backup, "projects", Project::fromJson);
    r.kanbanColumns = restoreRecordsStrict<KanbanColumn>(backup, "kanbanColumns", KanbanColumn::fromJson);
    r.tasks = restoreRecordsStrict<TaskItem>(backup, "tasks", TaskItem::fromJson);
    r.notes = restoreRecordsStrict<Note>(backup, "notes", Note::fromJson);
    if (r.notes) {
        const auto assets = backup.find("noteAssets");
        if (assets != backup.end()) r.noteAssets = *assets;
    }
    r.bookmarks = restoreRecordsStrict<QueryBookmark>(backup, "bookmarks", QueryBookmark::fromJson);
    if (const auto it = backup.find("theme"); it != backup.end() && it->is_string())
        r.theme = QString::fromStdString(it->get<std::string>());
    r.dbSortMode = restoreRecordsSortMode(backup, "db_sort_mode");
    r.sshSortMode = restoreRecordsSortMode(backup, "ssh_sort_mode");
    (void)restoreRecordsSortMode(backup, "rest_sort_mode"); // older files: checked, never applied
    (void)restoreRecordsList(backup, "rest_saved_responses");
    (void)restoreRecordsList(backup, "rest_request_history");
    r.snippets = restoreRecordsObjects<Snippet>(backup, "snippets");
    r.quickCommands = restoreRecordsObjects<QuickCommand>(backup, "quickCommands");
    r.queryHistory = restoreRecordsObjects<QueryHistory>(backup, "queryHistory");
    return r;
}

} // namespace BackupRestoreRecords
