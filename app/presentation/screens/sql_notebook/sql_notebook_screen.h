#pragma once
// The SQL notebook of one database: a page the database explorer opens with its session, on
// which the user writes SQL and Markdown cells, runs them one by one or all at once, and
// saves, reopens and deletes notebooks (SqlNotebookStore).
//
// Contract:
// - The screen runs its cells on the session it is given and never connects, releases or
//   disposes it. A cell runs through queryDataCapped: the statement as written, the first 200
//   rows kept, every row counted; the stopwatch covers the session call alone.
// - Every result lands on the cell (and notebook) its run started on: after "New", "Open", a
//   deleted cell or a closed screen nothing shown changes.
// - "Run all" walks the cell ids as they were when it started, skips cells removed (or no
//   longer shown) meanwhile, Markdown and blank cells, runs the others one after the other,
//   and always clears its flag; a second press while it runs does nothing.
// - The notebook differs from what was last saved or opened (names, cells, texts, types):
//   the screen then holds unsaved work; saving it is _saveNotebook (the name dialog).
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/sql_notebook.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/unsaved_changes.h"

class BaseSession;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class _CellView;

// The name asked for when saving: "Save Notebook", "Notebook name", Cancel and Save; Enter
// saves. Completes with the field's text, or nothing.
class _NameDialog : public CardDialog {
    Q_OBJECT
public:
    static QFuture<std::optional<QString>> ask(QWidget *host, const QString &name);
    _NameDialog(QWidget *host, const QString &name);
    QLineEdit *field() const { return m_field; }

Q_SIGNALS:
    void answered(const std::optional<QString> &text);

private:
    QLineEdit *m_field;
};

// The saved notebooks of the database, from the bottom, with a drag handle. A row closes the
// sheet with its notebook; its Delete waits for `remove` and drops the row, without asking.
class _OpenNotebookSheet : public OverlayPanel {
    Q_OBJECT
public:
    using Remove = std::function<QFuture<void>(const QString &id)>;
    static QFuture<std::optional<SqlNotebook>> ask(QWidget *host, QList<SqlNotebook> notebooks, Remove remove);
    _OpenNotebookSheet(QWidget *host, QList<SqlNotebook> notebooks, Remove remove);
    const QList<SqlNotebook> &notebooks() const { return m_notebooks; }

Q_SIGNALS:
    void chosen(const SqlNotebook &notebook);

private:
    void rebuild();

    QList<SqlNotebook> m_notebooks;
    Remove m_remove;
    QVBoxLayout *m_list = nullptr;
};

class SqlNotebookScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    static constexpr int kKeptRows = 200;

    SqlNotebookScreen(std::shared_ptr<BaseSession> session, QString database, QString engine, QString connectionId,
                      QWidget *parent = nullptr);
    ~SqlNotebookScreen() override;

    // --- state ---
    const SqlNotebook &notebook() const { return *m_notebook; }
    SqlNotebook &notebook() { return *m_notebook; }
    const QSet<QString> &runningCells() const { return m_running; }
    bool runningAll() const { return m_runningAll; }
    _CellView *cellView(const QString &cellId) const;
    QPushButton *runAllButton() const { return m_runAll; }

    // --- operations ---
    void _addCellBelow(int position, NotebookCellType type);
    void _toggleType(const QString &cellId);
    void _moveCell(int position, int step);
    void _deleteCell(const QString &cellId);
    // Finishes when the run has ended (at once for a blank or unknown cell).
    QFuture<void> _runCell(const QString &cellId);
    // Stops the cell's statement on the server; its run then ends with the engine's message.
    void _stopCell(const QString &cellId);
    QFuture<void> _runAll();
    // True when the notebook was saved.
    QFuture<bool> _saveNotebook();
    QFuture<std::optional<QString>> _promptName(const QString &current);
    void _newNotebook();
    QFuture<void> _openNotebook();

    // The page's back arrow: asks first when work is unsaved.
    void requestBack();

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *buildAppBar();
    QPushButton *_appbarBtn(const QString &icon, const QString &label, std::function<void()> op, const QString &name);
    QWidget *_emptyState();
    void rebuild();
    void replaceNotebook(SqlNotebook notebook);
    void markSaved();
    int positionOf(const QString &cellId) const;
    void placeFloatingButton();
    static Json storedForm(const SqlNotebook &notebook);

    std::shared_ptr<BaseSession> m_session;
    QString m_database;
    QString m_engine;
    QString m_connectionId;
    std::shared_ptr<SqlNotebook> m_notebook;
    Json m_savedForm;
    QSet<QString> m_running;
    QHash<QString, quint64> m_tickets; // the running cells' statements, for a stop
    bool m_runningAll = false;
    bool m_builtDark = false;

    QLabel *m_title = nullptr;
    QPushButton *m_runAll = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_listHost = nullptr;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QPushButton *m_fab = nullptr;
    QHash<QString, QPointer<_CellView>> m_views;
};
