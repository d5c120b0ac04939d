#include "presentation/screens/export_import/export_import_model.h"

#include <QtConcurrent>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/models/engine_names.h"
#include "domain/services/backup/backup_stored_forms.h"
#include "platform/preferences.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/export_import_service.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/tasks_provider.h"

namespace ExportImportModel {

namespace {

// The JSON list length of a text; 0 for anything else.
qint64 expimpListLength(const QString &text) {
    if (text.isEmpty()) return 0;
    try {
        const Json j = Json::parse(text.toStdString());
        return j.is_array() ? qint64(j.size()) : 0;
    } catch (const Json::exception &) {
        return 0;
    }
}

struct ExpimpExtra {
    const char *label;
    const char *key;
    QRgb color;
    bool textList; // entries of a list of texts instead of lenStr
};

// The second table of the current data card, in its order.
const ExpimpExtra kExpimpExtras[] = {
    {"Terminal Layouts", "local_terminal_layouts_v1", 0x10B981, false},
    {"REST Requests", "api_requests", 0xF59E0B, false},
    {"Vibe Sessions", "vibe_session_profiles", 0x8B5CF6, false},
    {"Pomodoro", "pomodoro_history", 0xEF4444, false},
    {"AI Chats", "ai_chat_sessions_v2", 0x8B5CF6, false},
    {"Email", "email_accounts_v1", 0x00B4D8, false},
    {"VNC", "remote_desktop_profiles", 0x6366F1, true},
    {"Cloud", "cloud_providers_v2", 0x0EA5E9, true},
    {"Firebase", "firebase_projects_v1", 0xF59E0B, false},
};

} // namespace

Pills storePills(const BackupStores &s) {
    const QList<ConnectionProfile> profiles = s.connections.profiles();
    qint64 rest = 0;
    for (const ConnectionProfile &p : profiles)
        if (p.engine == EngineNames::restApi) ++rest;
    struct Row {
        const char *label;
        qint64 count;
        bool always;
        std::optional<QColor> color;
    };
    const Row rows[] = {
        {"Connections", profiles.size(), true, std::nullopt},
        {"REST APIs", rest, false, QColor(0x00B4D8)},
        {"Conn Groups", s.connections.connectionGroups().size(), false, std::nullopt},
        {"SSH Profiles", s.sshProfiles.profiles().size(), true, std::nullopt},
        {"SSH Groups", s.sshProfiles.sshGroups().size(), false, std::nullopt},
        {"Projects", s.projects.projects().size(), true, std::nullopt},
        {"Tasks", s.tasks.tasks().size(), true, std::nullopt},
        {"Notes", s.notes.notes().size(), true, std::nullopt},
        {"Bookmarks", s.bookmarks.bookmarks().size(), true, std::nullopt},
        {"Snippets", s.snippets.snippets().size(), false, QColor(0x8B5CF6)},
        {"Quick Cmds", s.quickCommands.commands().size(), false, QColor(0xF59E0B)},
        {"Query Hist.", s.queryHistory.history().size(), false, QColor(0x64748B)},
    };
    Pills out;
    for (const Row &r : rows)
        if (r.always || r.count > 0) out.append({QString::fromLatin1(r.label), r.count, r.color});
    return out;
}

std::optional<Pill> savedQueriesPill(qint64 count) {
    if (count == 0) return std::nullopt;
    return Pill{QStringLiteral("Saved Queries"), count, QColor(0xF59E0B)};
}

QFuture<qint64> countSavedQueries(const QList<ConnectionProfile> &profiles, Preferences &prefs) {
    qint64 total = 0;
    for (const ConnectionProfile &p : profiles) {
        const QString text = prefs.getString(QStringLiteral("saved_queries_") + p.id).value_or(QString());
        if (text.isEmpty()) continue;
        Json object;
        try {
            object = Json::parse(text.toStdString());
        } catch (const Json::exception &) {
            continue;
        }
        if (!object.is_object()) continue;
        for (const auto &[name, value] : object.items())
            if (value.is_array()) total += qint64(value.size());
    }
    return async::ready(total);
}

QFuture<qint64> lenStr(const QString &key) {
    // The owners of the credential entries keep them protected: read through their form, or
    // the protected text would never decode as JSON and the pill would never show.
    return BackupStoredForms::read(key).then([](QFuture<BackupStoredForms::Value> done) -> qint64 {
        try {
            const BackupStoredForms::Value v = done.result();
            return v.present ? expimpListLength(v.text) : 0;
        } catch (...) {
            return 0;
        }
    });
}

QFuture<Pills> countExtraStores(Preferences &prefs) {
    QList<QFuture<qint64>> counts;
    for (const ExpimpExtra &e : kExpimpExtras) {
        if (e.textList)
            counts << async::ready<qint64>(prefs.getStringList(QString::fromLatin1(e.key)).value_or(QStringList()).size());
        else
            counts << lenStr(QString::fromLatin1(e.key));
    }
    return QtFuture::whenAll(counts.begin(), counts.end()).then([](const QList<QFuture<qint64>> &done) {
        Pills out;
        for (qsizetype i = 0; i < done.size(); ++i) {
            qint64 n = 0;
            try {
                n = QFuture<qint64>(done[i]).result();
            } catch (...) {
            }
            out.append({QString::fromLatin1(kExpimpExtras[i].label), n, QColor(kExpimpExtras[i].color)});
        }
        return out;
    });
}

std::optional<QString> createdLine(const Json &backup) {
    const auto it = backup.find("exportedAt");
    if (it == backup.end() || !it->is_string()) return std::nullopt;
    const QString at = QString::fromStdString(it->get<std::string>()).replace(QLatin1Char('T'), QLatin1Char(' ')).left(19);
    return AppStrings::of(QStringLiteral("expimp_created")) + QLatin1Char(' ') + at;
}

const QList<std::pair<QString, QString>> &selectableSections() {
    static const QList<std::pair<QString, QString>> sections = {
        {"connections", "Connections"}, {"sshProfiles", "SSH Profiles"}, {"projects", "Projects"},
        {"tasks", "Tasks"},             {"notes", "Notes"},              {"bookmarks", "Bookmarks"},
        {"snippets", "Snippets"},       {"quickCommands", "Quick Cmds"}, {"queryHistory", "Query Hist."},
    };
    return sections;
}

Json restoreData(const Json &backup, const QList<std::pair<QString, bool>> &selection) {
    Json data = backup;
    if (!data.is_object()) return data;
    for (const auto &[key, on] : selection)
        if (!on) data.erase(key.toStdString());
    return data;
}

QString failureDescription(const QString &text) {
    for (const char *kind : {"FileSystemException: ", "FormatException: ", "TypeError: "})
        if (text.startsWith(QLatin1String(kind))) return text.mid(int(qstrlen(kind)));
    return text;
}

QString failureLine(const char *prefixKey, const QString &description) {
    return AppStrings::of(QString::fromLatin1(prefixKey)) + QLatin1Char(' ') + description;
}

} // namespace ExportImportModel
