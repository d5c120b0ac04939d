#pragma once
// The BI worksheet: one table of a database turned into a chart. The user drags the table's
// fields onto the Columns, Rows, Filters and Marks shelves; every change schedules one
// aggregate SELECT (DbiSqlBuilder) 260 ms later, whose rows become the DbiResultSet the chart
// view draws. Worksheets are saved and opened through DbiWorksheetStore.
//
// Contract:
// - The screen works on the session it is given (its statements take the session's dialect)
//   and never connects, releases or disposes it.
// - Every session and store call is asynchronous; its continuation is bound to the screen, so
//   a closed screen receives nothing. Runs are numbered: only the latest run's answer sets the
//   result and clears busy.
// - The debounce timer is one single-shot QTimer, restarted on every change and stopped when
//   the screen goes. Choosing a chart kind or toggling the labels only redraws.
// - Pending work: the shelf (pills, marks, filters) differs from what was last saved or
//   opened, and is not empty; saving it is the name dialog.
//
// Object names for tests: app bar actions "dbiSwap", "dbiLabels", "dbiRefresh", "dbiOpen",
// "dbiSave", "dbiDashboards"; the title "dbiTitle"; the source bar "dbiSourceBar"; field tiles
// "dbiField:<name>"; shelf rows "dbiShelf:columns" / "dbiShelf:rows", their pills
// "dbiPill:<slot>:<index>"; the Filters row "dbiFilters", its chips "dbiFilterChip:<index>"
// with "dbiFilterChipClose"; mark slots "dbiMark:<slot>"; kind buttons "dbiKind:<name>";
// the canvas "dbiCanvas" (states "dbiCanvasPickTable", "dbiCanvasError", "dbiCanvasEmpty",
// "dbiCanvasBusy"), "dbiRetry"; the status texts "dbiRowCount", "dbiKindLabel",
// "dbiTruncated", the button "dbiShowSql".
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/utils/json.h"
#include "core/utils/row.h"
#include "domain/models/dbi_models.h"
#include "presentation/screens/dbi/dbi_shelf_ops.h"
#include "presentation/widgets/unsaved_changes.h"

class BaseSession;
class DbiChartView;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class _TableChooser;
class FlowLayout;

class DbiScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    static constexpr int kDebounceMs = 260;
    static constexpr int kDistinctLimit = 500;

    DbiScreen(std::shared_ptr<BaseSession> session, QString database, std::optional<QString> table, QString engine,
              QString connectionId, QWidget *parent = nullptr);
    ~DbiScreen() override;

    // --- state ---
    const std::optional<QString> &chosenTable() const { return m_table; }
    const QStringList &tableList() const { return m_tables; }
    bool tableListLoading() const { return m_tablesLoading; }
    const QList<DbiField> &fields() const { return m_fields; }
    const DbiShelf &shelf() const { return m_shelf; }
    DbiChartType chartKind() const { return m_kind; }
    bool labels() const { return m_labels; }
    const std::optional<DbiResultSet> &result() const { return m_result; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &lastSql() const { return m_lastSql; }
    bool runScheduled() const;
    QList<DbiField> _dimensions() const;
    QList<DbiField> _measures() const;
    DbiChartView *chartView() const;
    _TableChooser *tableChooser() const;

    // --- operations ---
    QFuture<void> _loadTables();
    QFuture<void> _loadFields();
    void _selectTable(const QString &table);
    void _changeSource();
    void _scheduleRun();
    // Finishes when this run's answer has landed (or was dropped).
    QFuture<void> _run();
    static DbiResultSet _resultFromRows(const DbiShelf &shelf, const Rows &rows);

    void _handleDrop(DbiShelfSlot slot, std::optional<int> index, const _DragData &drag);
    void _updatePill(const _PillRef &at, const DbiPill &pill);
    void _removePill(const _PillRef &at);
    void _onPillMenu(const _PillRef &at, const DbiPill &pill, const QString &value);
    void _swapRowsCols();
    void _setChartKind(DbiChartType kind);
    void _toggleLabels();

    // Adds the filter and opens its editor; finishes when the editor has answered.
    QFuture<void> _addFilter(const DbiField &field);
    QFuture<void> _editFilter(int position, const DbiFilterDef &filter);
    void _removeFilter(int position);
    QFuture<QStringList> _fetchDistinct(const DbiField &field);

    // True when the worksheet was saved.
    QFuture<bool> _saveWorksheetDialog();
    QFuture<void> _openWorksheetDialog();
    void _applyWorksheet(const DbiWorksheet &worksheet);
    void _showSqlDialog();
    void _openDashboards();

    void requestBack();

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void backRequested();
    // "Dashboards": the opener shows the dashboards page.
    void dashboardsRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *buildAppBar();
    QWidget *paneHeader(const QString &icon, const QString &title);
    void redraw();
    void redrawDataPane();
    void redrawShelves();
    void redrawCanvas();
    void redrawShowMe();
    void refreshAppBar();
    QWidget *fieldTile(const DbiField &field);
    QWidget *pillChip(const DbiPill &pill, const _PillRef &at, bool draggable);
    QWidget *shelfRow(const QString &label, DbiShelfSlot slot);
    QWidget *filtersRow();
    QWidget *marksCard();
    void showPillMenu(QWidget *chip, const _PillRef &at, const DbiPill &pill);
    void clearShelfState();
    void markSaved();
    Json workForm() const;

    std::shared_ptr<BaseSession> m_session;
    QString m_database;
    std::optional<QString> m_tableParam;
    QString m_engine;
    QString m_connectionId;

    std::optional<QString> m_table;
    QStringList m_tables;
    bool m_tablesLoading = false;
    QList<DbiField> m_fields;
    DbiShelf m_shelf;
    DbiChartType m_kind = DbiChartType::auto_;
    bool m_labels = true;
    std::optional<DbiResultSet> m_result;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_lastSql;
    quint64 m_runNumber = 0;
    quint64 m_fieldsNumber = 0;
    Json m_savedForm;
    bool m_builtDark = false;
    bool m_shelvesHeld = false;
    QString m_dataKey; // what the data pane shows now

    QTimer *m_debounce = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_labelsButton = nullptr;
    QVBoxLayout *m_dataPane = nullptr;
    QVBoxLayout *m_shelves = nullptr;
    QVBoxLayout *m_canvas = nullptr;
    QHBoxLayout *m_status = nullptr;
    QVBoxLayout *m_showMe = nullptr;
    QPointer<DbiChartView> m_chart;
    QPointer<_TableChooser> m_chooser;
};
