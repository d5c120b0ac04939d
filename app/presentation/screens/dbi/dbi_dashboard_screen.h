#pragma once
// The BI dashboards: saved worksheets laid out as tiles on a twelve-column grid, narrowed by
// dashboard-wide filters. Two faces: the list of dashboards, and the workspace of one
// dashboard in view mode (every tile runs its query, _DashboardTileView) or edit mode (tiles
// are added, moved, resized, retitled and removed; nothing runs).
//
// Contract:
// - The screen takes no parameters (the pool is the application's unless a test gives one);
//   it reads the saved worksheets once, when it opens, and never watches them.
// - Every change is written back at once by saving the whole dashboards list. Creating,
//   renaming and deleting dashboards, adding, removing and retitling tiles and adding or
//   editing a filter finish after their save; a move, a resize and removing a filter start
//   the save and return. Save failures are not reported.
// - Tile views live only in view mode: entering edit mode, leaving the dashboard or closing
//   the screen disposes them, and each gives its pooled session back. The refresh counter is
//   part of a tile view's identity: "Refresh semua", entering view mode and every filter change
//   raise it, so every tile runs again from the start.
// - Every wait is bound to the screen: a closed screen receives nothing.
//
// Object names: the faces "dbiDashLoading", "dbiDashList" (cards "dbiDashCard" with
// "dbiDashCardInfo" and "dbiDashDelete", "dbiDashEmpty", the button "dbiDashNew"),
// "dbiDashWorkspace" (the back button "dbiDashBack", title "dbiDashTitle", actions
// "dbiDashRefresh", "dbiDashAddTile", "dbiDashMode"); the filter bar "dbiFilterBar" (hint
// "dbiFilterHint", chips "dbiGlobalChip" with "dbiGlobalChipClose", "dbiAddFilter"); the grid
// "dbiDashGrid" (empty state "dbiGridEmpty" with "dbiGridAdd"), view cards "dbiViewCard",
// edit cards "dbiEditCard" (with "dbiEditTitle", "dbiEditRemove", "dbiEditResize",
// "dbiEditSize", "dbiEditInfo").
#include <QFrame>
#include <QFuture>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/models/dbi_dashboard.h"
#include "domain/models/dbi_models.h"

class QLabel;
class QVBoxLayout;
class SessionPool;
class _DashboardTileView;
class _DbiDashboardGrid;

class DbiDashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DbiDashboardScreen(SessionPool *pool = nullptr, QWidget *parent = nullptr);
    ~DbiDashboardScreen() override;

    // --- state ---
    const QList<DbiDashboard> &dashboards() const { return m_dashboards; }
    const QList<DbiWorksheet> &worksheets() const { return m_worksheets; }
    bool loading() const { return m_loading; }
    std::optional<int> openDashboard() const { return m_open; }
    bool editMode() const { return m_editMode; }
    int refreshCounter() const { return m_refreshCounter; }
    std::optional<int> movingTile() const { return m_moving; }
    std::optional<int> resizingTile() const { return m_resizing; }
    QPointF moveOffset() const { return m_moveOffset; }
    QPointF resizeOffset() const { return m_resizeOffset; }
    // Finishes once both lists are read.
    QFuture<void> whenLoaded() const { return m_loaded; }
    // The tile views of the workspace, by tile position (null where none is shown).
    QList<_DashboardTileView *> tileViews() const;
    _DbiDashboardGrid *grid() const;
    SessionPool &pool() const { return *m_pool; }

    // --- operations ---
    QFuture<void> _loadAll();
    static QFuture<QList<DbiWorksheet>> _loadWorksheets();
    QFuture<void> _persist();
    QFuture<std::optional<QString>> _promptText(const QString &title, const QString &label, const QString &initial = QString());
    QFuture<void> _createDashboard();
    QFuture<void> _renameDashboard();
    QFuture<void> _deleteDashboard(int position);
    void _openDashboard(int position);
    void _backToList();
    void _toggleMode();
    void _refreshAll();

    // The grid's tile operations (positions in the open dashboard's tiles).
    QFuture<void> _addTile();
    QFuture<void> _removeTile(int position);
    QFuture<void> _renameTile(int position);
    void _commitMove(int position, double cellWidth);
    void _commitResize(int position, double cellWidth);
    std::optional<DbiWorksheet> _worksheetFor(const DbiDashboardTile &tile) const;
    std::optional<ConnectionProfile> _profileFor(const DbiWorksheet &worksheet) const;
    // A drag on an edit card: start, pixels moved since the last call, end (commits).
    void _beginDrag(int position, bool resize);
    void _dragBy(QPointF delta);
    void _endDrag();

    // The dashboard filters of the open dashboard.
    QStringList _candidateFields() const;
    QFuture<void> _addGlobalFilter();
    QFuture<void> _editGlobalFilter(int position);
    void _removeGlobalFilter(int position);

Q_SIGNALS:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class _DbiDashboardGrid;
    friend class _DbiEditCard;
    void redraw();
    QWidget *_buildLoading();
    QWidget *_buildList();
    QWidget *_buildWorkspace();
    QWidget *titleBar(QWidget *parent);
    QWidget *_filterBar(QWidget *parent);
    QWidget *_filterChip(int position, const DbiGlobalFilter &filter, QWidget *parent);
    DbiDashboard *open();
    const DbiDashboard *open() const;
    void placeNewButton();
    // Detaches the tile views so a rebuild can keep those whose identity is unchanged.
    void detachTileViews();
    _DashboardTileView *takeTileView(int position, const QString &identity);
    void dropDetachedViews();

    SessionPool *m_pool;
    QList<DbiDashboard> m_dashboards;
    QList<DbiWorksheet> m_worksheets;
    bool m_loading = true;
    std::optional<int> m_open;
    bool m_editMode = false;
    int m_refreshCounter = 0;
    std::optional<int> m_moving;
    QPointF m_moveOffset;
    std::optional<int> m_resizing;
    QPointF m_resizeOffset;
    QFuture<void> m_loaded;
    bool m_builtDark = false;

    struct HeldView {
        QString identity;
        QPointer<_DashboardTileView> view;
    };
    QList<HeldView> m_views;    // by tile position
    QList<HeldView> m_detached; // during a rebuild

    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_newButton;
    QPointer<_DbiDashboardGrid> m_grid;
};

// The grid of a dashboard's workspace (dbi_dashboard_grid.cpp): the tiles on twelve columns and
// rows of 92 pixels, a chart card per tile in view mode and a layout card in edit mode, which a
// mouse drag moves (anywhere on the card) or resizes (the 22-pixel handle at its bottom-right
// corner). The grid is as wide as its scroll area and rows × 92 pixels high; tiles are stacked
// in list order, a later one over an earlier one. During a drag the card follows the pointer
// within the tile bounds; it snaps to the grid only when the drag ends (_commitMove /
// _commitResize).
class _DbiDashboardGrid : public QWidget {
    Q_OBJECT
public:
    // Builds the open dashboard's cards (view mode: each with its tile view, kept from the
    // screen's last build when its identity is unchanged).
    explicit _DbiDashboardGrid(DbiDashboardScreen *screen, QWidget *parent = nullptr);

    double cellWidth() const;
    int gridHeight() const;
    QList<QWidget *> cards() const;
    // Puts every card at its tile's place (with the live drag offsets).
    void relayout();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *viewCard(int position);
    DbiDashboardScreen *m_screen;
    QList<QPointer<QWidget>> m_cards;
};

// The edit-mode card: a press anywhere but its buttons starts a move, on the handle a resize.
class _DbiEditCard : public QFrame {
    Q_OBJECT
public:
    _DbiEditCard(DbiDashboardScreen *screen, int position, QWidget *parent = nullptr);
    QWidget *resizeHandle() const { return m_handle; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    DbiDashboardScreen *m_screen;
    int m_position;
    QLabel *m_handle = nullptr;
    bool m_dragging = false;
    QPointF m_last;
};
