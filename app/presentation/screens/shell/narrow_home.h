#pragma once
// The narrow layout (windows below 720 pixels wide): thirteen pages switched by the bottom bar,
// which always shows Home and Settings and up to four tools chosen in BottomNavProvider; every
// other tool opens as a page pushed over the layout, from the home tab or the command palette.
#include <QList>
#include <QSet>
#include <QWidget>

#include "presentation/screens/shell/narrow_layout.h"

class BouncyBottomNav;
class QStackedWidget;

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

Q_SIGNALS:
    // The settings tab's replay of the onboarding, for the home shell that owns the layout.
    void replayOnboardingRequested();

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
