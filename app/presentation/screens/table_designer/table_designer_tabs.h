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

class DesignerIndexesTab : public QWidget {
    Q_OBJECT
public:
    explicit DesignerIndexesTab(DesignerContext ctx, QWidget *parent = nullptr);
    void rebuild();

    // The rows shown: kept existing indexes, then the added ones.
    QList<Row> all() const;
    int keptExistingCount() const;
    void select(int position);
    void addNew();
    void apply();
    void remove();
    void cancel();
    // The edit row's state, for the dialog and tests.
    QLineEdit *nameField() const { return m_name; }
    QString indexType() const { return m_indexType; }
    void setIndexType(const QString &type);
    const QStringList &selectedColumns() const { return m_selectedColumns; }
    void toggleColumn(const QString &column);
    void openColumnPicker();

private:
    PendingObjects objects() const;
    DesignerContext m_ctx;
    std::optional<int> m_selected;
    bool m_editing = false;
    QLineEdit *m_name;
    QString m_indexType = QStringLiteral("NORMAL");
    QStringList m_selectedColumns;
    QVBoxLayout *m_list = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QToolButton *m_cancelButton = nullptr;
};

class DesignerForeignKeysTab : public QWidget {
    Q_OBJECT
public:
    DesignerForeignKeysTab(DesignerContext ctx, std::shared_ptr<BaseSession> session, QString database, QStringList tables,
                           QWidget *parent = nullptr);
    void rebuild();
    void setTables(QStringList tables);

    QList<Row> all() const;
    int keptExistingCount() const;
    void addNew();
    void select(int position);
    void apply();
    void remove();
    void cancel();
    void loadRefColumns(const QString &table);

    // Edit state, for tests.
    QLineEdit *nameField() const { return m_name; }
    QString column, refTable, refColumn, onDelete = QStringLiteral("RESTRICT"), onUpdate = QStringLiteral("RESTRICT");
    QStringList refColumns;
    bool loadingRefColumns = false;

Q_SIGNALS:
    void refColumnsLoaded();

private:
    PendingObjects objects() const;
    DesignerContext m_ctx;
    std::shared_ptr<BaseSession> m_session;
    QString m_database;
    QStringList m_tables;
    std::optional<int> m_selected;
    bool m_editing = false;
    QLineEdit *m_name;
    QLineEdit *m_refTableEdit;
    QVBoxLayout *m_list = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QToolButton *m_cancelButton = nullptr;
    QToolButton *m_addButton = nullptr;
    quint64 m_loadSeq = 0;
};

class DesignerTriggersTab : public QWidget {
    Q_OBJECT
public:
    explicit DesignerTriggersTab(DesignerContext ctx, QWidget *parent = nullptr);
    void rebuild();

    QList<Row> all() const;
    int keptExistingCount() const;
    void select(int position);
    void addNew();
    void apply();
    void remove();

    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *bodyEditor() const { return m_body; }
    QString timing = QStringLiteral("AFTER");
    QString event = QStringLiteral("INSERT");

private:
    PendingObjects objects() const;
    DesignerContext m_ctx;
    std::optional<int> m_selected;
    bool m_editing = false;
    QLineEdit *m_name;
    QPlainTextEdit *m_body;
    QWidget *m_editor = nullptr;
    QComboBox *m_timingBox = nullptr;
    QComboBox *m_eventBox = nullptr;
    QVBoxLayout *m_list = nullptr;
    QToolButton *m_deleteButton = nullptr;
};
