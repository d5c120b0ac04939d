#pragma once
// The CSV viewer, shared by the standalone screen and the hub panel: one state (Csv::CsvTable),
// one table model over the displayed rows ("#", the data columns, the delete column), the top
// bar (the screen's app bar with Back, or the panel's toolbar row) and the empty state. What
// differs between the two is one variant record (texts, accent, sizes).
//
// A single tap on a heading sorts once the double-click interval has passed, so the first tap
// of a double tap (the heading editor) does not sort. Cell and heading edits, added and deleted
// rows act on the stored row whatever the filter or sort. Files open through FilePicker and
// save through DurableFile (the replaced file stays as its backup copy); a failed open or save
// shows its reason and changes nothing. Unsaved edits are UnsavedChanges (saving is the save
// dialog), so Back and closing the tab or the window ask.
#include <QAbstractTableModel>
#include <QColor>
#include <QElapsedTimer>
#include <QFuture>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "domain/services/quick_utils/csv_table.h"
#include "presentation/widgets/unsaved_changes.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class ToggleSwitch;

namespace QuickUtils {

struct CsvViewerVariant {
    bool panel = false;
    QRgb accent = 0xFF22C55E;
    int searchWidth = 180, cellWidth = 120, columnSpacing = 16, headingHeight = 44, lineHeight = 36;
    const char *unsavedKey, *rowsKey, *colsKey, *searchHintKey;
    const char *headerKey; // null: the fixed "Header"
    const char *addRowKey, *saveKey, *openTooltipKey, *emptyTitleKey, *emptyHintKey, *emptyButtonKey;
    const char *editCellKey, *cancelKey, *editorSaveKey, *editHeaderKey;
    const char *okKey; // null: the fixed "OK"
    const char *saveDialogKey, *savedKey, *openFailedKey, *saveFailedKey;
    QString savedMark;                                // "✅ " or nothing
    std::function<QString(int column)> fallbackHeading; // from 1
    std::function<QString(int row, int column)> cellEditorTitle;
};
const CsvViewerVariant &screenCsvVariant();
const CsvViewerVariant &panelCsvVariant();

class CsvTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    CsvTableModel(const CsvViewerVariant &variant, Csv::CsvTable &table, QObject *parent = nullptr);
    // Recomputes the displayed rows, the widest row and the headings.
    void refresh();
    int storedRowAt(int line) const { return m_display.at(size_t(line)); }
    int lineCount() const { return int(m_display.size()); }
    int dataColumns() const { return m_cols; }
    bool isDeleteColumn(int column) const { return column == m_cols + 1; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const CsvViewerVariant &m_variant;
    Csv::CsvTable &m_table;
    std::vector<int> m_display;
    QStringList m_headers;
    int m_cols = 0;
};

class CsvViewerView : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    explicit CsvViewerView(const CsvViewerVariant &variant, QWidget *parent = nullptr);

    const Csv::CsvTable &table() const { return m_table; }
    CsvTableModel *model() const { return m_model; }
    QTableView *tableView() const { return m_view; }
    // Back on the screen's app bar (after the unsaved question); none in the panel.
    std::function<void()> onBack;

    QFuture<void> pickFile();
    QFuture<bool> save();
    void addRow();
    void deleteLine(int line);
    // The cell editor for a displayed line and data column; the heading editor for a column.
    void editCell(int line, int column);
    void editHeading(int column);
    // A heading tap as the view gets it (the sort waits out the double-click interval).
    void headingTapped(int column);
    void setSearch(const QString &text);
    void setHasHeader(bool on);
    // The texts of the top bar's counts ("3 rows · 2 columns"), empty without rows.
    QString countsText() const;

    bool hasUnsavedChanges() const override { return m_table.modified; }
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override { return save(); }
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void refreshed();

private:
    void buildBar(QWidget *bar, QHBoxLayout *row);
    QWidget *buildEmpty();
    void refresh();
    void sortBy(int column);

    const CsvViewerVariant &m_variant;
    Csv::CsvTable m_table;
    CsvTableModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_counts = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_loadedControls = nullptr;
    ToggleSwitch *m_header = nullptr;
    QTimer m_tapTimer;
    int m_pendingTap = -1;
    QElapsedTimer m_sinceDoubleTap;
};

} // namespace QuickUtils
