#pragma once
// The explorer's create-table dialog: a new table of the active database defined as rows of
// columns, with the CREATE TABLE statement those rows give shown while editing and run
// through the explorer's session. A name typed or rows edited are work: its close and Cancel
// ask first (its save is Create), as the window's close does.
#include <QPointer>

#include "domain/services/db/sql/explorer_sql.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/unsaved_changes.h"

class ExplorerWorkspace;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

class ExplorerCreateTableDialog : public CardDialog, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    ExplorerCreateTableDialog(ExplorerWorkspace *screen, const QString &database);

    const QList<ExplorerSql::ColumnDef> &columns() const { return m_columns; }
    QString previewText() const;
    QString errorText() const;
    bool isCreating() const { return m_creating; }
    QLineEdit *nameField() const { return m_name; }
    // Clears the rows and appends a preset's ("basic", "laravel", "uuid").
    void applyPreset(const QString &preset);
    void addColumn();
    void removeColumn(int index);
    // Edits a row as its controls do.
    void setColumn(int index, const ExplorerSql::ColumnDef &column);
    void doCreate();

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    // Create: true once the table exists (the dialog then closes).
    QFuture<bool> saveUnsavedChanges() override { return create(); }
    void discardUnsavedChanges() override { m_discarded = true; }

private:
    QFuture<bool> create();
    void leave();
    void rebuildRows();
    void refresh();
    void setError(const QString &text);

    QPointer<ExplorerWorkspace> m_screen;
    QString m_database;
    ExplorerSql::Target m_target;
    QStringList m_types;
    QList<ExplorerSql::ColumnDef> m_columns;
    bool m_creating = false;
    bool m_discarded = false;
    QFuture<bool> m_running;
    QString m_error;

    QLineEdit *m_name = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_preview = nullptr;
    QWidget *m_errorBox = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_create = nullptr;
    QList<QPushButton *> m_removeButtons;
};
