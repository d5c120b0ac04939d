#pragma once
// The disk-usage explorer ("Vorud Oruv"): what takes up space below a folder, in four views (a
// folder list beside a donut chart, a treemap, the largest files, the bytes per file type).
// The user walks the tree through the list, the charts and the breadcrumb, reveals items in the
// file manager and moves them to the Trash, one or several at once.
//
// The measuring and the view state are SpaceLensState's (space_lens_state.h); this widget draws
// them and runs the dialogs. It opens as a page of the cleaner; back() asks its host to leave.
// Answers that arrive after the screen has gone (a dialog, a Trash move, a folder pick) do
// nothing. A search filter is the only text typed here and nothing is lost with it, so the
// screen holds no unsaved work.
#include <QPointer>
#include <QWidget>

#include "presentation/screens/space_lens/space_lens_state.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class _DonutChart;
class _Treemap;

class SpaceLensScreen : public QWidget {
    Q_OBJECT
public:
    // Starts at `start` (home unless given) and scans it without force.
    explicit SpaceLensScreen(QWidget *parent = nullptr, const QString &start = QString());
    ~SpaceLensScreen() override;

    SpaceLensState &state() { return *m_state; }
    const SpaceLensState &state() const { return *m_state; }

    void _pickRoot();
    void _openEntry(const LensEntryPtr &entry);
    void _revealInFinder(const QString &path);
    void _moveToTrash(const LensEntryPtr &entry);
    void _trashSelected(const QList<LensEntryPtr> &entries);
    // The pop-up menu of an entry at the global position; null for the "others" row.
    QMenu *_showEntryMenu(const QPoint &globalPos, const LensEntryPtr &entry);
    void _rescan();

    // The breadcrumb's crumbs as (text, path); the shown folder's crumb last.
    static QList<QPair<QString, QString>> crumbsOf(const QString &folder);
    // "0.4%" below 1 %, "12%" from 1 % on.
    static QString shareText(qint64 part, qint64 whole);
    static QColor _categoryColor(const QString &label);
    static QString _categoryIcon(const QString &label);
    // The folder view's chart stands beside the list from this width on.
    static constexpr int kWideFrom = 720;

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void updateProgress();
    QWidget *_buildTopBar();
    QWidget *_buildViewSwitcher();
    void _buildBreadcrumb();
    QWidget *_buildFolderView();
    QWidget *_buildListToolbar();
    void _buildList();
    void _buildChart();
    void _buildTreemapView();
    void _buildLargestView();
    void _buildTypesView();
    QWidget *_buildLoadingOverlay();
    void _buildSelectionBar();
    void confirm(const QString &body, const std::function<void()> &onConfirm);

    SpaceLensState *m_state;
    QVBoxLayout *m_root = nullptr;
    QWidget *m_topActions = nullptr;
    QList<QPushButton *> m_segments;
    QScrollArea *m_crumbScroll = nullptr;
    QWidget *m_crumbs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_folderPage = nullptr;
    QWidget *m_folderPane = nullptr;
    QWidget *m_folderEmpty = nullptr;
    _DonutChart *m_donut = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_selectButton = nullptr;
    QScrollArea *m_listScroll = nullptr;
    QWidget *m_treemapPage = nullptr;
    _Treemap *m_treemap = nullptr;
    QLabel *m_treemapEmpty = nullptr;
    QScrollArea *m_largestPage = nullptr;
    QScrollArea *m_typesPage = nullptr;
    QWidget *m_overlay = nullptr;
    QLabel *m_progressLine = nullptr;
    QWidget *m_selectionBar = nullptr;
    QLabel *m_selectionText = nullptr;
    bool m_building = false;
};
