#pragma once
// The narrow layout's page table: the bottom bar's slots, the pages they show and the tool
// behind each page, as plain data shared by the layout and its settings page.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

struct BottomSlot {
    QString id;
    int page; // -1: an action slot (opens the palette), never shown by this layout
    bool fixed;
    bool isAction;
    QString symbol, selectedSymbol; // platform symbol names, unused here
    QString icon, selectedIcon;
    QString label;
};

namespace NarrowLayout {
inline constexpr int kPageCount = 13;
inline constexpr int kHomePage = 0;
inline constexpr int kSettingsPage = 12;
const QList<BottomSlot> &bottomSlots();
// The slots on the bar, in table order: fixed ones and those `enabled` says yes to.
QList<BottomSlot> barSlots(const std::function<bool(const QString &)> &enabled);
// The page shown for a current index: the index when a slot on the bar shows it, else Home.
int shownPage(int index, const QList<BottomSlot> &bar);
// The tool id of the screen of a page (1..11).
QString pageToolId(int page);
// Palette choices: the page a navigation id switches to, or none.
std::optional<int> pageForPaletteId(const QString &navId);
// Whether a navigation id opens a pushed page (the ids that neither switch pages nor do nothing).
bool pushesScreen(const QString &navId);
} // namespace NarrowLayout
