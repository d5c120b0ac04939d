#pragma once
// The explorer's create-table dialog: a new table of the active database defined as rows of
// columns, with the CREATE TABLE statement those rows give shown while editing and run
// through the explorer's session.
#include <QPointer>

#include "domain/services/db/sql/explorer_sql.h"
#include "presentation/widgets/card_dialog.h"

class ExplorerWorkspace;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

class ExplorerCreateTableDialog : public CardDialog {
    Q_OBJECT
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

private:
    void rebuildRows();
    void refresh();
    void setError(const QString &text);

    QPointer<ExplorerWorkspace> m_screen;
    QString m_database;
    ExplorerSql::Target m_target;
    QStringList m_types;
    QList<ExplorerSql::ColumnDef> m_columns;
    bool m_creating = false;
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
