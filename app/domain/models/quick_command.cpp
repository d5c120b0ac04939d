#include "domain/models/quick_command.h"

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"
#include "domain/models/iso_date_time.h"

namespace {

bool qcNameStart(QChar c) { return c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool qcNameChar(QChar c) { return qcNameStart(c) || (c >= u'0' && c <= u'9'); }

// Whether the $ at `at` begins $NAME or ${NAME}, which the shell may expand inside the quotes.
bool qcExpandsName(const QString &s, qsizetype at) {
    const qsizetype n = s.size();
    if (at + 1 >= n) return false;
    if (qcNameStart(s[at + 1])) return true;
    if (s[at + 1] != u'{' || at + 2 >= n || !qcNameStart(s[at + 2])) return false;
    for (qsizetype i = at + 3; i < n; ++i) {
        if (s[i] == u'}') return true;
        if (!qcNameChar(s[i])) return false;
    }
    return false;
}

QString qcFormatTime(const QuickCommandTime &t) { return isoTime::format(t.time.toLocalTime(), t.micros); }

std::optional<QuickCommandTime> qcParseTime(const Json &j, const char *key) {
    const std::optional<QString> text = json::strict::optionalText(j, key);
    if (!text) return std::nullopt;
    const auto parsed = isoTime::parse(*text);
    if (!parsed || !parsed->time.isValid()) return std::nullopt;
    return QuickCommandTime{parsed->time.toLocalTime(), parsed->micros};
}

QuickCommand qcTemplate(const char *id, const char *name, const char *group, const char *command, const char *description) {
    QuickCommand c;
    c.id = QString::fromUtf8(id);
    c.name = QString::fromUtf8(name);
    c.command = QString::fromUtf8(command);
    c.description = QString::fromUtf8(description);
    c.group = QString::fromUtf8(group);
    return c;
}

} // namespace

QString quickCommandFolderWord(const QString &folder) {
    QString prefix;
    QString rest = folder;
    if (folder == QLatin1String("~")) return folder;
    if (folder.startsWith(QLatin1String("~/"))) {
        prefix = QStringLiteral("~/");
        rest = folder.mid(2);
    }
    if (rest.isEmpty()) return prefix;
    QString out = prefix + QLatin1Char('"');
    out.reserve(out.size() + rest.size() + 8);
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == u'\\' || c == u'"' || c == u'`' || (c == u'$' && !qcExpandsName(rest, i))) out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString quickCommandLine(const QString &workingDirectory, const QString &command) {
    const QString folder = workingDirectory.trimmed();
    if (folder.isEmpty()) return command;
    return QStringLiteral("cd ") + quickCommandFolderWord(folder) + QStringLiteral(" && ") + command;
}

Json QuickCommand::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["command"] = command;
    j["description"] = description;
    j["targetProfileId"] = targetProfileId;
    j["group"] = group;
    j["workingDirectory"] = workingDirectory;
    j["runCount"] = runCount;
    j["lastRun"] = lastRun ? Json(qcFormatTime(*lastRun)) : Json(nullptr);
    j["updatedAt"] = qcFormatTime(updatedAt);
    return j;
}

QString QuickCommand::toJsonString() const { return QString::fromStdString(toJson().dump()); }

QuickCommand QuickCommand::fromJson(const Json &j) {
    using namespace json::strict;
    if (!j.is_object()) throw AppException(QStringLiteral("type error: a quick command is not a map"));
    QuickCommand c;
    c.id = requiredText(j, "id");
    c.name = optionalText(j, "name").value_or(QString());
    c.command = optionalText(j, "command").value_or(QString());
    c.description = optionalText(j, "description").value_or(QString());
    c.targetProfileId = optionalText(j, "targetProfileId");
    c.group = optionalText(j, "group").value_or(QStringLiteral("General"));
    c.workingDirectory = optionalText(j, "workingDirectory").value_or(QString());
    c.runCount = optionalInt(j, "runCount").value_or(0);
    c.lastRun = qcParseTime(j, "lastRun");
    c.updatedAt = qcParseTime(j, "updatedAt").value_or(QuickCommandTime{epoch(), 0});
    return c;
}

QuickCommand QuickCommand::fromJsonString(const QString &text) {
    const Json j = Json::parse(text.toStdString(), nullptr, false);
    if (j.is_discarded()) throw AppException(QStringLiteral("FormatException: a quick command is not JSON"));
    return fromJson(j);
}

QuickCommand QuickCommand::copyWith(const Changes &changes) const {
    QuickCommand c = *this;
    if (changes.name) c.name = *changes.name;
    if (changes.command) c.command = *changes.command;
    if (changes.description) c.description = *changes.description;
    if (changes.group) c.group = *changes.group;
    if (changes.workingDirectory) c.workingDirectory = *changes.workingDirectory;
    if (changes.runCount) c.runCount = *changes.runCount;
    if (changes.lastRun) c.lastRun = changes.lastRun;
    return c;
}

QList<QuickCommand> QuickCommand::builtInTemplates() {
    return {
        qcTemplate("tpl_pm2_restart", "PM2 Restart All", "Deploy", "pm2 restart all", "Restart semua proses Node.js via PM2"),
        qcTemplate("tpl_pm2_status", "PM2 Status", "Deploy", "pm2 list", "Lihat status semua proses PM2"),
        qcTemplate("tpl_git_pull", "Git Pull", "Git", "git pull origin main", "Pull perubahan terbaru dari branch main"),
        qcTemplate("tpl_git_status", "Git Status", "Git", "git status && git log --oneline -5",
                   "Cek status repo dan 5 commit terakhir"),
        qcTemplate("tpl_nginx_test", "Nginx Test Config", "Nginx", "sudo nginx -t", "Validasi konfigurasi Nginx"),
        qcTemplate("tpl_nginx_reload", "Nginx Reload", "Nginx", "sudo systemctl reload nginx", "Reload Nginx tanpa downtime"),
        // "\\t": a backslash and t, which the Docker format turns into a tab.
        qcTemplate("tpl_docker_ps", "Docker Containers", "Docker",
                   "docker ps --format \"table {{.Names}}\\t{{.Status}}\\t{{.Ports}}\"", "Lihat container Docker yang berjalan"),
        qcTemplate("tpl_docker_compose_up", "Docker Compose Up", "Docker", "docker-compose up -d",
                   "Jalankan semua container di background"),
        qcTemplate("tpl_disk_usage", "Disk Usage", "System", "df -h && du -sh /var/www/* 2>/dev/null | sort -hr | head -10",
                   "Cek penggunaan disk server"),
        qcTemplate("tpl_memory", "Memory Usage", "System", "free -h && ps aux --sort=-%mem | head -10",
                   "Cek RAM dan proses yang memakai memori terbanyak"),
        qcTemplate("tpl_composer", "Composer Install", "Laravel", "composer install --no-dev --optimize-autoloader",
                   "Install dependensi PHP production"),
        qcTemplate("tpl_artisan_migrate", "Laravel Migrate", "Laravel", "php artisan migrate --force",
                   "Jalankan database migration Laravel"),
        qcTemplate("tpl_artisan_cache", "Laravel Cache Clear", "Laravel",
                   "php artisan cache:clear && php artisan config:clear && php artisan route:clear",
                   "Bersihkan semua cache Laravel"),
    };
}
