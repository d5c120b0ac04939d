#include "domain/services/backup/backup_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <system_error>
#include <utility>
#include <unistd.h>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"

namespace BackupFile {

namespace {
using V = SectionValue;
using W = SectionWrite;

QString backupFileErrno(const QString &what, const QString &path) {
    return what + QStringLiteral(" ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

const QList<Section> &sections() {
    static const QList<Section> table{
        {"version", V::integer, W::always, nullptr},
        {"exportedAt", V::text, W::always, nullptr},
        {"connections", V::recordList, W::always, nullptr},
        {"sshProfiles", V::recordList, W::always, nullptr},
        {"sshGroups", V::recordList, W::always, nullptr},
        {"connectionGroups", V::recordList, W::always, nullptr},
        {"db_sort_mode", V::text, W::always, "db_sort_mode"},
        {"ssh_sort_mode", V::text, W::always, "ssh_sort_mode"},
        {"projects", V::recordList, W::always, nullptr},
        {"kanbanColumns", V::recordList, W::always, nullptr},
        {"tasks", V::recordList, W::always, nullptr},
        {"notes", V::recordList, W::always, nullptr},
        {"noteAssets", V::object, W::always, nullptr},
        {"bookmarks", V::recordList, W::always, nullptr},
        {"snippets", V::recordList, W::always, nullptr},
        {"quickCommands", V::recordList, W::always, nullptr},
        {"queryHistory", V::recordList, W::always, nullptr},
        {"theme", V::text, W::always, nullptr},
        {"saved_queries", V::object, W::conditional, nullptr},
        {"rest_saved_responses", V::recordList, W::always, "rest_saved_responses"},
        {"rest_request_history", V::recordList, W::always, "wrenfold_request_history"},
        {"api_collections", V::recordList, W::conditional, "api_collections"},
        {"api_folders", V::recordList, W::conditional, "api_folders"},
        {"api_requests", V::recordList, W::conditional, "api_requests"},
        {"api_environments", V::recordList, W::conditional, "api_environments"},
        {"api_active_env_id", V::text, W::conditional, "api_active_env_id"},
        {"api_col_sort_mode", V::text, W::conditional, "api_col_sort_mode"},
        {"local_terminal_layouts", V::recordList, W::conditional, "local_terminal_layouts_v1"},
        {"vibe_session_profiles", V::recordList, W::conditional, "vibe_session_profiles"},
        {"pomodoro_history", V::recordList, W::conditional, "pomodoro_history"},
        {"json_formatter_saved", V::recordList, W::conditional, "json_formatter_saved_v1"},
        {"ai_chat_sessions", V::recordList, W::conditional, "ai_chat_sessions_v2"},
        {"ws_saved_urls", V::textArray, W::conditional, "ws_saved_urls"},
        {"game_scores", V::object, W::conditional, nullptr},
        {"ai_provider_configs_enc", V::encText, W::conditional, "ai_provider_configs"},
        {"ai_active_provider", V::text, W::conditional, "ai_active_provider"},
        {"email_accounts_enc", V::encText, W::conditional, "email_accounts_v1"},
        {"remote_desktop_profiles_enc", V::encText, W::conditional, "remote_desktop_profiles"},
        {"cloud_providers_enc", V::encText, W::conditional, "cloud_providers_v2"},
        {"firebase_projects_enc", V::encText, W::conditional, "firebase_projects_v1"},
        {"rest_sort_mode", V::text, W::readOnly, nullptr},
        {"rest_collections_raw", V::recordsOrOne, W::readOnly, nullptr},
        {"rest_environments_raw", V::recordsOrOne, W::readOnly, nullptr},
    };
    return table;
}

const Section *section(const QString &key) {
    for (const Section &s : sections())
        if (key == QLatin1String(s.key)) return &s;
    return nullptr;
}

const QStringList &strictJsonPreferences() {
    static const QStringList keys{"api_collections",         "api_folders",          "api_requests",
                                  "api_environments",        "local_terminal_layouts_v1", "vibe_session_profiles",
                                  "pomodoro_history",        "json_formatter_saved_v1", "ai_chat_sessions_v2"};
    return keys;
}

bool isGameScoreKey(const QString &key) {
    return key == QLatin1String("game_code_sprint_best_wpm") || key.startsWith(QLatin1String("typing_v2_hs_"));
}

Json document(std::map<std::string, Json> values) {
    for (const auto &[key, value] : values) {
        const Section *s = section(QString::fromStdString(key));
        if (!s || s->written == W::readOnly)
            throw AppException(AppStrings::of(QStringLiteral("expimp_err_unknown_section")) + QStringLiteral(" ") + QString::fromStdString(key));
    }
    Json out = Json::object();
    for (const Section &s : sections()) {
        auto it = values.find(s.key);
        if (it == values.end()) {
            if (s.written == W::always)
                throw AppException(AppStrings::of(QStringLiteral("expimp_err_missing_section")) + QStringLiteral(" ") + QLatin1String(s.key));
            continue;
        }
        out[s.key] = std::move(it->second);
    }
    return out;
}

QByteArray encode(Json document) {
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    document = Json();
    return QByteArray::fromStdString(text);
}

QString exportedAt(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto sinceEpoch = when.time_since_epoch();
    auto secs = duration_cast<seconds>(sinceEpoch);
    auto micros = duration_cast<microseconds>(sinceEpoch - secs).count();
    if (micros < 0) { // before 1970: floor, so the fraction stays positive
        secs -= seconds(1);
        micros += 1000000;
    }
    const std::time_t t = std::time_t(secs.count());
    std::tm local{};
    localtime_r(&t, &local);
    char head[32];
    std::strftime(head, sizeof head, "%Y-%m-%dT%H:%M:%S", &local);
    char tail[32];
    if (micros % 1000 == 0)
        std::snprintf(tail, sizeof tail, ".%03lld", static_cast<long long>(micros / 1000));
    else
        std::snprintf(tail, sizeof tail, ".%06lld", static_cast<long long>(micros));
    return QString::fromLatin1(head) + QString::fromLatin1(tail);
}

QString fileStamp(std::chrono::system_clock::time_point when) {
    return exportedAt(when).replace(QLatin1Char(':'), QLatin1Char('-')).left(19);
}

QString fileName(const QString &stamp) { return QLatin1String(kFilePrefix) + stamp + QStringLiteral(".json"); }

QString shareSubject(const QString &stamp) { return QStringLiteral("Wrenfold Backup — ") + stamp; }

Json decodeStrict(const QString &text) {
    try {
        return Json::parse(text.toStdString());
    } catch (const Json::exception &e) {
        throw AppException(QStringLiteral("FormatException: ") + QString::fromUtf8(e.what()));
    }
}

QString write(const QString &folder, const QString &name, const QByteArray &bytes) {
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), made);
    if (made)
        throw AppException(AppStrings::of(QStringLiteral("expimp_err_folder")) + QStringLiteral(" ") + folder +
                           QStringLiteral(": ") + QString::fromLocal8Bit(made.message().c_str()));
    const QString target = QDir(folder).filePath(name);
    if (QFileInfo(target).isDir()) throw AppException(AppStrings::of(QStringLiteral("expimp_err_not_file")) + QStringLiteral(" ") + target);
    QByteArray temp = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".") + name + QStringLiteral(".XXXXXX")));
    const int fd = ::mkstemp(temp.data()); // created 0600
    if (fd < 0) throw AppException(backupFileErrno(AppStrings::of(QStringLiteral("expimp_err_create")), folder));
    const auto fail = [&](const QString &what) {
        const QString reason = backupFileErrno(what, target);
        ::close(fd);
        ::unlink(temp.constData());
        throw AppException(reason);
    };
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(AppStrings::of(QStringLiteral("expimp_err_write")));
        }
        done += n;
    }
    if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0) fail(AppStrings::of(QStringLiteral("expimp_err_write")));
    if (::close(fd) != 0) {
        const QString reason = backupFileErrno(AppStrings::of(QStringLiteral("expimp_err_write")), target);
        ::unlink(temp.constData());
        throw AppException(reason);
    }
    if (::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
        const QString reason = backupFileErrno(AppStrings::of(QStringLiteral("expimp_err_replace")), target);
        ::unlink(temp.constData());
        throw AppException(reason);
    }
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return target;
}

} // namespace BackupFile
