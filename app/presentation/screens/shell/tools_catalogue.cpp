#include "presentation/screens/shell/tools_catalogue.h"

#include <QHash>
#include <QSet>

#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "domain/models/connection_profile.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/tasks_provider.h"

bool ToolDef::worksHere() const {
#if defined(Q_OS_MACOS)
    return true;
#else
    return !macOnly;
#endif
}

HomeCounts HomeCounts::read() {
    HomeCounts c;
    auto *registry = StoreRegistry::current();
    if (!registry) return c;
    const auto profiles = registry->get<ConnectionProvider>().profiles();
    c.savedConnections = int(profiles.size());
    for (const ConnectionProfile &p : profiles)
        if (p.isSshOnly() || p.useSsh) ++c.sshProfiles;
    c.dbSessions = registry->get<ActiveSessionProvider>().databaseSessionCount();
    c.snippets = int(registry->get<SnippetProvider>().snippets().size());
    c.notes = int(registry->get<NotesProvider>().notes().size());
    c.projects = int(registry->get<ProjectProvider>().projects().size());
    // Both task counts include trashed cards.
    auto &tasks = registry->get<TasksProvider>();
    c.pendingTasks = int(tasks.pending().size());
    c.completedTasks = int(tasks.completed().size());
    // Vibe profiles join when their store exists; its placeholder holds nothing to count.
    return c;
}

namespace ToolsCatalogue {

QString connectionsBadge(const HomeCounts &c) {
    if (c.dbSessions > 0) return QStringLiteral("%1 active").arg(c.dbSessions);
    if (c.savedConnections > 0) return QStringLiteral("%1 connections").arg(c.savedConnections);
    return {};
}
QString sshBadge(const HomeCounts &c) {
    return c.sshProfiles > 0 ? QStringLiteral("%1 SSH profiles").arg(c.sshProfiles) : QString();
}
QString projectsBadge(const HomeCounts &c) {
    if (c.projects == 0 && c.pendingTasks == 0) return {};
    if (c.projects == 0) return QStringLiteral("%1 pending").arg(c.pendingTasks);
    return QStringLiteral("%1 projects").arg(c.projects);
}
QString notesBadge(const HomeCounts &c) { return c.notes > 0 ? QStringLiteral("%1 notes").arg(c.notes) : QString(); }
QString snippetsBadge(const HomeCounts &c) { return c.snippets > 0 ? QStringLiteral("%1 snippets").arg(c.snippets) : QString(); }

namespace {
std::function<QString(const HomeCounts &)> fixed(const char *text) {
    const QString t = QString::fromUtf8(text);
    return [t](const HomeCounts &) { return t; };
}
} // namespace

QList<ToolDef> all() {
    const auto &s = AppTheme::colors();
    const QColor tertiary = s.tertiary.isValid() ? s.tertiary : s.secondary;
    // The platform's own words: the terminal is a PTY on both, native to macOS only there.
#if defined(Q_OS_MACOS)
    constexpr const char *kLocalTerminalSubtitle = "Native macOS PTY terminal";
#else
    constexpr const char *kLocalTerminalSubtitle = "PTY terminal";
#endif
    auto def = [](const char *id, const char *icon, const char *title, const char *sub, QColor color,
                  std::function<QString(const HomeCounts &)> badge = {}) {
        return ToolDef{QString::fromLatin1(id),
                       QString::fromLatin1(icon),
                       QString::fromUtf8(title),
                       QString::fromUtf8(sub),
                       color,
                       std::move(badge),
                       false};
    };
    QList<ToolDef> out = {
        def("quick_utils", "bolt", "Quick Utils", "QR Code · Timestamp · Password Generator", QColor(0x6366F1), fixed("New")),
        def("games", "videogame_asset", "Games", "Code Sprint · Bug Hunt · Regex Quest", QColor(0x7C3AED), fixed("New")),
        def("db", "storage", "DB Management", "MySQL · PostgreSQL · MongoDB", s.primary, connectionsBadge),
        def("ssh", "terminal", "SSH Terminal", "Quick shell access", tertiary, sshBadge),
        def("rest", "api", "REST Client", "HTTP request tester", QColor(0x10B981)),
        def("sftp", "folder_copy", "SFTP Manager", "Browse & drag-drop transfer file", QColor(0x10B981), fixed("FileZilla")),
        def("schema", "compare_arrows", "Schema Compare", "Bandingkan struktur tabel & kolom", QColor(0x6366F1), fixed("New")),
        def("datadiff", "difference", "Data Compare", "Bandingkan data baris per baris", QColor(0x0EA5E9), fixed("New")),
        def("project", "folder_open", "Project Manager", "Projects & sub-tasks", s.secondary, projectsBadge),
        def("notes", "sticky_note_2", "Notes", "Quick references", QColor(0xD97706), notesBadge),
        def("snippets", "code", "Snippets", "SQL snippet library", QColor(0x7C3AED), snippetsBadge),
        def("pomodoro", "timer", "Pomodoro", "Pomodoro timer for focused work", QColor(0xEF4444)),
        def("local_terminal", "terminal", "Local Terminal", kLocalTerminalSubtitle, QColor(0x10B981)),
        def("websocket", "cable", "WebSocket", "Real-time WebSocket tester", QColor(0x14B8A6)),
        def("backup", "backup", "DB Backup", "Backup & restore database", QColor(0xF59E0B)),
        def("remote_desktop", "desktop_windows", "Remote Desktop", "VNC · Screen Sharing · SSH Tunnel", QColor(0x6366F1),
            fixed("VNC")),
        def("encoder", "key", "Encoder / Decoder", "Base64, URL, JWT", QColor(0x8B5CF6)),
        def("regex", "find_in_page", "Regex Tester", "Live match highlight", QColor(0xF59E0B)),
        def("hash", "lock_reset", "Hash Generator", "MD5, SHA hash tools", tertiary),
        def("json", "data_object", "JSON Formatter", "Beautifier & validator", QColor(0x0EA5E9)),
        def("html", "html", "HTML Viewer", "Preview & render HTML", QColor(0xEF4444)),
        def("network", "network_ping", "Network Tools", "Ping & DNS Lookup", QColor(0x8B5CF6)),
        def("code", "play_circle", "Code Runner", "Python · Go · JS · PHP · Rust", QColor(0x6366F1), fixed("13 langs")),
        def("learning", "school", "Learning Hub", "Belajar programming dasar—expert", QColor(0x0EA5E9), fixed("8 langs")),
        def("quick_commands", "bolt", "Quick Commands", "Jalankan perintah SSH dengan 1 tap", QColor(0xF59E0B), fixed("New")),
        def("log_viewer", "receipt_long", "Log Viewer", "Stream log server real-time", QColor(0x10B981), fixed("Live")),
        def("code_editor", "code", "Code Editor", "Remote SFTP · Local Dev · Laravel Wizard", QColor(0x6366F1), fixed("IDE")),
        def("docker_manager", "sailing", "Docker Manager", "Generator · Monitor Container · Images", QColor(0x2496ED),
            fixed("New")),
        def("deploy_center", "rocket_launch", "Deploy Center", "Preflight · AI diff · Ship It · Rollback · Env", QColor(0xF97316),
            fixed("New")),
        def("git_client", "account_tree", "Git Client", "Commit graph · staging · branch · push/pull", QColor(0x179287),
            fixed("New")),
        def("prompt_engineer", "auto_fix_high", "Prompt Engineer", "Brief · tanya-jawab · prompt siap pakai", QColor(0x8B5CF6),
            fixed("New")),
        def("dep_audit", "inventory_2", "Dependency Audit", "npm · composer · pub · outdated + CVE (OSV.dev)", QColor(0xDC2626),
            fixed("New")),
        def("code_review", "rate_review", "Code Review", "PR/MR · diff · status CI · AI review · merge", QColor(0x8250DF),
            fixed("New")),
        def("tunnel", "swap_calls", "Tunnel", "localhost → VPS sendiri · log request · nginx", QColor(0x06B6D4), fixed("New")),
        def("object_storage", "cloud_queue", "Object Storage", "S3 · MinIO · R2 · Spaces · upload/download", QColor(0x569A31),
            fixed("New")),
        def("messenger_hub", "message", "Messenger Hub", "Telegram Web · WhatsApp Web", QColor(0x2AABEE), fixed("Chat")),
        def("vibe_session", "auto_awesome_motion", "Vibe Session", "SSH ke VPS + auto cd + jalankan AI CLI + preview",
            QColor(0x8B5CF6), fixed("New")),
        def("mac_cleaner", "cleaning_services", "Mac Cleaner", "Scan cache, logs, .DS_Store, Xcode, node_modules…",
            QColor(0x22D3EE), fixed("macOS")),
        def("system_monitor", "speed", "System Monitor", "CPU temp · Fan RPM · Memory · Thermal pressure", QColor(0x06B6D4),
            fixed("macOS")),
        def("ai_assistant", "auto_awesome", "AI Assistant", "Vibe coding dengan Gemini, Claude, atau ChatGPT", QColor(0x8B5CF6),
            fixed("AI")),
        def("image_tools", "image_search", "Image Tools", "Resize · Remove BG · Crop · Favicon", QColor(0x8B5CF6), fixed("New")),
        def("graphql", "hub", "GraphQL Client", "Query · Variables · Introspect Schema", QColor(0xE10098), fixed("GQL")),
        def("markdown", "edit_note", "VU Rovadu", "Editor · Live Preview · Bold · Save file", QColor(0x6366F1), fixed("MD")),
        def("cloud_domain", "cloud_done", "Cloud & DNS", "Cloudflare · Hostinger · GoDaddy", QColor(0x38BDF8), fixed("DNS")),
        def("firebase_manager", "local_fire_department", "Firebase Mgr", "Firestore & Realtime DB Client", QColor(0xF59E0B),
            fixed("New")),
        def("email", "mark_email_unread", "Email", "Gmail · Outlook · IMAP/SMTP · Multi-account", QColor(0xEA4335), fixed("New")),
        def("about", "info_outline", "About", "Tentang Wrenfold & pengembang", QColor(0x6B7280)),
        def("settings", "settings", "Settings", "Theme & preferences", QColor(0x9E9E9E)),
    };
    out.last().opensSettings = true;
    for (ToolDef &d : out)
        if (d.id == QLatin1String("mac_cleaner") || d.id == QLatin1String("system_monitor")) d.macOnly = true;
    return out;
}

QStringList ids() {
    QStringList out;
    for (const ToolDef &d : all()) out << d.id;
    return out;
}

ToolDef byIdOrFirst(const QString &id) {
    const QList<ToolDef> defs = all();
    for (const ToolDef &d : defs)
        if (d.id == id) return d;
    return defs.first();
}

int navIndexFor(const QString &toolId) {
    static const QHash<QString, int> table = {
        {"db", 1},
        {"ssh", 2},
        {"rest", 3},
        {"sftp", 4},
        {"schema", 5},
        {"datadiff", 6},
        {"projects", 7},
        {"project", 7},
        {"notes", 8},
        {"snippets", 9},
        {"encoder", 10},
        {"regex", 11},
        {"hash", 12},
        {"json", 13},
        {"html", 14},
        {"network", 15},
        {"code_runner", 16},
        {"code", 16},
        {"websocket", 17},
        {"backup", 18},
        {"remote_desktop", 19},
        {"games", 20},
        {"learning", 21},
        {"about", 22},
        {"ai_assistant", 24},
        {"quick_commands", 25},
        {"code_editor", 26},
        {"log_viewer", 27},
        {"image_tools", 28},
        {"color_picker", 29},
        {"csv_viewer", 30},
        {"graphql", 31},
        {"cron_builder", 33},
        {"cron", 33},
        {"quick_utils", 34},
        {"migration_gen", 35},
        {"erd_viewer", 36},
        {"db_monitor", 37},
        {"docker_manager", 38},
        {"messenger_hub", 39},
        {"cloud_domain", 41},
        {"firebase_manager", 42},
        {"pomodoro", 43},
        {"local_terminal", 44},
        {"mac_cleaner", 47},
    };
    return table.value(toolId, 0);
}

QStringList mergeOrder(const QStringList &stored, const QStringList &catalogueIds) {
    if (stored.isEmpty()) return catalogueIds;
    const QSet<QString> known(catalogueIds.begin(), catalogueIds.end());
    QStringList out;
    QSet<QString> seen;
    for (const QString &id : stored) {
        if (!known.contains(id) || seen.contains(id)) continue;
        out << id;
        seen.insert(id);
    }
    for (const QString &id : catalogueIds)
        if (!seen.contains(id)) out << id;
    return out;
}

QStringList shownIds(const QStringList &ordered, const QStringList &excluded,
                     const std::function<bool(const QString &)> &visible) {
    QStringList out;
    for (const QString &id : ordered)
        if (!excluded.contains(id) && (!visible || visible(id))) out << id;
    return out;
}

QStringList reorder(const QStringList &ordered, const QStringList &shown, int from, int to) {
    const int n = int(shown.size());
    if (from < 0 || from >= n || to < 0 || to > n) return ordered;
    if (to > from) --to;
    QStringList moved = shown;
    moved.insert(qBound(0, to, n - 1), moved.takeAt(from));
    const QSet<QString> shownSet(shown.begin(), shown.end());
    QStringList out;
    int next = 0;
    for (const QString &id : ordered) out << (shownSet.contains(id) ? moved[next++] : id);
    return out;
}

int responsiveCols(int maxColumns, qreal width) {
    if (maxColumns <= 2) return 2;
    return qBound(2, int(width / 160), maxColumns);
}

qreal cardAspect(int columns) {
    if (columns >= 4) return 3.8;
    if (columns == 3) return 3.0;
    return 2.8;
}

const QStringList &desktopExcluded() {
    static const QStringList ids = {"db", "ssh", "rest", "sftp", "schema", "datadiff"};
    return ids;
}

const QStringList &narrowExcluded() {
    static const QStringList ids = {
        "db",           "ssh",          "rest",          "sftp",           "graphql",     "websocket",
        "vibe_session", "ai_assistant", "code_editor",   "quick_commands", "code_runner", "log_viewer",
        "cron",         "email",        "schema",        "datadiff",       "erd",         "db_monitor",
        "migration",    "mac_cleaner",  "system_monitor"};
    return ids;
}

} // namespace ToolsCatalogue
