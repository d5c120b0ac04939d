#pragma once
// The Notes tool: a sidebar with the page tree of the notes store (favourites, drag and drop,
// search, templates, the page menu) beside the editor area of the selected page, which hosts one
// BlockPageEditor per selected page. Below 700 pixels the sidebar moves into a drawer. The view
// state (selection, open rows, search text, collapsed sidebar) lives in memory only; the
// selected page falls back to the store's first page whenever it disappears.
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/store.h"
#include "domain/models/note.h"
#include "domain/services/db/session_pool.h"

class BlockPageEditor;
class NotesProvider;
class OverlayPanel;
class QDrag;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

// A page's title as lists show it: "Untitled" while it has none.
QString pageTitleOf(const Note &n);

class NotesScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kDragMime = "application/x-wrenfold-notes-page";

    // `showBack`: a back arrow in the wide sidebar header (hidden where the home shell hosts the
    // tool); `timers` replace the event loop's timers (long press, the editor's save) in tests.
    explicit NotesScreen(NotesProvider &provider, bool showBack = false, std::shared_ptr<PoolTimerSource> timers = {},
                         QWidget *parent = nullptr);
    ~NotesScreen() override;

    // --- state ---
    const std::optional<QString> &selectedId() const { return _selectedId; }
    const QString &query() const { return _query; }
    bool sidebarCollapsed() const { return _sidebarCollapsed; }
    const QSet<QString> &expanded() const { return _expanded; }
    bool favoritesExpanded() const { return _favoritesExpanded; }
    bool isNarrow() const { return width() < 700; }
    bool isDrawerOpen() const;
    BlockPageEditor *editor() const { return m_editor; }
    QLineEdit *searchField() const { return _searchCtrl; }
    OptionalTextNotifier *renameSignal() { return &_renameSignal; }
    QWidget *sidebar() const { return m_sidebar; }
    QWidget *drawerPanel() const { return m_drawerPanel; }
    QWidget *editorArea() const { return m_editorArea; }
    QScrollArea *breadcrumb() const { return m_breadcrumb; }
    // The widgets of the current build, found by object name ("treeRow_<id>", "favRow_<id>",
    // "gap_<parent or root>_<index>", "pageItem_<id>").
    QWidget *part(const QString &objectName) const;
    // The titles the search results list shows now, in order.
    QStringList resultTitles() const;

    // The clock of `_formatDate` (tests fix it).
    void setClockForTesting(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Runs a started drag in place of QDrag::exec (tests drop by hand).
    void setDragRunnerForTesting(std::function<void(QDrag *)> run) { m_runDrag = std::move(run); }

    // --- helpers ---
    static QString _formatDate(const NoteTime &time, const QDateTime &now);

    // --- actions ---
    void _select(const QString &id);
    QFuture<void> _createNewPage();
    QFuture<void> _addSubpage(const QString &parentId);
    QFuture<void> _createFromTemplate(const QString &key);
    OverlayPanel *_showPageContextMenu(const QString &pageId);
    QFuture<void> _confirmDelete(const QString &pageId);
    OverlayPanel *_showTrashSheet();
    QFuture<void> _renamePage(const QString &pageId);
    // A drop of a dragged page id on a tree row, or into a gap.
    void _dropOnRow(const QString &draggedId, const QString &targetId);
    void _dropOnGap(const QString &draggedId, const std::optional<QString> &parentId, int index);
    void _startDrag(const QString &pageId, QWidget *row);
    void setSidebarCollapsed(bool collapsed);
    void toggleExpanded(const QString &id);
    void setFavoritesExpanded(bool open);
    void openDrawer();
    void closeDrawer();

Q_SIGNALS:
    // After every build (tests wait on it).
    void rebuilt();
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void placeSidebar();
    void _buildSidebarHeader();
    void _buildSidebarBody(const QList<Note> &listed);
    QWidget *_buildSidebarFooter();
    QToolButton *_buildTemplateMenuButton(QWidget *parent);
    void _buildWorkspaceTree(QVBoxLayout *into);
    QWidget *_buildSectionHeader(const QString &text, std::optional<bool> open);
    QWidget *_buildTreeRow(const Note &page, int depth, bool inFavorites);
    QWidget *_dropGap(const std::optional<QString> &parentId, int index, bool isLast);
    QWidget *_buildSidebarEmpty();
    void _buildEditorArea(const std::optional<Note> &page);
    QWidget *_buildEditorTopbar(const Note &page);
    QScrollArea *_buildBreadcrumb(const Note &page);
    QWidget *_buildWelcomeArea();
    // A modal question with two buttons; true for the confirming one.
    QFuture<std::optional<QString>> openRenameDialog(const Note &page);

    NotesProvider &m_provider;
    bool m_showBack;
    std::shared_ptr<PoolTimerSource> m_timers;
    std::function<QDateTime()> m_clock;
    std::function<void(QDrag *)> m_runDrag;

    std::optional<QString> _selectedId;
    QString _query;
    QLineEdit *_searchCtrl = nullptr;
    bool _sidebarCollapsed = false;
    QSet<QString> _expanded;
    bool _favoritesExpanded = true;
    OptionalTextNotifier _renameSignal;

    bool m_dark = false;
    bool m_building = false;
    std::optional<bool> m_builtNarrow;
    QWidget *m_sidebarBox = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_sidebar = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_banner = nullptr;
    QToolButton *m_clearSearch = nullptr;
    QScrollArea *m_body = nullptr;
    QWidget *m_bodyContent = nullptr;
    QWidget *m_editorArea = nullptr;
    QVBoxLayout *m_editorLayout = nullptr;
    QWidget *m_topbar = nullptr;
    QWidget *m_welcome = nullptr;
    QScrollArea *m_breadcrumb = nullptr;
    BlockPageEditor *m_editor = nullptr;
    QString m_editorPageId;
    QWidget *m_drawer = nullptr;
    QWidget *m_drawerPanel = nullptr;
    QVariantAnimation *m_collapse = nullptr;
    QPointer<QWidget> m_dragRow;
    struct SearchText {
        NoteTime updatedAt;
        qsizetype blocks = 0;
        QString title;
        QString text; // title, contents and data, lower-cased, NUL between them
    };
    QHash<QString, SearchText> m_searchText;
    // The page tree as last built: its shape (the view state: expanded and selected rows,
    // colours; each page's parent, order and star), each row's title and icon, and the rows of
    // each page. A change that keeps the shape updates the rows whose title or icon changed and
    // builds nothing.
    bool _updateTreeRowsInPlace();
    struct TreePlace {
        std::optional<QString> parentId;
        int sortOrder = 0;
        bool favorite = false;
        bool operator==(const TreePlace &) const = default;
    };
    QString m_treeHead;
    QHash<QString, TreePlace> m_treePlaces;
    QHash<QString, QPair<QString, QString>> m_rowLook;
    QHash<QString, QList<QPointer<QWidget>>> m_rowsOf;
    QHash<QString, QList<Note>> m_childrenOf; // of the tree as last built
    // Rows past the first screens are made as the list scrolls near its end.
    struct PendingRow {
        Note page;
        std::optional<QString> parentId;
        int index = 0;
        int depth = 0;
    };
    void _collectTreeRows(const std::optional<QString> &parentId, int depth);
    void _buildMoreRows();
    QList<PendingRow> m_pendingRows;
    QPointer<QVBoxLayout> m_treeColumn;
    QPointer<QWidget> m_lastGap;
};
