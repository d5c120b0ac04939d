#include "presentation/screens/shell/narrow_layout.h"

#include <QStringList>

#include "presentation/screens/shell/navigation_table.h"

namespace NarrowLayout {

const QList<BottomSlot> &bottomSlots() {
    static const QList<BottomSlot> table = {
        {"home", 0, true, false, "house", "house.fill", "home", "home", "Home"},
        {"db", 1, false, false, "cylinder.split.1x2", "cylinder.split.1x2.fill", "storage", "storage", "DB"},
        {"ssh", 2, false, false, "terminal", "", "terminal", "terminal", "SSH"},
        {"rest", 3, false, false, "network", "", "api", "api", "REST"},
        {"notes", 4, false, false, "note.text", "", "sticky_note_2", "sticky_note_2", "Notes"},
        {"snippets", 5, false, false, "curlybraces", "", "integration_instructions", "integration_instructions", "Snippets"},
        {"projects", 6, false, false, "folder", "folder.fill", "folder_open", "folder", "Projects"},
        {"code_editor", 7, false, false, "chevron.left.forwardslash.chevron.right", "", "code", "code", "Editor"},
        {"vibe", 8, false, false, "wand.and.stars", "", "auto_awesome_motion", "auto_awesome_motion", "Vibe"},
        {"sftp", 9, false, false, "folder.badge.gearshape", "", "drive_file_move", "drive_file_move", "SFTP"},
        {"ai", 10, false, false, "sparkles", "", "auto_awesome", "auto_awesome", "AI"},
        {"terminal", 11, false, false, "apple.terminal", "", "terminal", "terminal", "Terminal"},
        {"settings", 12, true, false, "gearshape", "gearshape.fill", "settings", "settings", "Settings"},
        {"search", -1, false, true, "magnifyingglass", "", "search", "search", "Search"},
    };
    return table;
}

QList<BottomSlot> barSlots(const std::function<bool(const QString &)> &enabled) {
    QList<BottomSlot> out;
    for (const BottomSlot &s : bottomSlots()) {
        if (s.isAction) continue;
        if (s.fixed || (enabled && enabled(s.id))) out << s;
    }
    return out;
}

int shownPage(int index, const QList<BottomSlot> &bar) {
    for (const BottomSlot &s : bar)
        if (s.page == index) return index;
    return kHomePage;
}

QString pageToolId(int page) {
    static const QStringList ids = {"home",    "db",          "ssh",          "rest", "notes",        "snippets",
                                    "project", "code_editor", "vibe_session", "sftp", "ai_assistant", "local_terminal",
                                    "settings"};
    return page >= 0 && page < ids.size() ? ids[page] : QString();
}

std::optional<int> pageForPaletteId(const QString &navId) {
    if (navId == QLatin1String("home")) return 0;
    if (navId == QLatin1String("db")) return 1;
    if (navId == QLatin1String("ssh")) return 2;
    if (navId == QLatin1String("rest")) return 3;
    if (navId == QLatin1String("settings")) return kSettingsPage;
    return std::nullopt;
}

bool pushesScreen(const QString &navId) {
    if (pageForPaletteId(navId)) return false;
    if (navId == QLatin1String("vibe_session") || navId == QLatin1String("mac_cleaner") ||
        navId == QLatin1String("system_monitor"))
        return false;
    return Nav::indexOfId(navId).has_value();
}

} // namespace NarrowLayout
