#pragma once
// The narrow layout (windows below 720 pixels wide): thirteen pages switched by the bottom bar,
// which always shows Home and Settings and up to four tools chosen in BottomNavProvider; every
// other tool opens as a page pushed over the layout, from the home tab or the command palette.
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class BouncyBottomNav;
class QStackedWidget;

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

class NarrowHome : public QWidget {
    Q_OBJECT
public:
    explicit NarrowHome(QWidget *parent = nullptr);
    ~NarrowHome() override;

    int index() const { return m_index; }
    int shownPage() const;
    const QSet<int> &visited() const { return m_visited; }
    bool isPaletteOpen() const { return m_paletteOpen; }
    BouncyBottomNav *bottomBar() const { return m_bar; }
    QWidget *page(int index) const;

    void switchTab(int index);
    void onNavTap(int position);
    // A back request: Home from any other page; nothing on Home.
    void back();
    void openPalette();
    void dispatchPaletteSelection(int navIndex);
    // Shows Home and, 400 ms later, the home coach marks.
    void replayHomeTutorial();
    void startHomeTutorial();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    QWidget *buildPage(int index);

    int m_index = 0;
    QSet<int> m_visited{0};
    bool m_paletteOpen = false;
    QStackedWidget *m_pages = nullptr;
    QList<QWidget *> m_slots;
    BouncyBottomNav *m_bar = nullptr;
    bool m_fallbackQueued = false;
    bool m_rebuildQueued = false;
};
