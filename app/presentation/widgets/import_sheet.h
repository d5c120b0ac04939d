#pragma once
// ImportSheet: the centred sheet in which the user picks a file exported by another program and
// chooses which of its rows to import. The Navicat import (connections) and the FileZilla import
// (SFTP sites) are built on it; any import that lists rows of a file to choose from takes it.
//
// Stages, decided in this order: done (how many rows were saved, the failure that ended the
// import early, "Done" closes), busy (the file is read or the import runs: a spinner), error (the
// message and "try again"), no file yet (the tool's guide from `intro`; the main button picks),
// listed (type chips when the rows are of two kinds or more, the rows under their group
// headings, the selection count and "Import N ...").
//
// Who owns what: the sheet owns the rows (ImportRow: what each shows, whether it is selected,
// and the tool's draft it stands for), the type filter and the stage. The tool owns the reading
// of the file (`pick`), the record a draft becomes and the store it goes into (`import`, which
// usually runs importRows with a save step of its own). The filter only hides rows: it never
// changes what is selected, counted or imported. A row that cannot be imported is never
// selected by "Select all", counted or imported; it shows its reason (or the sheet's skip text)
// where the others have their check box.
//
// Threading: the GUI thread. `pick`, `import` and the steps give futures that may finish
// later; the sheet continues on itself (a closed sheet sees nothing more), importRows on the
// context it is given (the store, so that an import goes on after the sheet closed).
//
// Parameters (Spec): `names` prefixes every object name ("<names>Main", "<names>Chip",
// "<names>Check", ...); Texts are all the words, so each import keeps its own; Look the sizes and
// colours; `kind` names, tags, draws and colours each kind of row.
#include <QColor>
#include <QFont>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>
#include <any>
#include <exception>
#include <functional>
#include <optional>

#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// One row of the file, as the sheet lists it.
struct ImportRow {
    QString kind;                 // the key of its kind: type chip, icon and colour
    QString label;                // its name (the first line)
    QString detail;               // the second line after the kind's tag (an address, a path)
    std::optional<QString> group; // the heading it is listed under; none: the no-group heading
    bool importable = true;
    QString reason; // why it cannot be imported; empty: the sheet's skip text
    bool selected = false;
    std::any draft; // the tool's own record of the row, for its lines and its import

    template <typename Draft> const Draft &draftAs() const { return std::any_cast<const Draft &>(draft); }
};

// What an import did: the rows saved, and why it stopped early (empty when it did not).
struct ImportOutcome {
    int saved = 0;
    QString failure;
};

class ImportSheet : public OverlayPanel {
    Q_OBJECT
public:
    // The key of the first chip, which shows every kind.
    static inline const QString kAllKinds = QStringLiteral("ALL");

    struct Kind {
        QString chip; // the type chip's name
        QString tag;  // the row's tag in the default second line
        QString icon; // Material icon at the row's start
        QColor color; // the row's colour while it can be imported
    };
    // The words, usually given in this order as one list of string-table texts.
    struct Texts {
        QString title, subtitle;
        QString selectAll, deselectAll;
        QString all; // the first chip, before " (N)"
        QString cancel;
        QString pick;           // the main button before a file is read
        QString retry;          // under an error
        QString nothingFound;   // the error for a file without a row
        QString done, doneNote; // the button and the line under the result once imported
        QString noGroup;        // the heading of rows without a group
        QString skip;           // where a row that cannot be imported has no reason of its own
        std::function<QString(int selected, int total)> count;
        std::function<QString(int selected)> importButton;
        std::function<QString(int saved)> result;
    };
    // Colours of one row: `color` is the kind's while the row can be imported, else `muted`.
    struct RowPaint {
        QColor color;
        QColor muted;
    };
    struct Look {
        QSize size; // the largest the sheet gets
        QColor accent;
        qreal headerTint = 0.14; // the header tile's fill, of the accent
        qreal doneTint = 0.14;   // the done mark's fill
        int chipHeight = 32;
        // A row's height inside its border and its 7-pixel padding: at least min, at most max
        // unless 0.
        int rowMinHeight = 44;
        int rowMaxHeight = 0;
        qreal selectedBorder = 1.5; // the border of a selected row, in the kind's colour
        qreal selectedBorderOpacity = 0.6;
        qreal mutedOpacity = 0.6; // of onSurfaceVariant, on rows that cannot be imported
        int rowTextSpacing = 2;
        // The label's font; the 13-pixel body face unless given.
        std::function<QFont(bool importable)> titleFont;
        bool boxedSkip = false;       // the skip text as a badge instead of a plain label
        bool ungroupedLast = true;    // else the no-group heading sorts among the group names
        bool busyInMainButton = true; // a spinner in the main button while busy
        // Below 40 pixels the button's 20-pixel radius no longer applies and its corners are square.
        int mainButtonHeight = 40;
        // Under an error: the button that picks again; an outlined kit button unless given.
        std::function<QPushButton *(const QString &text)> retryButton;
    };
    struct Spec {
        QString names;
        Texts texts;
        Look look;
        std::function<Kind(const QString &key)> kind; // the key itself in the accent unless given
        // The guide shown before a file is read, added to the list's column.
        std::function<void(QVBoxLayout *column)> intro;
        // Picks and reads a file: its rows, or none when nothing was picked.
        std::function<QFuture<std::optional<QList<ImportRow>>>()> pick;
        // The text of a failed read; displayMessage unless given.
        std::function<QString(std::exception_ptr)> errorText;
        // Starts the import of the rows (their selection as shown); none when it cannot start now.
        std::function<std::optional<QFuture<ImportOutcome>>(const QList<ImportRow> &rows)> import;
        // Adds the row's lines under its label; tagLine and a stretch unless given.
        std::function<void(QVBoxLayout *texts, const ImportRow &row, const RowPaint &paint)> detail;
    };

    ImportSheet(QWidget *host, Spec spec);

    // State, as the sheet shows it.
    const std::optional<QList<ImportRow>> &rows() const { return m_rows; }
    bool isBusy() const { return m_busy; }
    const QString &error() const { return m_error; }
    bool isDone() const { return m_done; }
    int importedCount() const { return m_outcome.saved; }
    const QString &importFailure() const { return m_outcome.failure; }
    const QString &typeFilter() const { return m_typeFilter; }
    int selectedCount() const;
    // The rows the type filter shows, as indexes into rows().
    QList<int> filtered() const;
    // Kinds in order of first appearance with their counts.
    QList<QPair<QString, int>> typeCounts() const;
    // The shown rows under their headings, as listed.
    QList<QPair<QString, QList<int>>> groups() const;
    QPushButton *mainButton() const { return m_main; }

    // What the controls do.
    void pickFile();
    void doImport();
    void selectAll();
    void deselectAll();
    void setTypeFilter(const QString &key);
    void toggleRow(int index);

    // One save of an import: finishes once the row is saved; a failure ends the import.
    using ImportStep = std::function<QFuture<void>(const ImportRow &row)>;
    // Runs `step` on the selected, importable rows in order, each after the one before has
    // ended; a step that has ended when it returns is followed at once, so steps that all end at
    // once import before this returns. The first failing step ends the run with the rows saved
    // before it and failureText(saved, its error) (displayMessage unless given).
    static QFuture<ImportOutcome> importRows(QObject *context, const QList<ImportRow> &rows, ImportStep step,
                                             std::function<QString(int saved, std::exception_ptr)> failureText = {});
    // The rows of the drafts a file gave, one per draft by `toRow`, each holding its draft.
    template <typename Draft, typename ToRow>
    static std::optional<QList<ImportRow>> rowsOf(const std::optional<QList<Draft>> &drafts, ToRow toRow) {
        if (!drafts) return std::nullopt;
        QList<ImportRow> rows;
        for (const Draft &d : *drafts) {
            rows << toRow(d);
            rows.last().draft = d;
        }
        return rows;
    }

    // The tinted box of a guide: an icon and a title in `color`, then its lines.
    static QWidget *guideBox(const QString &name, const QColor &color, const QString &icon, const QString &title,
                             Kit::TextSize titleSize, const QStringList &lines);
    // The default second line of a row: the kind's tag as a badge, then the row's detail. No
    // stretch follows, so a tool may add to it.
    QHBoxLayout *tagLine(QVBoxLayout *texts, const ImportRow &row, const RowPaint &paint) const;

private:
    void rebuild();
    void buildHeader();
    void buildChips();
    void buildBody();
    QWidget *buildRow(int index);
    void buildFooter();
    void finishImport(const QFuture<ImportOutcome> &outcome);
    QString name(const char *part) const;
    Kind kindOf(const QString &key) const;

    Spec m_spec;
    std::optional<QList<ImportRow>> m_rows;
    bool m_busy = false;
    QString m_error;
    bool m_done = false;
    ImportOutcome m_outcome;
    QString m_typeFilter = kAllKinds;

    QWidget *m_headerBox = nullptr;
    QWidget *m_chips = nullptr;
    QScrollArea *m_chipScroll = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_footer = nullptr;
    QPushButton *m_main = nullptr;
};
