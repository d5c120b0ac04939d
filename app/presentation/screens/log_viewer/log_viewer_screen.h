#pragma once
// Log Viewer (tool id "log_viewer"): follows a log, or the output of a command, on a server over
// SSH. The user picks a server (a saved SSH host, or a saved connection that is SSH only or goes
// through an SSH host), a preset or a typed path or command, and starts streaming.
//
// A path (text starting with "/") runs as "tail -n 50 -f" of that path as one single-quoted
// word; any other text is run as typed: running it is the job. The connection goes through
// SshConnector, so the host-key rule holds and a refused key ends in the connection-failed
// line. stdout and stderr arrive apart on the connection's worker and are posted here; their
// lines (LogStreamBuffer, log_stream.h) keep the last 2000, each with its level. The screen
// counts errors and warnings over the whole buffer, filters and highlights, copies the shown
// lines, and hands the last 100 lines to the AI chat.
//
// Stopping cancels the output subscription first (a generation number the posted chunks are
// checked against), so Stop adds no line; a command that ends by itself adds the stream-end
// line, and a lost connection adds its reason after it. Start Streaming connects again with
// the same server and path.
//
// Unsaved work: a Path / Command typed by hand that has not been streamed yet. Saving starts it.
#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/log_viewer/log_stream.h"
#include "presentation/widgets/unsaved_changes.h"

class AiAssistantScreen;
class BusySpinner;
class LogLineModel;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SshClient;
struct SshExecResult;

struct LogViewerOptions {
    // Opens an authenticated client for a server; SshConnector::connectFromProfile by default.
    std::function<QFuture<std::shared_ptr<SshClient>>(const ConnectionProfile &)> connect;
    // Receives the AI chat page; pushed as a page of the shell by default.
    std::function<void(AiAssistantScreen *)> pushAi;
};

class LogViewerScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    using Options = LogViewerOptions;
    explicit LogViewerScreen(QWidget *parent = nullptr) : LogViewerScreen(Options{}, parent) {}
    explicit LogViewerScreen(Options options, QWidget *parent = nullptr);
    ~LogViewerScreen() override;

    // The servers, made anew on each call: the saved SSH hosts, then the SSH-capable connections.
    QList<ConnectionProfile> _getSshProfiles() const;
    static QString serverName(const ConnectionProfile &server); // the shown name
    static QString serverHost(const ConnectionProfile &server); // the connected-to host

    // Finishes when the stream started or the attempt failed.
    QFuture<void> _connect();
    void _onData(const QByteArray &chunk, bool isErr);
    void _addLine(const QString &text, _LogLevel level, bool rebuild = true);
    void _onDisconnect();
    QFuture<void> _disconnect();
    QList<_LogLine> _filteredLines() const;
    int _errorCount() const;
    int _warnCount() const;
    AiAssistantScreen *_askAi();
    void _copy();
    void _clear();

    void chooseServer(const QString &id);
    void setPathText(const QString &text);
    void setFilterText(const QString &text);
    void setPaused(bool paused);
    void setAutoScroll(bool on);

    const std::optional<ConnectionProfile> &chosenServer() const { return m_server; }
    const QString &pathText() const { return m_pathText; }
    const QList<_LogLine> &lines() const { return m_buffer.lines(); }
    bool connected() const { return m_connected; }
    bool connecting() const { return m_connecting; }
    bool paused() const { return m_paused; }
    bool autoScroll() const { return m_autoScroll; }
    QString statusText() const;
    QString emptyText() const; // the output's text while no line is shown; empty otherwise
    QListView *outputList() const { return m_list; }

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildUi();
    QWidget *buildTopBar();
    QWidget *buildConfigPanel();
    QWidget *buildFilterBar();
    QWidget *buildStatusBar();
    QWidget *buildBottomBar();
    void rebuildServers();
    void rebuildPresets();
    void refresh();
    void applyColors();
    void scrollToEndLater();
    // The chunks that came since the last take, in order: _onData's work with one update.
    void onChunks(const QList<std::pair<QByteArray, bool>> &chunks);
    void streamEnded(int generation, QFuture<SshExecResult> done, const std::shared_ptr<SshClient> &client);
    void failConnect(const QString &message);
    void goBack();

    Options m_options;
    std::optional<ConnectionProfile> m_server;
    QString m_pathText = LogStream::kDefaultPath;
    QString m_streamedPath; // the path text of the last stream started
    QString m_filter;
    bool m_connected = false;
    bool m_connecting = false;
    bool m_paused = false;
    bool m_autoScroll = true;
    LogStreamBuffer m_buffer;
    std::shared_ptr<SshClient> m_client;
    int m_generation = 0; // the output subscription: chunks of an older one are dropped
    std::shared_ptr<int> m_alive;
    bool m_shownDark = false;
    bool m_scrollQueued = false;

    QWidget *m_topBar = nullptr;
    QLabel *m_dot = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_errorBadge = nullptr;
    QLabel *m_warnBadge = nullptr;
    QPushButton *m_pauseButton = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_aiButton = nullptr;
    QWidget *m_config = nullptr;
    QComboBox *m_serverBox = nullptr;
    QHBoxLayout *m_presetRow = nullptr;
    QList<QPushButton *> m_presetButtons;
    QLineEdit *m_pathField = nullptr;
    QLineEdit *m_filterField = nullptr;
    QPushButton *m_copyButton = nullptr;
    QLabel *m_countLabel = nullptr;
    QPushButton *m_autoScrollButton = nullptr;
    QStackedWidget *m_output = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QListView *m_list = nullptr;
    LogLineModel *m_model = nullptr;
    QLabel *m_serverLabel = nullptr;
    QPushButton *m_mainButton = nullptr;
    BusySpinner *m_spinner = nullptr;
};
