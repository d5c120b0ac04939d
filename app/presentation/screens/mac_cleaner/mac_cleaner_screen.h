#pragma once
// The disk cleaner ("Mac Cleaner"): scans one, several or all of the 21 categories, shows the
// results as an overview of cards and a detail per category (searchable item list), and moves
// the selected items to the Trash or deletes them for good. Its last result comes back from the
// scan cache at the next opening. The top bar opens the disk-usage explorer as a page.
//
// The state and flows are MacCleanerState's (mac_cleaner_state.h); this widget draws them,
// asks the questions (confirmation, the scan picker, the result) and runs the item actions:
// reveal through FileReveal, a terminal through TerminalLauncher, the clipboard. Answers that
// arrive after the screen has gone do nothing. The per-category search texts are filters, not
// work: nothing is lost with them, so the screen holds no unsaved work.
#include <QPointer>
#include <QWidget>

#include "presentation/screens/mac_cleaner/mac_cleaner_state.h"

class QLineEdit;
class QListView;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

class MacCleanerScreen : public QWidget {
    Q_OBJECT
public:
    explicit MacCleanerScreen(QWidget *parent = nullptr);

    MacCleanerState &state() { return *m_state; }
    bool narrow() const { return MacCleanerState::isNarrow(width()); }
    // Columns the card grid has now.
    int gridColumns() const { return m_columns; }

    void _scanAll();
    void _showScanPicker();
    void _stopScan();
    void _cleanSelected();
    void _showSnack(const QString &text);
    void _openSpaceLens();
    void _showInFinder(const QString &path);
    void _openInTerminal(const QString &path);
    void _copyPath(const QString &path);
    // The item's menu at the global position.
    QMenu *_showItemContextMenu(const QPoint &globalPos, const QString &categoryId, const QString &path);

    // Where a row of the item list has its box, folder button and menu button.
    struct ItemZones {
        QRect box, folder, more;
    };
    static ItemZones itemZones(const QRect &row);
    static constexpr int kItemRowHeight = 52;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QWidget *_buildTopBar();
    QWidget *_buildModePill();
    QWidget *_buildScanButton();
    QWidget *_buildScanBanner();
    QWidget *_buildCleanBanner();
    QWidget *_buildOverview();
    QWidget *_buildCacheBanner();
    QWidget *_totalCard();
    QWidget *_filterChip(const QString &label, const std::optional<QString> &group, int count);
    QWidget *_categoryCard(Category &c);
    QWidget *_buildCategoryDetail(Category &c);
    QWidget *_statPill(const QString &label, const QString &value, bool highlight = false);
    void fillItemList(Category &c);
    int gridWidth() const;

    MacCleanerState *m_state;
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_frame; // top bar, banners and body of the last rebuild
    QPointer<QScrollArea> m_overviewScroll;
    QPointer<QLineEdit> m_search;
    QPointer<QListView> m_list;
    QPointer<QStackedWidget> m_listArea;
    int m_columns = 0;
    bool m_narrowShown = false;
    bool m_shownDark = false;
    bool m_building = false;
};
