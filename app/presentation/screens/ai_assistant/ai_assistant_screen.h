#pragma once
// The AI assistant's chat: the active session of AiAssistantProvider as a column of message
// bubbles, the input that sends through the store, and the saved sessions (switch, new,
// rename, clear, delete, export). The header opens the sessions list or the provider settings,
// never both: while the sessions list is open the settings stay closed.
//
// Everything about sessions and messages lives in the store; the screen keeps the input, the
// scroll position and the two panel flags, and redraws on every store change. The home shell
// opens it bare; the log viewer pushes it with a context text (sent with every message) and
// an initial prompt (placed in the input, not sent).
//
// Keys: Enter is a line break, Ctrl+Enter (Cmd+Enter on macOS) sends; nothing is sent while
// an answer is awaited. A failed answer comes back as the store's "❌ " message.
#include <QColor>
#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>

class AiAssistantProvider;
class AiSessionsPanel;
class AiSettingsPanel;
class BusySpinner;
class ChatInput;
class ChatMessageList;
class ElidedLabel;
class ExpandingPanel;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

class AiAssistantScreen : public QWidget {
    Q_OBJECT
public:
    explicit AiAssistantScreen(const QString &contextText = {}, const QString &initialPrompt = {}, QWidget *parent = nullptr);
    ~AiAssistantScreen() override;

    // Quick prompts: the chip text and what a tap puts in the input.
    struct QuickPrompt {
        QString chip, text;
    };
    static QList<QuickPrompt> quickPrompts();
    // "llama-3.3-70b-versatile" -> "llama-3.3-70b": the first three "-" pieces.
    static QString shortModelId(const QString &modelId);

    const QString &contextText() const { return m_context; }
    ChatInput *input() const { return m_input; }
    ChatMessageList *messageList() const { return m_list; }
    AiSettingsPanel *settingsPanel() const { return m_settings; }
    AiSessionsPanel *sessionsPanel() const { return m_sessions; }
    bool isSettingsOpen() const { return m_settingsOpen; }
    bool isSessionsOpen() const { return m_sessionsOpen; }
    // Whether each panel is shown (or opening).
    bool isSettingsShown() const;
    bool isSessionsShown() const;

    // The header's and the body's actions, as their taps do them.
    void toggleSessions();
    void toggleSettings();
    void newSession();
    void showApiKeySettings(); // "Set API Key"
    void applyQuickPrompt(int index);
    // Finishes when the exchange is over (at once for a blank input or while one is awaited).
    QFuture<void> send();
    // Finishes when the export and its dialog or message are shown.
    QFuture<void> exportSessions();
    void confirmClear();
    void renameSession();

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    AiAssistantProvider &store() const;
    QColor accent() const;
    void buildHeader(QVBoxLayout *column);
    void buildInputBar(QVBoxLayout *column);
    void buildQuickPrompts();
    void refresh();
    void refreshEmptyState();
    void applyPanels();
    void showExportDone(const QString &path);
    void restyle();

    QString m_context;
    bool m_settingsOpen = false;
    bool m_sessionsOpen = false;
    bool m_queued = false;
    QString m_emptyKey; // what the empty state shows now, to build it only when it changes

    QWidget *m_header = nullptr;
    QToolButton *m_back = nullptr;
    QPushButton *m_sessionsChip = nullptr;
    QWidget *m_titleBlock = nullptr;
    ElidedLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QToolButton *m_new = nullptr;
    QToolButton *m_clear = nullptr;
    QToolButton *m_export = nullptr;
    QToolButton *m_settingsButton = nullptr;

    ExpandingPanel *m_sessionsBox = nullptr;
    ExpandingPanel *m_settingsBox = nullptr;
    AiSessionsPanel *m_sessions = nullptr;
    AiSettingsPanel *m_settings = nullptr;

    QStackedWidget *m_body = nullptr;
    ChatMessageList *m_list = nullptr;
    QScrollArea *m_emptyScroll = nullptr;

    QScrollArea *m_promptRow = nullptr;
    QHBoxLayout *m_promptLayout = nullptr;

    QWidget *m_inputBar = nullptr;
    QLabel *m_contextIcon = nullptr;
    ChatInput *m_input = nullptr;
    QPushButton *m_sendButton = nullptr;
    BusySpinner *m_sendSpinner = nullptr;
};
