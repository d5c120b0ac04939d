#pragma once
// The visual query builder: a palette of the database's tables, a canvas where each placed table
// is a node listing its columns (joins drawn as labelled curves), the clause panel on the right
// and a live preview of the statement underneath. The SQL query editor opens it as a page over
// its window (`open`) and gets the statement back, or nothing.
//
// Contract:
// - The screen works on the session it is given and never connects, releases or disposes it;
//   the state behind it decides quoting and forms by the session's dialect, the engine name is
//   only shown.
// - Every change to the state redraws the parts that show it and regenerates the preview; text
//   fields (search, condition values, LIMIT) update the model and the preview without being
//   rebuilt, so typing keeps its focus.
// - While nodes exist the screen holds unsaved work: saving inserts the statement into the
//   editor (the page completes with it), discarding closes the page with nothing.
#include <QFuture>
#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "presentation/screens/query_builder/query_builder_canvas.h"
#include "presentation/screens/query_builder/query_builder_screen_state.h"
#include "presentation/widgets/unsaved_changes.h"

class BaseSession;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class _CondValueField;

class QueryBuilderScreen : public QWidget, public UnsavedChanges, public QueryBuilderCanvasHost {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    static constexpr int kPaletteWidth = 220;
    static constexpr int kPreviewHeight = 150;
    static constexpr int kPanelWidth = 330;

    // The page over the window of `host`; completes with the statement on "Insert to Editor",
    // with nothing when it is closed in any other way.
    static QFuture<std::optional<QString>> open(QWidget *host, std::shared_ptr<BaseSession> session, const QString &database,
                                                const QString &engine, const QString &initialSql);

    QueryBuilderScreen(std::shared_ptr<BaseSession> session, QString database, QString engine, QString initialSql,
                       QWidget *parent = nullptr);
    // The same over any catalogue (tests give stand-in catalogue functions).
    QueryBuilderScreen(QueryBuilderSource source, QString initialSql, QWidget *parent = nullptr);
    ~QueryBuilderScreen() override;

    _QueryBuilderScreenState &state() override { return *m_state; }
    const QString &engine() const { return m_engine; }

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

    // The close button and Escape: with nodes placed it asks first.
    void requestClose();

    // --- actions and operations the views call ---
    void _copySql();
    void _insertToEditor();
    void _clearAll();
    QFuture<void> _editAlias(const QString &nodeId, const QString &column);
    // The column menu's aggregate: one other than none also selects the column.
    void chooseAggregate(const QString &nodeId, const QString &column, _Agg agg) override;
    void toggleColumn(const QString &nodeId, const QString &column) override;
    void setColumnSelected(const QString &nodeId, const QString &column, bool selected) override;
    void editAlias(const QString &nodeId, const QString &column) override { (void)_editAlias(nodeId, column); }
    // A table name dropped at a point of the window; (60, 60) when the canvas has no size.
    void dropTable(const QString &table, const QPointF &windowPoint) override;

    // --- the clause panel ---
    QList<_ColRef> _allColumns() const;
    QString shortLabel(const _ColRef &ref) const; // "orders.id", "?.id" when the node is gone
    void _addCond(bool having);
    QFuture<void> _addGroupBy();
    QFuture<void> _addOrder();
    QFuture<void> _addJoin();
    QFuture<std::optional<_ColRef>> _pickColumn(const QString &title);

    // Redraws every part from the state.
    void rebuild();

Q_SIGNALS:
    // The page's end: the statement, or nothing.
    void finished(const std::optional<QString> &result);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    QWidget *buildAppBar();
    QWidget *_buildPalette();
    QWidget *_buildPreview();
    QWidget *_buildClausePanel();
    void refreshActions();
    void refreshPalette();
    void refreshPreview();
    void refreshPanel();
    QWidget *_sectionHeader(const QString &title, const QString &icon, std::function<void()> add);
    QWidget *_emptyHint(const QString &text);
    QWidget *_buildJoinRow(int index);
    QWidget *_buildCondRow(QList<_Cond> &list, int index, bool having);
    QWidget *_buildOrderRow(int index);
    QWidget *groupByChips();
    // The value field of a condition, the same widget across redraws while the condition lives.
    _CondValueField *valueField(const QString &key, const QString &value, const QString &hint,
                                std::function<void(const QString &)> changed);
    void finish(const std::optional<QString> &result);

    std::unique_ptr<_QueryBuilderScreenState> m_state;
    QString m_engine;
    QString m_initialSql;
    bool m_finished = false;

    QPushButton *m_clear = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_insert = nullptr;
    QLabel *m_tableCount = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_paletteBody = nullptr;
    QueryBuilderCanvas *m_canvas = nullptr;
    QScrollArea *m_panelScroll = nullptr;
    QLabel *m_previewSql = nullptr;
    QHash<QString, QPointer<_CondValueField>> m_valueFields;
};
