#pragma once
// The GraphQL client tool ("graphql"): an app bar ("GRAPHQL CLIENT", the tool menu, "Docs"
// while a schema is loaded, "Introspect", "Execute"), the request panel (440 px: the endpoint
// bar, the Query, Variables and Headers tabs), a divider and the response panel (status pills,
// the errors banner, the response area in one of four states: executing, request failed, the
// Tree / Raw JSON / Headers tabs, or the empty state). The schema explorer is an end drawer
// 420 px wide, there only while a schema is loaded. Ctrl+Enter sends unless a send runs.
//
// Everything it shows and does is GraphqlClientState's; the screen draws it on changed().
// Typed work (query, variables or header texts unlike the last request written) is unsaved
// work: saving writes the last request, discarding keeps the stored one.
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "presentation/screens/graphql_client/graphql_client_state.h"
#include "presentation/widgets/unsaved_changes.h"

class BusySpinner;
class CardDialog;
class GqlJsonTreeView;
class GraphqlSchemaExplorer;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class SyntaxCodeEditor;

class GraphqlClientScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    explicit GraphqlClientScreen(QWidget *parent = nullptr);
    ~GraphqlClientScreen() override;

    GraphqlClientState &state() const { return *m_state; }
    // "1023 B", "1.0 KB", "1.00 MB".
    static QString _fmtBytes(qint64 bytes);
    // The status pill's colour: green for 2xx without GraphQL errors, amber with errors, else
    // the theme's error colour.
    static QColor pillColor(int status, bool hasErrors);
    // One line of the errors banner.
    static QString errorLine(const Json &entry);

    // ---- actions of the app bar and the menu ----
    void openDocs();
    bool docsOpen() const;
    GraphqlSchemaExplorer *explorer() const { return m_explorer; }
    QMenu *toolMenu() const { return m_menu; }
    CardDialog *_bearerDialog();
    CardDialog *_saveQueryDialog();
    CardDialog *_showHistory();
    CardDialog *_savedQueriesDialog();
    void _copy(const QString &text, const QString &message);
    void _snack(const QString &message);

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildAppBar();
    QWidget *buildLeftPanel();
    QWidget *buildQueryTab();
    QWidget *buildVariablesTab();
    QWidget *buildHeadersTab();
    QWidget *buildRightPanel();
    void rebuildHeaderRows();
    void rebuildMenu();
    void refresh();
    void placeDrawer();
    void closeDocs();
    void fillRaw();

    GraphqlClientState *m_state;
    bool m_dark = false;
    // app bar
    QPushButton *m_docs = nullptr;
    QPushButton *m_introspect = nullptr;
    BusySpinner *m_introspectSpin = nullptr;
    QPushButton *m_execute = nullptr;
    QToolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    // request panel
    QLineEdit *m_endpoint = nullptr;
    QToolButton *m_recent = nullptr;
    QTabWidget *m_leftTabs = nullptr;
    QLabel *m_anonymous = nullptr;
    QComboBox *m_operation = nullptr;
    SyntaxCodeEditor *m_queryEditor = nullptr;
    SyntaxCodeEditor *m_varsEditor = nullptr;
    QLabel *m_varsStatus = nullptr;
    QWidget *m_varsStatusRow = nullptr;
    QLabel *m_varsIcon = nullptr;
    QVBoxLayout *m_headerList = nullptr;
    // response panel
    QHBoxLayout *m_pills = nullptr;
    QPushButton *m_copyRaw = nullptr;
    QPushButton *m_historyButton = nullptr;
    QWidget *m_banner = nullptr;
    QVBoxLayout *m_bannerLines = nullptr;
    QStackedWidget *m_area = nullptr;
    QLabel *m_failure = nullptr;
    QTabWidget *m_respTabs = nullptr;
    GqlJsonTreeView *m_tree = nullptr;
    QPlainTextEdit *m_raw = nullptr;
    QVBoxLayout *m_respHeaders = nullptr;
    // drawer
    QPointer<GraphqlSchemaExplorer> m_explorer;
    const GqlSchema *m_explorerSchema = nullptr;
    std::optional<QString> m_shownResponse;
    bool m_rawFilled = false;
};
