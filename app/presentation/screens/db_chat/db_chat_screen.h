#pragma once
// The database chat: questions in natural language about one database, each answered by the
// pipeline (query written by the AI, checked read-only, run on the chat's own read-only
// connection, summarised). The explorer opens it in a floating window with its session, which
// stays the explorer's; the screen draws only its body.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "domain/models/connection_profile.h"
#include "domain/services/db_chat/db_chat_connection.h"

class AiAssistantProvider;
class BaseSession;
class DbChatPipeline;
class DbChatTurnView;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;

class DbChatScreen : public QWidget {
    Q_OBJECT
public:
    // profile: the session's own, from which the chat opens its read-only connection.
    DbChatScreen(std::shared_ptr<BaseSession> session, QString database, QString engine, bool embedded,
                 ConnectionProfile profile, QWidget *parent = nullptr, DbChatConnection::SessionMaker maker = {});
    ~DbChatScreen() override;

    static inline const QColor kAccent = QColor(0xFF7C4DFF);
    static const QStringList &exampleQuestions();

    DbChatPipeline *pipeline() const { return m_pipeline; }
    QPlainTextEdit *input() const { return m_input; }
    QList<DbChatTurnView *> turnViews() const { return m_views; }

private:
    void rebuild();
    void syncTurns();
    void syncInput();
    void scrollToBottom();
    void sendInput();

    AiAssistantProvider &m_ai;
    DbChatConnection *m_connection;
    DbChatPipeline *m_pipeline;
    QWidget *m_banner;
    QStackedWidget *m_body;
    QWidget *m_empty;
    QList<QPushButton *> m_examples;
    QScrollArea *m_list;
    QVBoxLayout *m_turnsLayout;
    QList<DbChatTurnView *> m_views;
    QPlainTextEdit *m_input;
    QStackedWidget *m_sendStack;
    QPushButton *m_send;
    QVariantAnimation *m_scrollAnimation = nullptr;
};
