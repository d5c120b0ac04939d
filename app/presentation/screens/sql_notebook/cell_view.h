#pragma once
// One cell of a SQL notebook as a card: a toolbar with the cell's type and its actions, then
// the SQL editor and the cell's last result (a table, or a chart with chosen axes), or the
// Markdown text rendered or in an edit field.
//
// - The view keeps only its own display state (text controller, preview, table or chart, the
//   axes and the chart kind); every change of the notebook is the screen's, through Ops. The
//   screen keys views by cell id, so that state moves with its cell.
// - refresh() reads the cell again (type, text, result) with its place and running mark: the
//   editor is kept while the type stays, so typing keeps its focus and caret.
// - Axes at every showing of a result that did not fail: X stays chosen while the result has
//   it, else it is the first column; Y is the first numeric column unless the chosen one is
//   numeric in this result. X and Y may be one column.
// - The numeric test reads at most 20 non-null values of a column, trimmed: integers (sign,
//   digits, or hexadecimal after "0x") and reals (fraction, exponent, NaN, Infinity).
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "domain/models/dbi_models.h"
#include "domain/models/sql_notebook.h"

class CodeTextController;
class QHBoxLayout;
class QVBoxLayout;
class QTextEdit;
class SyntaxCodeEditor;
class MarkdownView;

class _CellView : public QFrame {
    Q_OBJECT
public:
    struct Ops {
        std::function<void(const QString &)> textChanged;
        std::function<void()> run, stop, remove, moveUp, moveDown, switchType;
        std::function<void(NotebookCellType)> addBelow;
    };
    static constexpr int kEditorMin = 64;
    static constexpr int kEditorMax = 320;
    static constexpr int kTableMax = 360;
    static constexpr int kChartHeight = 260;
    static constexpr int kNumericProbe = 20;

    _CellView(const NotebookCell &cell, Ops ops, QWidget *parent = nullptr);
    ~_CellView() override;

    void refresh(const NotebookCell &cell, int position, int count, bool running);
    const QString &cellId() const { return m_id; }

    // --- display state, for the screen's tests ---
    bool preview() const { return m_preview; }
    bool chartShown() const { return m_chartShown; }
    const std::optional<QString> &xColumn() const { return m_x; }
    const std::optional<QString> &yColumn() const { return m_y; }
    DbiChartType chartKind() const { return m_kind; }
    CodeTextController *controller() const { return m_controller; }
    SyntaxCodeEditor *editor() const;
    void setPreview(bool on);
    void setChartShown(bool on);
    void pickX(const QString &column);
    void pickY(const QString &column);
    void pickKind(DbiChartType kind);

    // --- the rules behind the result view ---
    static bool isNumberText(const QString &trimmed);
    static std::optional<double> numberOf(const QVariant &value);
    static QStringList _numericColumns(const NotebookCellResult &result);
    // The axes after a result is shown, from the chosen ones.
    static std::pair<std::optional<QString>, std::optional<QString>> chooseAxes(const NotebookCellResult &result,
                                                                                 std::optional<QString> x,
                                                                                 std::optional<QString> y);
    static DbiResultSet _buildResultSet(const NotebookCellResult &result, const QString &x, const QString &y);

private:
    QWidget *_cellToolbar(int position, int count, bool running);
    QWidget *_iconBtn(const QString &icon, std::function<void()> op, const QString &tooltip, const QColor &color,
                      const QString &name);
    QWidget *_addMenu();
    void buildBody();
    QWidget *_sqlEditor();
    QWidget *_markdownBody();
    QWidget *_resultView(const NotebookCellResult &result);
    QWidget *_tablePanel(const NotebookCellResult &result);
    QWidget *_chartPanel(const NotebookCellResult &result, const QStringList &numeric);
    QWidget *_axisPicker(const QString &label, const QStringList &entries, const std::optional<QString> &chosen,
                         const QString &name, std::function<void(const QString &)> pick);
    QWidget *_typePicker();
    void rebuildResult();
    void fitEditor();
    void fitMarkdownField();

    QString m_id;
    Ops m_ops;
    NotebookCell m_cell;
    int m_position = 0;
    int m_count = 1;
    bool m_running = false;

    CodeTextController *m_controller = nullptr;
    bool m_preview = false;
    bool m_chartShown = false;
    std::optional<QString> m_x, m_y;
    DbiChartType m_kind = DbiChartType::bar;

    std::optional<NotebookCellType> m_bodyType; // what the body shows now
    bool m_bodyPreview = false;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_toolbar;
    QPointer<QWidget> m_body;
    QVBoxLayout *m_bodyLayout = nullptr;
    QPointer<QWidget> m_result;
    QPointer<SyntaxCodeEditor> m_editor;
    QPointer<QWidget> m_editorBox;
    QPointer<QTextEdit> m_markdownField;
    QPointer<MarkdownView> m_markdownView;
};
