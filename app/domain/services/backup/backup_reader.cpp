#include "domain/services/backup/backup_reader.h"

#include <QFile>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "domain/services/security/encryption_service.h"

namespace BackupReader {

namespace {

const Json *backupReaderMember(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

qint64 backupReaderListSize(const Json &backup, const char *key) {
    const Json *v = backupReaderMember(backup, key);
    return v && v->is_array() ? qint64(v->size()) : 0;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
// Checked in place, so a file of hundreds of megabytes is not held a second time as UTF-16.
bool backupReaderIsUtf8(const QByteArray &bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (end - p <= more) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int i = 2; i <= more; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        p += more + 1;
    }
    return true;
}

} // namespace

Json decode(const QByteArray &bytes) {
    if (!backupReaderIsUtf8(bytes))
        throw AppException(QStringLiteral("FileSystemException: ") +
                           AppStrings::of(QStringLiteral("expimp_err_not_utf8")));
    Json root;
    try {
        root = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::exception &e) {
        throw AppException(QStringLiteral("FormatException: ") + QString::fromUtf8(e.what()));
    }
    if (!root.is_object())
        throw AppException(QStringLiteral("TypeError: ") + AppStrings::of(QStringLiteral("expimp_err_not_object")));
    const Json *version = backupReaderMember(root, "version");
    if (!version || version->is_null())
        throw AppException(QStringLiteral("FormatException: ") + AppStrings::of(QStringLiteral("expimp_err_not_backup")));
    return root;
}

Json readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("FileSystemException: ") + file.errorString() + QStringLiteral(": ") + path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppException(QStringLiteral("FileSystemException: ") + file.errorString() + QStringLiteral(": ") + path);
    file.close();
    Json out = decode(bytes);
    return out;
}

std::optional<Json> decodeMaybeEncrypted(const Json *value) {
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) return std::optional<Json>(std::in_place, *value);
    QString text = QString::fromStdString(value->get<std::string>());
    if (text.startsWith(QLatin1String(EncryptionService::kPrefix))) text = EncryptionService::decrypt(text);
    return json::parse(text);
}

qint64 countEnc(const Json *value) {
    const std::optional<Json> decoded = decodeMaybeEncrypted(value);
    return decoded && decoded->is_array() ? qint64(decoded->size()) : 0;
}

qint64 countSavedQueries(const Json &backup) {
    const Json *saved = backupReaderMember(backup, "saved_queries");
    if (!saved || !saved->is_object()) return 0;
    qint64 total = 0;
    for (const auto &[connection, schemas] : saved->items()) {
        (void)connection;
        if (!schemas.is_object()) continue;
        for (const auto &[schema, list] : schemas.items()) {
            (void)schema;
            if (list.is_array()) total += qint64(list.size());
        }
    }
    return total;
}

Summary summarize(const Json &backup) {
    struct Row {
        const char *label;
        const char *key; // null: counted by a function
    };
    static const Row lists[] = {
        {"connections", "connections"},
        {"sshProfiles", "sshProfiles"},
        {"sshGroups", "sshGroups"},
        {"connectionGroups", "connectionGroups"},
        {"projects", "projects"},
        {"kanbanColumns", "kanbanColumns"},
        {"tasks", "tasks"},
        {"notes", "notes"},
        {"bookmarks", "bookmarks"},
        {"snippets", "snippets"},
        {"quickCmds", "quickCommands"},
        {"queryHistory", "queryHistory"},
        {"savedResponses", "rest_saved_responses"},
        {"reqHistory", "rest_request_history"},
        {"restCollections", "rest_collections_raw"},
        {"restEnvironments", "rest_environments_raw"},
        {"savedQueries", nullptr},
        {"localTerminal", "local_terminal_layouts"},
        {"apiCollections", "api_collections"},
        {"apiRequests", "api_requests"},
        {"apiEnvironments", "api_environments"},
        {"vibeSessions", "vibe_session_profiles"},
        {"pomodoro", "pomodoro_history"},
        {"jsonSnippets", "json_formatter_saved"},
        {"aiChats", "ai_chat_sessions"},
        {"wsUrls", "ws_saved_urls"},
    };
    static const Row enc[] = {
        {"emailAccounts", "email_accounts_enc"},
        {"firebaseProjects", "firebase_projects_enc"},
        {"vncProfiles", "remote_desktop_profiles_enc"},
        {"cloudProviders", "cloud_providers_enc"},
    };
    Summary out;
    out.reserve(30);
    for (const Row &r : lists)
        out.append({QString::fromLatin1(r.label),
                    r.key ? backupReaderListSize(backup, r.key) : countSavedQueries(backup)});
    for (const Row &r : enc) out.append({QString::fromLatin1(r.label), countEnc(backupReaderMember(backup, r.key))});
    return out;
}

} // namespace BackupReader
