#pragma once
// The rows of one table, a page of 100 at a time: filter, sort, edit cells in place (edits
// wait until Save), insert, duplicate, delete, copy and import rows. Full-screen layout with
// an app bar and a back button, or embedded with a compact header and the host's close action.
#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/row.h"
#include "domain/services/db/sql/table_data_sql.h"
#include "domain/services/db/sql_dialect.h"
#include "presentation/widgets/close_guard.h"
#include "presentation/widgets/unsaved_changes.h"

class BaseSession;
class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class QPushButton;
class QVBoxLayout;
class TableDataModel;
class TableDataView;

class TableDataScreen : public QWidget, public UnsavedChanges, public CloseGuard {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges CloseGuard)
public:
    using InitialFilters = QList<QPair<QString, QString>>; // column -> value, in order

    TableDataScreen(std::shared_ptr<BaseSession> session, QString database, QString table, bool embedded = false,
                    std::function<void()> onClose = {}, std::optional<InitialFilters> initialFilters = std::nullopt,
                    QWidget *parent = nullptr);
    ~TableDataScreen() override;

    // --- state, read by tests and by the dialogs ---
    const QString &database() const { return m_database; }
    const QString &table() const { return m_table; }
    bool isEmbedded() const { return m_embedded; }
    bool isLoading() const { return m_loading; }
    // The row count of a fetch is still under way (the page may already show).
    bool isCounting() const { return m_counting; }
    // Started when the latest page's rows and schema arrived: the screen's own share of a page
    // is the time from then to its paint (the first-page benchmark reads it).
    const QElapsedTimer &pageArrival() const { return m_pageArrival; }
    std::optional<QString> error() const { return m_error; }
    TableDataModel *model() const { return m_model; }
    TableDataView *view() const { return m_view; }
    const QStringList &columns() const;
    const QStringList &keyColumns() const;
    const QSet<QString> &autoIncrementColumns() const { return m_autoIncrementColumns; }
    const QList<FilterRule> &filters() const { return m_filters; }
    QList<FilterRule> &filtersForEdit() { return m_filters; }
    bool filtersShown() const { return m_showFilters; }
    int page() const { return m_page; }
    qint64 totalCount() const { return m_totalCount; }
    const QString &sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAsc; }
    bool isSaving() const { return m_saving; }
    const QHash<QString, double> &userWidths() const { return m_colWidths; }
    const QHash<QString, double> &autoWidths() const { return m_autoWidths; }
    bool hasPendingChanges() const;
    QString colWidthPrefsKey() const;

    // --- unsaved changes: pending edits and a changed cell still in its editor ---
    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

    SqlDialect dialect() const { return m_dialect; }
    bool isPg() const { return m_dialect == SqlDialect::postgreSql; }
    bool isSqlite() const { return m_dialect == SqlDialect::sqlite; }
    QString qid(const QString &identifier) const;
    QString qTable() const;
    QString buildWhereClause() const;

    // --- loading ---
    QFuture<void> fetchData();
    QFuture<qint64> fetchTotalCount(const QString &whereClause);
    QFuture<void> loadForeignKeys();
    void loadColWidths();
    double widthFor(const QString &column) const;

    // --- filters, order, pages (each asks first when edits are pending) ---
    void addFilter();
    void removeFilter(int index);
    void clearFilters();
    void applyFilters();
    void toggleFilterPanel();
    void toggleSort(const QString &column);
    void goToPage(int page);

    // --- the grid ---
    void startEdit(int row, const QString &column);
    void doStartEdit(int row, const QString &column);
    void commitCurrentEdit();
    void confirmEdit();
    void cancelEdit();
    void setCellNull(int row, const QString &column);
    QFuture<void> openDatePickerForEdit(int row, const QString &column, const QString &editorText);
    // The cell menu's action keys: "edit", "copy", "full", "null", "parent".
    QMenu *buildCellMenu(int row, const QString &column);
    void runCellMenuAction(const QString &key, int row, const QString &column);
    void showCellContextMenu(const QPoint &globalPos, int row, const QString &column);
    void showFullValue(const QString &column, const QVariant &value);
    void openParentRow(const QString &column, const QVariant &value);
    void setUserWidth(const QString &column, double width);
    void resetUserWidth(const QString &column);
    void scheduleSaveColWidths();

    // --- rows ---
    // The row menu's action keys: "copy", "copy_insert", "copy_update", "copy_csv",
    // "copy_json", "copy_columns", "toggle_select", "select_all", "delete".
    QMenu *buildRowMenu(int row);
    void runRowMenuAction(const QString &key, int row, const QList<int> &targets, bool rowWasSelected);
    void showRowContextMenu(const QPoint &globalPos, int row);
    QList<int> rowsForMenu(int row) const;
    QFuture<void> confirmDeleteRow(int row);
    QFuture<void> bulkDeleteSelected();
    QFuture<void> duplicateRow(int row);
    QString copyRows(const QList<int> &rows, CopyFormat format);
    QFuture<void> saveAll();
    void discardAll();
    // "save", "discard", or empty when dismissed.
    QFuture<QString> showUnsavedDialog();
    void goBack();
    // The embedded header's close: asks first when edits are pending, then runs onClose.
    void closeEmbedded();
    // The host's close roads: pending edits ask the unsaved question; true once none is left.
    bool closeNeedsQuestion() const override { return hasPendingChanges(); }
    QFuture<bool> confirmClose() override;

    // --- insert and import ---
    void showInsertDialog();
    void importData();
    // The import from the file chosen in importData's dialog onwards.
    QFuture<void> importFile(const QString &path);

Q_SIGNALS:
    // The full-screen layout wants to close (the host that pushed it removes it).
    void backRequested();
    // After every applied fetch, save, delete and import (tests and hosts).
    void dataLoaded();
    void saveFinished();

private:
    void buildUi();
    QWidget *buildAppBar();
    QWidget *buildEmbeddedHeader();
    QWidget *buildSaveBar();
    void addHeaderButtons(QHBoxLayout *row, QWidget *bar, bool withImport);
    void rebuildFilterPanel();
    void refreshChrome();
    void refreshContent();
    void refreshFooter();
    void refreshSelectionBar();
    void applyWidthsToView();
    void readSchema(const Rows &schema, const Rows &rows);
    // Runs `proceed` at once without pending edits; otherwise asks to save or discard them
    // first, and runs nothing when the user cancels (or a save leaves failed rows pending).
    void guardPendingChanges(std::function<void()> proceed);
    // Runs `leave` at once without pending edits; else Save & Exit / Discard first.
    void leaveAfterAsking(std::function<void()> leave);
    void message(const QString &text, bool error = false, int durationMs = 2000);
    // Where no primary key exists the first column keys the rows; a write by it must reach
    // exactly one row. Answers the number of rows the key matches: 0, 1, or 2 for two or more.
    QFuture<qint64> countRowsForKey(const Row &key);
    QString keyCondition(const Row &key) const;
    bool keepOffsetFor(const QString &column) const;
    bool zMarksWallClockFor(const QString &column) const;
    void setFilterPanelVisible(bool shown);

    std::shared_ptr<BaseSession> m_session;
    QString m_database;
    QString m_table;
    bool m_embedded;
    std::function<void()> m_onClose;
    SqlDialect m_dialect;

    bool m_loading = true;
    bool m_counting = false;
    QElapsedTimer m_pageArrival;
    std::optional<QString> m_error;
    TableDataModel *m_model;
    QSet<QString> m_autoIncrementColumns;
    bool m_hasPrimaryKey = false;
    QHash<QString, double> m_colWidths;
    QHash<QString, double> m_autoWidths;
    QTimer m_colWidthSaveTimer;
    bool m_saving = false;
    QList<FilterRule> m_filters;
    bool m_showFilters = false;
    int m_page = 0;
    qint64 m_totalCount = 0;
    QString m_sortColumn;
    bool m_sortAsc = true;
    quint64 m_fetchSeq = 0;

    // widgets
    QVBoxLayout *m_root = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_saveBar = nullptr;
    QLabel *m_saveBarText = nullptr;
    QPushButton *m_saveBarButton = nullptr;
    QWidget *m_filterPanel = nullptr;
    QStackedWidget *m_content = nullptr;
    QLabel *m_errorText = nullptr;
    TableDataView *m_view = nullptr;
    QWidget *m_selectionBar = nullptr;
    QLabel *m_selectionText = nullptr;
    QPushButton *m_selectionDelete = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_rangeText = nullptr;
    QWidget *m_pager = nullptr;
    QToolButton *m_firstButton = nullptr;
    QToolButton *m_prevButton = nullptr;
    QLabel *m_pageLabel = nullptr;
    QToolButton *m_nextButton = nullptr;
    QToolButton *m_lastButton = nullptr;
    QToolButton *m_filterButton = nullptr;
    QLabel *m_filterBadge = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QToolButton *m_discardButton = nullptr;
    QPushButton *m_headerSaveButton = nullptr;
    QLabel *m_filterCountText = nullptr;
};
