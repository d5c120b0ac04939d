#pragma once
// Redis Client (tool id "redis"): a stand-alone client for one Redis server at a time, not tied
// to the saved connection profiles. A connect form (host, port, password, database index, typed
// each time and never stored), then a key browser beside a command console.
//
// The connection is a RedisClient (domain/services/redis) on the event loop, with its limits:
// 15 s from the TCP connect to the PING answer, 30 s for any other reply (plus what a blocking
// command asks for). A connection that ends (the server closes it, a read fails, a limit
// passes) brings the form back with its fields as they were and the reason in its error box.
//
// The key browser lists keys with SCAN (MATCH the pattern, COUNT 1000, until the cursor is 0),
// never with one KEYS, so a large server is not stalled; the list is sorted by UTF-16 code
// units without duplicates and shown by a list view. A KEYS typed into the console runs as
// typed.
//
// Unsaved work: a command typed into the console and not yet run. Saving runs it.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include "domain/services/redis/redis_client.h"
#include "domain/services/redis/redis_value.h"
#include "presentation/widgets/unsaved_changes.h"

class BusySpinner;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class RedisKeyListModel;

struct _RedisEntry {
    QString command;
    QString output;
    bool isError = false;
    bool operator==(const _RedisEntry &) const = default;
};

struct RedisClientOptions {
    RedisLimits limits;
};

class RedisClientScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    using Options = RedisClientOptions;
    explicit RedisClientScreen(QWidget *parent = nullptr) : RedisClientScreen(Options{}, parent) {}
    explicit RedisClientScreen(Options options, QWidget *parent = nullptr);
    ~RedisClientScreen() override;

    // The operations; each future ends when its work has.
    QFuture<void> _connect();
    QFuture<std::optional<RedisValue>> _run(const QString &line, bool record = true);
    static QStringList _tokenize(const QString &line) { return RedisReplies::tokenize(line); }
    static QString _format(const RedisValue &reply, int indent = 0) { return RedisReplies::format(reply, indent); }
    void _addEntry(const QString &command, const QString &output, bool isError);
    QFuture<void> _submitCmd();
    QFuture<void> _refreshKeys();
    QFuture<void> _inspectKey(const QString &key);
    QFuture<void> _disconnect();

    // True when a submitted line lists the keys again afterwards.
    static bool refreshesKeys(const QString &line);
    // The quick commands of the console's chips.
    static QStringList quickCommands();

    bool connected() const { return m_connected; }
    bool connecting() const { return m_connecting; }
    std::optional<QString> error() const { return m_error; }
    const QList<_RedisEntry> &history() const { return m_history; }
    const QStringList &keys() const { return m_keys; }
    RedisClient *client() const { return m_client.get(); }
    QLineEdit *hostField() const { return m_hostCtrl; }
    QLineEdit *portField() const { return m_portCtrl; }
    QLineEdit *passwordField() const { return m_passCtrl; }
    QLineEdit *dbField() const { return m_dbCtrl; }
    QLineEdit *commandField() const { return m_cmdCtrl; }
    QLineEdit *patternField() const { return m_patternCtrl; }
    bool keysBesideConsole() const { return m_wide; }

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFuture<std::optional<RedisValue>> runArgs(const QList<QByteArray> &args, const QString &shown, bool record);
    void buildUi();
    QWidget *buildForm();
    QWidget *buildPanels();
    QWidget *buildKeysPanel();
    QWidget *buildConsolePanel();
    QWidget *entryWidget(const _RedisEntry &entry);
    void applyColors();
    void showState();
    void showHistory();
    void showKeys();
    void placePanels();
    void onEnded(const QString &reason);
    void scrollToEnd();

    Options m_options;
    // The form's text fields themselves hold the typed values.
    QLineEdit *m_hostCtrl = nullptr;
    QLineEdit *m_portCtrl = nullptr;
    QLineEdit *m_passCtrl = nullptr;
    QLineEdit *m_dbCtrl = nullptr;
    QLineEdit *m_cmdCtrl = nullptr;
    QLineEdit *m_patternCtrl = nullptr;
    QScrollArea *m_consoleScroll = nullptr;

    std::unique_ptr<RedisClient> m_client; // the connection and its command channel
    bool m_connected = false;
    bool m_connecting = false;
    std::optional<QString> m_error;
    QList<_RedisEntry> m_history;
    QStringList m_keys;
    int m_keysGeneration = 0;

    QStackedWidget *m_pages = nullptr;
    QWidget *m_appBarTitle = nullptr;
    QLabel *m_rBadge = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_disconnectButton = nullptr;
    QLabel *m_formIcon = nullptr;
    QLabel *m_formTitle = nullptr;
    QLabel *m_errorBox = nullptr;
    QPushButton *m_connectButton = nullptr;
    BusySpinner *m_connectSpinner = nullptr;
    QBoxLayout *m_panelsLayout = nullptr;
    QWidget *m_keysPanel = nullptr;
    QWidget *m_consolePanel = nullptr;
    QWidget *m_dividerV = nullptr;
    QWidget *m_dividerH = nullptr;
    QLabel *m_keyCount = nullptr;
    QListView *m_keyList = nullptr;
    QLabel *m_noKeys = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QList<QPushButton *> m_chips;
    QWidget *m_historyPage = nullptr;
    QVBoxLayout *m_historyColumn = nullptr;
    QLabel *m_historyHint = nullptr;
    QPushButton *m_sendButton = nullptr;
    bool m_wide = true;
    bool m_applyingColors = false;
    bool m_restyleQueued = false;
    bool m_scrollPending = false;
    RedisKeyListModel *m_keyModel = nullptr;
};
