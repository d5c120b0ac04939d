#pragma once
// The editing tabs of the table designer: fields, indexes, foreign keys and triggers. Each
// tab changes the designer's pending-change lists in place and then emits changed(); the
// designer turns the lists into statements. The tabs never talk to the database, except the
// foreign keys tab, which reads the referenced table's columns.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/row.h"
#include "domain/services/db/sql/table_ddl.h"
#include "domain/services/db/sql_dialect.h"

class BaseSession;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace designer_ui {
// Inline fields of the tabs' lines: dense, unlike the roomy form fields of the theme.
QString denseStyle();
// A small square button with a bordered icon; without an action it shows but does nothing.
QToolButton *toolBtn(const QString &icon, const QString &tooltip, const QColor &color, std::function<void()> onTap,
                     QWidget *parent, const QString &objectName = {});
// A rounded label whose colour follows its text: UNIQUE violet, PRIMARY amber, CASCADE green,
// SET NULL blue, RESTRICT and NO ACTION grey, INSERT green, UPDATE amber, DELETE red.
QLabel *badge(const QString &text, QWidget *parent);
QColor badgeColor(const QString &text);
QWidget *emptyState(const QString &text, const QString &icon, QWidget *parent);
// A header strip of labels with relative widths; `trailing` keeps room for a row's action
// button at the right end, so the labels stand over their cells.
QWidget *headerRow(const QStringList &labels, const QList<int> &weights, QWidget *parent, int trailing = 0);
// Lines under a header: cells take exactly their weight's share of the width (not what their
// contents would like), with the header's spacing, and `trailing` room at the right end.
void alignCells(QHBoxLayout *line, int trailing = 0);
// Width of an edit row's Apply button, kept free in the header and the view rows.
constexpr int kApplyWidth = 88;
} // namespace designer_ui

// One of the designer's object lists (indexes, foreign keys, triggers): the loaded rows, the
// names of those dropped and the rows added. The tabs show the kept loaded rows, then the
// added ones.
struct PendingObjects {
    const QList<Row> &existing;
    QStringList &dropped;
    QList<Row> &added;
    QString key; // the name key: Key_name, fk_name, Trigger
    QList<Row> all() const;
    int kept() const;
    // Takes the row at a position of all() out: a loaded one is dropped by name, an added
    // one removed.
    void takeOut(int position);
};

// What every tab needs from the designer.
struct DesignerContext {
    DesignerChanges *changes = nullptr;
    SqlDialect dialect = SqlDialect::mySql;
    std::function<void()> changed; // the designer rebuilds its preview and Save state
    // Existing column names in field order, empty ones left out.
    QStringList columnNames() const;
};

class DesignerFieldsTab : public QWidget {
    Q_OBJECT
public:
    DesignerFieldsTab(DesignerContext ctx, QStringList types, QWidget *parent = nullptr);
    // Rebuilds the lines from the lists (after a load, an add or a delete).
    void rebuild();
    void addField();
    void deleteRow(const FieldRowPtr &row);
    // Records an edit of a row: an existing row joins the edited rows once.
    void markEdited(const FieldRowPtr &row);

private:
    QWidget *lineFor(const FieldRowPtr &row, bool isNew);
    DesignerContext m_ctx;
    QStringList m_types;
    QVBoxLayout *m_lines = nullptr;
};

// The list-and-editor skeleton of the index, foreign key and trigger tabs: a header strip over
// the list of kept and added objects (a tap selects one for editing), a bar of add, delete and
// cancel buttons, and the pending-change bookkeeping. A tab says what its lines show and how an
// edit becomes a row.
class DesignerObjectTab : public QWidget {
    Q_OBJECT
public:
    // The rows shown: the kept existing objects, then the added ones.
    QList<Row> all() const;
    int keptExistingCount() const;
    // Rebuilds the list from the pending lists and the selection.
    void rebuild();
    // Opens the object at a position of all() for editing.
    virtual void select(int position) = 0;
    virtual void addNew() = 0;
    // Takes the selected object out: a loaded one is dropped, an added one removed.
    virtual void remove();
    // Leaves editing without a change.
    void cancel();

protected:
    struct Spec {
        QString objectName;
        QStringList headers;
        QList<int> weights;
        int trailing = 0;          // room kept at the right of the header and the lines
        QString rowName;           // the lines are rowName + position
        QString editRowName;       // the line being edited, when the tab edits inline
        const char *emptyKey = ""; // the string key of the empty list's text
        QString emptyIcon;
        QString notice; // a note above the header, none when empty
        QString addTip, addName, deleteName;
        QString cancelName; // no cancel button when empty
        bool canAdd = true;
        bool marksSelection = false; // the selected line is tinted (the tab edits it below the list)
    };
    DesignerObjectTab(DesignerContext ctx, Spec spec, QWidget *parent);

    virtual PendingObjects objects() const = 0;
    // Whether the selected object is edited in its line (else a tab edits it elsewhere).
    virtual bool editsInline() const { return !m_spec.editRowName.isEmpty(); }
    virtual bool canDelete() const { return m_selected.has_value(); }
    // The cells of an object's line and of the edit line.
    virtual void fillLine(QWidget *line, QHBoxLayout *cells, const Row &row) = 0;
    virtual void fillEditLine(QWidget *, QHBoxLayout *) {}
    // Before the lines go: the edit fields they hold come back to the tab.
    virtual void detachEditors() {}
    virtual void afterRebuild() {}
    // The edited object becomes `row`: it replaces the selected one or joins the added ones.
    void commit(const Row &row);
    // The Apply button of an edit; the click runs `apply`.
    QPushButton *applyButton(const QString &objectName, QWidget *parent, std::function<void()> apply);

    DesignerContext m_ctx;
    Spec m_spec;
    std::optional<int> m_selected;
    bool m_editing = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_listView = nullptr;
    QVBoxLayout *m_list = nullptr;
    QToolButton *m_addButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QToolButton *m_cancelButton = nullptr;

private:
    QWidget *objectLine(const Row &row, int position, int kept);
    QWidget *editLine();
};

class DesignerIndexesTab : public DesignerObjectTab {
    Q_OBJECT
public:
    explicit DesignerIndexesTab(DesignerContext ctx, QWidget *parent = nullptr);

    void select(int position) override;
    void addNew() override;
    void apply();
    void remove() override;
    // The edit row's state, for the dialog and tests.
    QLineEdit *nameField() const { return m_name; }
    QString indexType() const { return m_indexType; }
    void setIndexType(const QString &type);
    const QStringList &selectedColumns() const { return m_selectedColumns; }
    void toggleColumn(const QString &column);
    void openColumnPicker();

protected:
    PendingObjects objects() const override;
    void fillLine(QWidget *line, QHBoxLayout *cells, const Row &row) override;
    void fillEditLine(QWidget *line, QHBoxLayout *cells) override;
    void detachEditors() override;

private:
    bool isPrimary(const QString &name) const;
    QLineEdit *m_name;
    QString m_indexType = QStringLiteral("NORMAL");
    QStringList m_selectedColumns;
};

class DesignerForeignKeysTab : public DesignerObjectTab {
    Q_OBJECT
public:
    DesignerForeignKeysTab(DesignerContext ctx, std::shared_ptr<BaseSession> session, QString database, QStringList tables,
                           QWidget *parent = nullptr);
    void setTables(QStringList tables);

    void addNew() override;
    void select(int position) override;
    void apply();
    void remove() override;
    void loadRefColumns(const QString &table);

    // Edit state, for tests.
    QLineEdit *nameField() const { return m_name; }
    QString column, refTable, refColumn, onDelete = QStringLiteral("RESTRICT"), onUpdate = QStringLiteral("RESTRICT");
    QStringList refColumns;
    bool loadingRefColumns = false;

Q_SIGNALS:
    void refColumnsLoaded();

protected:
    PendingObjects objects() const override;
    bool editsInline() const override;
    bool canDelete() const override;
    void fillLine(QWidget *line, QHBoxLayout *cells, const Row &row) override;
    void fillEditLine(QWidget *line, QHBoxLayout *cells) override;
    void detachEditors() override;

private:
    std::shared_ptr<BaseSession> m_session;
    QString m_database;
    QStringList m_tables;
    QLineEdit *m_name;
    QLineEdit *m_refTableEdit;
    quint64 m_loadSeq = 0;
};

class DesignerTriggersTab : public DesignerObjectTab {
    Q_OBJECT
public:
    explicit DesignerTriggersTab(DesignerContext ctx, QWidget *parent = nullptr);

    void select(int position) override;
    void addNew() override;
    void apply();
    void remove() override;

    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *bodyEditor() const { return m_body; }
    QString timing = QStringLiteral("AFTER");
    QString event = QStringLiteral("INSERT");

protected:
    PendingObjects objects() const override;
    void fillLine(QWidget *line, QHBoxLayout *cells, const Row &row) override;
    void afterRebuild() override;

private:
    QLineEdit *m_name;
    QPlainTextEdit *m_body;
    QWidget *m_editor = nullptr;
    QComboBox *m_timingBox = nullptr;
    QComboBox *m_eventBox = nullptr;
};
