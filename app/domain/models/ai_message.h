#pragma once
// One chat message sent to or received from an AI chat model.
#include <QDateTime>
#include <QString>

enum class AiRole { user, assistant, system };

struct AiMessage {
    AiRole role = AiRole::user;
    QString content;
    QDateTime timestamp = QDateTime::currentDateTime();
    bool isLoading = false;

    static AiMessage user(const QString &text) { return {AiRole::user, text}; }
    static AiMessage assistant(const QString &text) { return {AiRole::assistant, text}; }
    static AiMessage system(const QString &text) { return {AiRole::system, text}; }
};
