#pragma once
// The navigation table: 62 constant entries (glyph, string-table key, tool id). An entry's
// position is its navigation index; the sidebar, the tab bar, the finders, the tools grid, the
// usage statistics and "nav_usage_v1" all name a tool by it, so the order is stored data and
// must never change.
#include <QList>
#include <QString>
#include <optional>

#include "presentation/screens/shell/nav_item.h"

struct NavEntry {
    const char *icon; // Material icon name
    const char *key;  // string-table key of the label
    const char *id;   // tool id
};

namespace Nav {
inline constexpr int kCount = 62;
inline constexpr int kHome = 0;
inline constexpr int kDbClient = 1;
inline constexpr int kSsh = 2;
inline constexpr int kRest = 3;
inline constexpr int kSchemaDiff = 5;
inline constexpr int kDataDiff = 6;
inline constexpr int kAbout = 22;
inline constexpr int kSettings = 23;
inline constexpr int kCodeEditor = 26;
inline constexpr int kPomodoro = 43;
inline constexpr int kLocalTerminal = 44;
inline constexpr int kSystemMonitor = 48;
inline constexpr int kFocus = 53;

const QList<NavEntry> &entries();
// The first entry whose tool id equals `id`; none for an unknown id.
std::optional<int> indexOfId(const QString &id);
QString idAt(int index);
// The 62 entries resolved for display, labels in the current language.
QList<NavItem> resolvedItems();
// Tools whose tab asks before closing (running terminals or processes): the title the
// question names, none for every other index.
std::optional<QString> closeConfirmationTitle(int index);
} // namespace Nav
