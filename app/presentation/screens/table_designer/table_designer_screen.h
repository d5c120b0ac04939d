#pragma once
// Edits the structure of one existing table: fields, indexes, foreign keys, triggers and the
// table comment. Edits stay pending; the SQL preview shows the statements they make, and Save
// runs them as one script on the session (BaseSession::runScript: one transaction where the
// engine allows) and reloads. The dialect, the type list and the badge come from the session.
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include "domain/services/db/sql/table_ddl.h"
#include "domain/services/db/sql_dialect.h"
#include "presentation/widgets/unsaved_changes.h"

class BaseSession;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class DesignerFieldsTab;
class DesignerIndexesTab;
class DesignerForeignKeysTab;
class DesignerTriggersTab;

class TableDesignerScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    TableDesignerScreen(std::shared_ptr<BaseSession> session, QString database, QString table, QWidget *parent = nullptr);
    ~TableDesignerScreen() override;

    const QString &database() const { return m_database; }
    const QString &table() const { return m_table; }
    SqlDialect dialect() const { return m_dialect; }
    // The designer has nothing to edit on this session (it speaks no SQL: document databases).
    bool isSchemaless() const;
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    std::optional<QString> error() const { return m_error; }
    const QStringList &allTables() const { return m_allTables; }
    DesignerChanges &changes() { return m_changes; }
    QStringList typesForEngine() const;

    QFuture<void> loadAll();
    bool hasPendingChanges() const;
    // Back: asks first (save, discard, cancel) while changes are pending, then backRequested().
    void goBack();

    // --- unsaved changes: the pending structure changes ---
    bool hasUnsavedChanges() const override { return hasPendingChanges(); }
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    // Drops the pending changes and reads the table again.
    void discardUnsavedChanges() override;
    DdlScript generateSql() const;
    QString previewText() const;
    QFuture<void> saveAll();
    QFuture<bool> confirmDrop();
    // After a change made outside the tabs (tests, the comment tab): preview and Save follow.
    void notifyChanged();
    void setComment(const QString &text);

    QTabWidget *tabs() const { return m_tabs; }
    DesignerFieldsTab *fieldsTab() const { return m_fieldsTab; }
    DesignerIndexesTab *indexesTab() const { return m_indexesTab; }
    DesignerForeignKeysTab *foreignKeysTab() const { return m_fkTab; }
    DesignerTriggersTab *triggersTab() const { return m_triggersTab; }

Q_SIGNALS:
    void backRequested();
    void loaded();
    void saveFinished();

private:
    QWidget *buildAppBar();
    QWidget *buildError();
    QWidget *buildMongoNotSupported();
    QWidget *buildCommentTab();
    QWidget *buildPreviewTab();
    void refreshBody();
    void refreshAppBar();
    void refreshPreview();
    void showSnack(const QString &text, bool error, int durationMs = 2500);
    void applyLoad(const Rows &schema, const Rows &indexes, const Rows &fks, const Rows &triggers, const QString &comment,
                   const Rows &tables, const Rows &columnInfo, const Rows &constraints, const Rows &checks);
    QFuture<void> runStatements(const DdlScript &script);
    void showRestoreDialog(const QString &error, const QStringList &restores);

    std::shared_ptr<BaseSession> m_session;
    QString m_database;
    QString m_table;
    SqlDialect m_dialect;

    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_saving = false;
    DesignerChanges m_changes;
    QStringList m_allTables;

    QStackedWidget *m_body = nullptr;
    QLabel *m_errorText = nullptr;
    QTabWidget *m_tabs = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    DesignerFieldsTab *m_fieldsTab = nullptr;
    DesignerIndexesTab *m_indexesTab = nullptr;
    DesignerForeignKeysTab *m_fkTab = nullptr;
    DesignerTriggersTab *m_triggersTab = nullptr;
    QPlainTextEdit *m_comment = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QWidget *m_previewEmpty = nullptr;
    QPushButton *m_copySql = nullptr;
    QLabel *m_unsupported = nullptr;
};

// The keyword colouring of the preview: keywords bold violet, string literals green.
namespace sql_highlight {
void apply(QPlainTextEdit *edit, const QString &sql);
} // namespace sql_highlight
