#pragma once
// The SQL console: tabs of SQL over one database session, run through QueryEditorCore. The
// explorer opens it as a page (an app bar with the actions) and embeds it in each query tab
// (an action bar inside the body). Each tab owns its QTextDocument (text, caret, undo); the one
// editor field shows the active tab's document. Keys while the editor has the focus:
// Ctrl/Cmd+Enter runs, +S saves the query, +W closes the tab, +T adds one; each is consumed
// also when it does nothing.
//
// Object names for tests: "cqEditor", "cqTabBar", tabs "cqTab" (close mark "cqTabClose"),
// "cqAddTab", "cqTarget", the actions "cqRun", "cqExplain", "cqPlan", "cqBuilder", "cqAi",
// "cqFormat", "cqUpper", "cqBookmark", "cqSnippets", "cqHistory", "cqBack"; the toolbar's
// "cqBookmarks", "cqReadOnly", "cqTransaction", "cqTxOpen", "cqCommit", "cqRollback", "cqCsv",
// "cqJson", "cqStmtBadge", "cqRowsBadge", "cqClear"; the results "cqResults" with the pages
// "cqProgress" (button "cqCancel"), "cqError" (label "cqErrorText"), "queryResultGrid",
// "cqIdle" and "cqMessage" (label "cqMessageText"). The connection bar "cqConnBar" (label
// "cqConnLabel", databases "cqDbCombo" or "cqDbText", spinner "cqDbSpinner", badges
// "cqConnReadOnly", "cqConnTx", "cqConnTables"); the picker sheet "cqPicker" (search
// "cqPickerSearch", count "cqPickerCount", rows "cqPickerExplorer" and "cqPickerRow" with the
// property "profileId", "cqPickerEmpty"); the side panels "cqSnippetPanel" (cards
// "cqSnippetCard") and "cqHistoryPanel" (cards "cqHistoryCard", copy "cqHistoryCopy", clear
// "cqHistoryClear"); the bookmark sheet "cqBookmarkSheet" (cards "cqBookmarkCard"); the
// dialogs "cqBookmarkDialog" and "cqSaveQueryDialog" (field "cqNameField", buttons
// "dialogCancel", "dialogConfirm").
//
// Typing help: the tab's document is coloured by SqlHighlightingController; every change of
// text or caret recomputes the suggestions (SqlAssist) and shows them in a SqlSuggestionList at
// the caret. Columns are read lazily, one getTableSchema per table and schema.
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QSet>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/row.h"
#include "domain/models/connection_profile.h"
#include "domain/services/sql_editor/explain_plan.h"
#include "domain/services/sql_editor/query_editor_core.h"
#include "presentation/screens/sql_editor/sql_suggestion_list.h"
#include "presentation/widgets/close_guard.h"
#include "presentation/widgets/unsaved_changes.h"

class BaseSession;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTextDocument;
class QVBoxLayout;
class OverlayPanel;
class QueryResultGrid;
class ResultChartDialog;
class SafetyChip;
class VisualExplainDialog;

class CustomQueryScreen : public QWidget, public QueryEditorView, public CloseGuard, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(CloseGuard UnsavedChanges)
public:
    // Answers whether the host stored the query.
    using SaveQueryCallback = std::function<bool(const QString &name, const QString &sql, const QString &database)>;
    // The builder's exchange: (session, schema, engine, current SQL) → the SQL to insert, or none.
    using Builder = std::function<QFuture<std::optional<QString>>(const std::shared_ptr<BaseSession> &, const QString &,
                                                                  const QString &, const QString &)>;

    struct Tab {
        QString id;
        QString title;
        QTextDocument *document = nullptr;
        int anchor = 0; // the caret of a tab not shown
        int position = 0;
        Rows rows;
        QStringList columns;
        ColumnTypes columnTypes;
        bool running = false;
        std::optional<QString> error;
        std::optional<QString> message;
        int statementCount = 1;
        quint64 serial = 0; // bumped whenever the shown result changes
        QString savedText;  // as opened or last saved as a query
        QString savedName;  // the name it was saved under, if it was
    };

    // `profile` is the explorer session's saved profile: the editor's own connection (for
    // read-only and transactions) is opened from it.
    CustomQueryScreen(std::shared_ptr<BaseSession> session, std::optional<QString> database, bool embedded,
                      std::optional<QString> initialSql, SaveQueryCallback onSaveQuery, std::optional<QString> environment,
                      std::optional<ConnectionProfile> profile, QueryEditorCore::Services services, QWidget *parent = nullptr);
    // With the application's pool, session factory and history.
    CustomQueryScreen(std::shared_ptr<BaseSession> session, std::optional<QString> database, bool embedded,
                      std::optional<QString> initialSql, SaveQueryCallback onSaveQuery, std::optional<QString> environment,
                      std::optional<ConnectionProfile> profile, QWidget *parent = nullptr);
    ~CustomQueryScreen() override;

    const QList<Tab> &tabs() const { return m_tabs; }
    int activeIndex() const { return m_active; }
    bool isEmbedded() const { return m_embedded; }
    QueryEditorCore *core() const { return m_core; }
    QPlainTextEdit *editor() const { return m_editor; }
    QueryResultGrid *grid() const { return m_grid; }

    void addTab();
    // A tab whose text differs from what was opened or saved asks first; a blank one closes at once.
    void closeTab(int index);
    bool tabModified(int index) const;

    // Modified query tabs: saving stores each as a query (under the name it was saved with, or
    // the tab's), discarding keeps the texts but asks no more.
    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;
    void setActiveTab(int index);
    QFuture<void> execute();
    void cancelQuery();
    void clearQuery();
    void uppercaseQuery();
    void formatQuery();
    QFuture<void> openBuilder();
    void setBuilder(Builder builder) { m_builder = std::move(builder); }
    // Copies the active tab's rows as "csv" or "json"; nothing without rows.
    void exportResult(const QString &format);
    void toggleSidePanel(const QString &panel);
    const QString &sidePanel() const { return m_sidePanel; }
    // The back arrow: with a transaction open it asks first.
    void requestLeave();

    // CloseGuard: a transaction left open asks the open-transaction question.
    bool closeNeedsQuestion() const override;
    QFuture<bool> confirmClose() override;

    // The colour of an engine's icon in the bar, the picker and the target line.
    static QColor engineColor(const QString &engine);

    // --- typing help ---
    const QStringList &tableNames() const { return m_tableNames; }
    const QHash<QString, QStringList> &columnCache() const { return m_columnCache; }
    const QSet<QString> &loadingColumns() const { return m_loadingColumns; }
    const QStringList &suggestions() const { return m_suggestions; }
    int highlightedSuggestion() const { return m_highlighted; }
    SqlSuggestionList *suggestionList() const { return m_suggestionList; }
    // The database of the connection bar, else the screen's.
    std::optional<QString> acSchema() const;
    // Reads the table's columns once per table list; a failed read caches none.
    QFuture<void> ensureColumns(const QString &table);
    // The screen's own session and database; and any session's database.
    QFuture<void> loadTableNames();
    QFuture<void> loadTableNamesForDb(const std::shared_ptr<BaseSession> &session, const QString &database);
    void applySuggestion(const QString &suggestion);
    // The caret's line bottom in window coordinates, none when it is out of sight.
    std::optional<QPoint> caretWindowPoint() const;

    // --- connection bar ---
    const QStringList &databaseList() const { return m_databases; }
    bool databasesLoading() const { return m_dbLoading; }
    QFuture<void> onConnectionSelected(const ConnectionProfile &profile);
    QFuture<void> onExplorerSelected();
    void onDbSelected(const std::optional<QString> &database);
    void showConnectionPicker();
    static QString engineIcon(const QString &engine);
    // The picker's filter over alias, host and engine.
    static bool pickerMatches(const ConnectionProfile &profile, const QString &search);

    // --- snippet, history and bookmark panels ---
    void insertSnippet(const QString &code);
    // Replaces the active tab's text in one edit; the caret goes back to the start.
    void loadIntoEditor(const QString &sql);
    static QString formatDateTime(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());
    void showBookmarkSheet();
    void saveBookmark();
    QFuture<void> saveCurrentQuery();

    // --- plans (EXPLAIN through the pipeline, Visual Explain) ---
    // The active query text without its final ";" and the blanks after it.
    QString explainStatementText() const;
    // The picked profile's engine, else the explorer session's by its dialect.
    QString explainEngine() const;
    // The dialect the run pipeline splits in.
    SqlDialect runDialect() const;
    // Every statement prefixed (EXPLAIN, or EXPLAIN ANALYZE for a read-only PostgreSQL-family
    // statement) and run through the pipeline; an empty text does nothing.
    QFuture<void> explain();
    // Opens the dialog for the first statement; none (and the error snack bar) when empty.
    VisualExplainDialog *visualExplain();
    // Never fails; with analyze on a read-only editor a writing statement is refused unsent.
    QFuture<ExplainResult> runExplainPlan(const QString &text, const QString &engine, bool analyze);

    // --- result chart ---
    // None when the active tab has no rows or no columns.
    ResultChartDialog *showResultChart();

    // --- AI help ---
    // The menu sheet "cqAiMenu" with the entries "cqAiNlToSql", "cqAiExplain", "cqAiOptimize".
    OverlayPanel *showAiMenu();
    QFuture<void> aiNlToSql();
    QFuture<void> aiExplainQuery();
    QFuture<void> aiOptimizeQuery();
    // False, with the key message, when the active AI configuration has no key.
    bool ensureAiKey();
    // One exchange behind the busy card; none (the failure shown) when nothing is to be shown.
    QFuture<std::optional<QString>> callAi(const QString &busyText, const QString &message, const QString &systemPrompt);
    QFuture<QString> buildSchemaContext();
    void showAiResultDialog(const QString &title, const QString &text);

    // QueryEditorView
    ActiveTab activeTab() const override;
    void runStarted(const QString &tabId) override;
    void runFinished(const QString &tabId, const QueryOutcome &outcome) override;
    QFuture<std::optional<ParamAnswers>> promptParams(const QStringList &names) override;
    QFuture<bool> confirmDanger(const QList<DangerItem> &items) override;
    QFuture<bool> confirmProd(const QString &note, const QString &runText) override;
    void showSnackBar(const QString &message, bool isError) override;
    void editorStateChanged() override;

Q_SIGNALS:
    void backRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *buildAppBar();
    QWidget *buildEmbeddedBar();
    QWidget *buildEditorPane();
    QWidget *buildToolbar();
    QWidget *buildResults();
    void rebuildTabBar();
    void refresh();
    void refreshToolbar();
    void refreshResults();
    void refreshTarget();
    void showDocument();
    void storeCaret();
    void dropTab(int index);
    bool saveTabQuery(int index);
    QString tabQueryName(int index) const;
    void replaceText(const QString &text);
    Tab *tabById(const QString &id);
    bool activeRunning() const;
    QString uniqueId() const;
    void onTextChanged();
    void showSuggestions();
    void hideSuggestions();
    bool handleSuggestionKey(QKeyEvent *key);
    void setTableNames(const QStringList &names);
    QWidget *buildConnectionBar();
    void refreshConnectionBar();
    QWidget *connPickerTile(const QString &icon, const QColor &color, bool selected, const QString &title,
                            const QString &subtitle, const QString &name);
    QFuture<bool> confirmSwitch();
    void refreshSidePanel();
    QWidget *buildSnippetPanel();
    QWidget *buildHistoryPanel();

    QueryEditorCore *m_core = nullptr;
    bool m_embedded;
    std::optional<QString> m_database;
    std::optional<QString> m_initialSql;
    SaveQueryCallback m_onSaveQuery;
    Builder m_builder;
    QList<Tab> m_tabs;
    int m_active = 0;
    QString m_sidePanel; // "", "snippet" or "history"

    QStringList m_tableNames;
    QHash<QString, QStringList> m_columnCache;
    QSet<QString> m_loadingColumns;
    quint64 m_cacheGeneration = 0; // bumped when a new table list empties the cache
    quint64 m_tableLoadSerial = 0; // only the last table-list request may land
    QStringList m_suggestions;
    int m_highlighted = -1;
    QPointer<SqlSuggestionList> m_suggestionList; // a child of the window, not of the screen
    bool m_applying = false;

    QStringList m_databases;
    bool m_dbLoading = false;
    quint64 m_switchSerial = 0; // only the answer of the last pick may land
    QString m_pickerSearch;
    QWidget *m_connBar = nullptr;

    QVBoxLayout *m_main = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QWidget *m_tabRow = nullptr;
    QHBoxLayout *m_tabLayout = nullptr;
    QLabel *m_target = nullptr;
    QList<QPushButton *> m_runButtons; // Run, Explain, Plan: off while the active tab runs
    QPushButton *m_snippets = nullptr;
    QPushButton *m_history = nullptr;
    QWidget *m_sidePanelBox = nullptr;
    QPushButton *m_bookmarks = nullptr;
    SafetyChip *m_readOnly = nullptr;
    SafetyChip *m_transaction = nullptr;
    QLabel *m_txOpen = nullptr;
    SafetyChip *m_commit = nullptr;
    SafetyChip *m_rollback = nullptr;
    SafetyChip *m_chart = nullptr;
    SafetyChip *m_csv = nullptr;
    SafetyChip *m_json = nullptr;
    QLabel *m_stmtBadge = nullptr;
    QLabel *m_rowsBadge = nullptr;
    QStackedWidget *m_results = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_errorPage = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_idle = nullptr;
    QWidget *m_messagePage = nullptr;
    QLabel *m_messageText = nullptr;
    QueryResultGrid *m_grid = nullptr;
    QString m_gridTabId; // whose result the grid holds, and which one
    quint64 m_gridSerial = 0;
    bool m_disposed = false;
};
