#pragma once
// The code editor's AI column: it shows and extends the AI store's active chat session (the one
// the AI chat screen shows), asks about the active file, and hands code from answers to the
// screen (insertCode with "insert" or "replace"). It keeps no chat of its own; the screen makes
// it anew at each showing and gives it the active tab's text, name and language at every
// rebuild.
//
// Environment files (".env", ".env.*") start with the file context off: their secrets are not
// sent to an outside service unless the user switches the context on.
#include <QFrame>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "domain/models/ai_message.h"
#include "domain/models/ai_provider_config.h"
#include "utils/fenced_text.h"

class AiAssistantProvider;
class AiKeyEditorModel;
class BusySpinner;
class ElidedLabel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

// One piece of a message text: plain text, or the code of a fenced block with its tag.
using AiTextPart = FencedPart;

namespace AiPanelText {
// Fenced blocks: ``` + ASCII word characters + one line feed + the shortest run + ```.
QList<AiTextPart> splitCodeBlocks(const QString &text);
// "File: `name`\n```lang\n<code>\n```", or empty when off or the code is blank.
QString buildContext(bool include, const QString &code, const std::optional<QString> &fileName, const QString &language);
bool isEnvFile(const std::optional<QString> &fileName);
// "llama-3.3-70b" for "llama-3.3-70b-versatile": the first three "-" parts.
QString shortModel(const QString &model);
// The 2-second feedbacks and the key editor's status clearing.
int feedbackMs();
void setFeedbackMsForTesting(int ms);
} // namespace AiPanelText

// A fenced block of an answer: always on a dark ground; Insert and Replace hand over the
// trimmed code, Copy takes it untrimmed.
class AiPanelCodeBlock : public QFrame {
    Q_OBJECT
public:
    AiPanelCodeBlock(const QString &code, const QString &language, const QColor &accent, bool isDark, QWidget *parent = nullptr);

    QString code() const { return m_code; }
    QPushButton *insertButton() const { return m_insert; }
    QPushButton *replaceButton() const { return m_replace; }
    QPushButton *copyButton() const { return m_copy; }
    QString tagText() const;

Q_SIGNALS:
    void insertCode(const QString &code, const QString &mode);

private:
    QString m_code;
    QLabel *m_tag = nullptr;
    QPushButton *m_insert = nullptr;
    QPushButton *m_replace = nullptr;
    QPushButton *m_copy = nullptr;
};

// One chat message: the answer placeholder, or the speaker's label over the bubble (text and
// code blocks) and, under answers, the "Salin" link.
class AiPanelMessageBubble : public QWidget {
    Q_OBJECT
public:
    AiPanelMessageBubble(const AiMessage &message, const QColor &accent, bool isDark, QWidget *parent = nullptr);

    const AiMessage &message() const { return m_message; }
    QList<AiPanelCodeBlock *> codeBlocks() const;
    QPushButton *copyLink() const { return m_copyLink; }

Q_SIGNALS:
    void insertCode(const QString &code, const QString &mode);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *renderContent(const QString &text, QWidget *parent);
    void fitWidth();

    AiMessage m_message;
    QColor m_accent;
    bool m_isDark;
    QWidget *m_bubble = nullptr;
    QPushButton *m_copyLink = nullptr;
};

// The API key and model of the store's active kind, and the connection test (which saves
// first). Switching the kind refills the field and empties the status.
class AiPanelKeyEditor : public QWidget {
    Q_OBJECT
public:
    explicit AiPanelKeyEditor(AiAssistantProvider &store, QWidget *parent = nullptr);

    QLineEdit *keyField() const { return m_field; }
    QToolButton *eyeButton() const { return m_eye; }
    QComboBox *modelDropdown() const { return m_models; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *testButton() const { return m_test; }
    QString statusText() const { return m_status; }
    bool isObscured() const;
    void save();
    void test();

Q_SIGNALS:
    void statusChanged();

private:
    void refresh();
    void setStatus(const QString &status);

    AiAssistantProvider &m_store;
    AiKeyEditorModel *m_model;
    QLineEdit *m_field = nullptr;
    QToolButton *m_eye = nullptr;
    QLabel *m_keyIcon = nullptr;
    QComboBox *m_models = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_test = nullptr;
    BusySpinner *m_spinner = nullptr;
    QLabel *m_statusLabel = nullptr;
    QString m_status;
};

class CodeEditorAiPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 42;
    static constexpr int kSettingsMs = 200;
    static constexpr int kScrollMs = 250;

    // The quick actions' texts: the emoji, a blank and the label.
    static QStringList quickActions();

    // `store` defaults to the application's AiAssistantProvider.
    explicit CodeEditorAiPanel(QWidget *parent = nullptr, AiAssistantProvider *store = nullptr);

    // The active tab's text (or the scratch text), its file name and language.
    void setParams(const QString &code, const std::optional<QString> &fileName, const QString &language);

    bool showSettings() const { return m_showSettings; }
    void setShowSettings(bool on);
    bool includeContext() const { return m_includeContext; }
    void toggleContext();
    QString buildContext() const;
    // Asks the store: `overrideText` untrimmed, else the field's text trimmed; a blank question
    // does nothing.
    QFuture<void> send(const std::optional<QString> &overrideText = std::nullopt);
    void confirmClear();

    // The parts, for tests.
    QPlainTextEdit *input() const { return m_input; }
    ElidedLabel *modelLine() const { return m_modelLine; }
    QLabel *badge() const { return m_badge; }
    QWidget *emptyState() const { return m_empty; }
    QWidget *quickActionsBox() const { return m_quick; }
    QList<QPushButton *> quickActionChips() const { return m_quickChips; }
    QWidget *contextRow() const { return m_contextRow; }
    QLabel *contextLabel() const { return m_contextText; }
    QScrollArea *messageList() const { return m_list; }
    // Bubbles are made for this many of the newest messages, and as many more each time the list
    // reaches its top.
    static constexpr int kBubblePage = 30;
    QList<AiPanelMessageBubble *> bubbles() const;
    QPushButton *sendButton() const { return m_sendButton; }
    BusySpinner *sendSpinner() const { return m_sendSpinner; }
    QList<QPushButton *> tiles() const { return m_tiles; }
    AiPanelKeyEditor *keyEditor() const { return m_keyEditor; }
    QWidget *settingsSection() const { return m_settings; }

Q_SIGNALS:
    void closeRequested();
    void insertCode(const QString &code, const QString &mode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildSettingsPanel();
    QWidget *buildEmptyState();
    QWidget *buildQuickActions();
    QWidget *buildContextToggle();
    QWidget *buildInputBar();
    void refresh();
    void refreshMessages();
    void showOlder();
    void refreshColors();
    void animateSettings(bool open);
    void scrollToEnd();
    QColor accent() const;

    AiAssistantProvider &m_store;
    QString m_code;
    std::optional<QString> m_fileName;
    QString m_language;
    bool m_showSettings = false;
    bool m_includeContext = true;

    QToolButton *m_newSession = nullptr;
    QToolButton *m_clear = nullptr;
    QToolButton *m_settingsButton = nullptr;
    QToolButton *m_close = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_title = nullptr;
    ElidedLabel *m_modelLine = nullptr;
    QWidget *m_settings = nullptr;
    QVBoxLayout *m_settingsLayout = nullptr;
    QList<QPushButton *> m_tiles;
    QPointer<AiPanelKeyEditor> m_keyEditor;
    QVariantAnimation *m_settingsAnimation = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyBadge = nullptr;
    QLabel *m_emptyHint = nullptr;
    QPushButton *m_setKey = nullptr;
    QLabel *m_fileChip = nullptr;
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    // The session's messages from m_hidden on have bubbles; older ones get theirs as the list
    // is scrolled to its top.
    qsizetype m_hidden = 0;
    QList<AiMessage> m_shownMessages;
    QString m_shownSession;
    QColor m_shownAccent;
    bool m_shownDark = false;
    bool m_restyling = false;
    QWidget *m_quick = nullptr;
    QList<QPushButton *> m_quickChips;
    QWidget *m_contextRow = nullptr;
    QLabel *m_contextIcon = nullptr;
    QLabel *m_contextText = nullptr;
    QLabel *m_contextSwitch = nullptr;
    QPlainTextEdit *m_input = nullptr;
    QPushButton *m_sendButton = nullptr;
    BusySpinner *m_sendSpinner = nullptr;
};
