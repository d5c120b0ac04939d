#include "presentation/screens/shell/menu_catalogue.h"

namespace MenuCatalogue {

const QList<MenuItemDef> &items() {
    static const QList<MenuItemDef> rows = {
        {"home", "Home", "Utama", "home", QColor(0x6366F1), true},
        {"settings", "Settings", "Utama", "settings", QColor(0x64748B), true},
        {"db", "DB Management", "Connection", "storage", QColor(0x3B82F6), false},
        {"ssh", "SSH Terminal", "Connection", "terminal", QColor(0x10B981), false},
        {"rest", "REST Client", "Connection", "api", QColor(0xF59E0B), false},
        {"sftp", "SFTP Manager", "Connection", "folder_copy", QColor(0x0EA5E9), false},
        {"graphql", "GraphQL Client", "Connection", "hub", QColor(0xE535AB), false},
        {"websocket", "WebSocket", "Connection", "cable", QColor(0x14B8A6), false},
        {"remote_desktop", "Remote Desktop", "Connection", "desktop_windows", QColor(0x6366F1), false},
        {"ai_assistant", "AI Assistant", "Vibe Coding", "auto_awesome", QColor(0x8B5CF6), false},
        {"code_editor", "Code Editor", "Vibe Coding", "description", QColor(0x6366F1), false},
        {"code", "Code Runner", "Vibe Coding", "play_circle", QColor(0x22C55E), false},
        {"quick_commands", "Quick Commands", "Vibe Coding", "bolt", QColor(0xF59E0B), false},
        {"log_viewer", "Log Viewer", "Vibe Coding", "receipt_long", QColor(0x10B981), false},
        {"local_terminal", "Local Terminal", "Vibe Coding", "terminal", QColor(0x0F766E), false},
        {"docker_manager", "Docker Manager", "Vibe Coding", "sailing", QColor(0x2496ED), false},
        {"schema", "Schema Compare", "Database", "compare_arrows", QColor(0x8B5CF6), false},
        {"datadiff", "Data Compare", "Database", "difference", QColor(0x0EA5E9), false},
        {"erd", "ERD Viewer", "Database", "account_tree", QColor(0x6366F1), false},
        {"db_monitor", "DB Monitor", "Database", "monitor_heart", QColor(0x10B981), false},
        {"migration", "Migration Gen", "Database", "transform", QColor(0xA855F7), false},
        {"backup", "DB Backup", "Database", "backup", QColor(0x4F46E5), false},
        {"encoder", "Encoder/Decoder", "Tools", "key", QColor(0xEC4899), false},
        {"regex", "Regex Tester", "Tools", "find_in_page", QColor(0x14B8A6), false},
        {"hash", "Hash Generator", "Tools", "lock_reset", QColor(0xF97316), false},
        {"json", "JSON Formatter", "Tools", "data_object", QColor(0x22C55E), false},
        {"html", "HTML Viewer", "Tools", "html", QColor(0xEF4444), false},
        {"network", "Network Tools", "Tools", "network_ping", QColor(0x3B82F6), false},
        {"image_tools", "Image Tools", "Tools", "image_search", QColor(0x8B5CF6), false},
        {"markdown", "VU Rovadu", "Tools", "edit_note", QColor(0x6366F1), false},
        {"color_picker", "Color Picker", "Tools", "colorize", QColor(0xDB2777), false},
        {"csv_viewer", "CSV Viewer", "Tools", "table_chart", QColor(0x16A34A), false},
        {"cron", "Cron Builder", "Tools", "schedule", QColor(0x0D9488), false},
        {"quick_utils", "Quick Utils", "Tools", "bolt", QColor(0x7C3AED), false},
        {"notes", "Notes", "Lainnya", "sticky_note_2", QColor(0xD97706), false},
        {"snippets", "Snippets", "Lainnya", "code", QColor(0x7C3AED), false},
        {"project", "Project Manager", "Lainnya", "folder_open", QColor(0x6366F1), false},
        {"pomodoro", "Pomodoro", "Lainnya", "timer", QColor(0xEF4444), false},
        {"learning", "Learning Hub", "Lainnya", "school", QColor(0xF59E0B), false},
        {"games", "Games", "Lainnya", "videogame_asset", QColor(0xE11D48), false},
        {"messenger_hub", "Messenger Hub", "Lainnya", "message", QColor(0x8B5CF6), false},
        {"browser", "Browser", "Lainnya", "public", QColor(0x3B82F6), false},
        {"cloud_domain", "Cloud & DNS", "Lainnya", "cloud_done", QColor(0x0EA5E9), false},
        {"firebase_manager", "Firebase Mgr", "Lainnya", "local_fire_department", QColor(0xF59E0B), false},
        {"about", "About", "Utama", "info_outline", QColor(0x94A3B8), false},
    };
    return rows;
}

QStringList categoriesOf(const QList<MenuItemDef> &items) {
    QStringList out{kAllCategory};
    for (const MenuItemDef &d : items)
        if (!out.contains(d.category)) out << d.category;
    return out;
}

const QStringList &categories() {
    static const QStringList list = categoriesOf(items());
    return list;
}

QList<MenuItemDef> rowsOf(const QString &category, const QList<MenuItemDef> &items) {
    if (category == kAllCategory) return items;
    QList<MenuItemDef> out;
    for (const MenuItemDef &d : items)
        if (d.category == category) out << d;
    return out;
}

} // namespace MenuCatalogue
