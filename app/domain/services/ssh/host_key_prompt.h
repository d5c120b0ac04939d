#pragma once
// The question put to the user when an SSH server shows a host key we have not stored yet.
// SshClient asks it on the UI thread and waits on its worker thread for the answer; the key
// is stored only on acceptance.
#include <QFuture>
#include <QList>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>

struct HostKeyQuestion {
    QString host;
    int port = 22;
    QString keyType;     // e.g. "ssh-ed25519"
    QString fingerprint; // "SHA256:..."
};

class HostKeyPrompt {
public:
    virtual ~HostKeyPrompt() = default;
    // Called on the UI thread. True when the user trusts the key; false, a failure or a
    // cancelled future all mean rejection.
    virtual QFuture<bool> ask(const HostKeyQuestion &question) = 0;

    // The application-wide prompt used by connections that bring none. Without one set, a
    // GUI application asks with HostKeyDialogPrompt; elsewhere (offscreen, console) every
    // unknown key is rejected, so nothing is trusted silently and nothing waits forever.
    static std::shared_ptr<HostKeyPrompt> defaultInstance();
    static void setDefaultInstance(std::shared_ptr<HostKeyPrompt> prompt);
};

// Asks with a window-modal message box over the active window.
class HostKeyDialogPrompt : public HostKeyPrompt {
public:
    QFuture<bool> ask(const HostKeyQuestion &question) override;
    static QString questionText(const HostKeyQuestion &question);
};

// Answers from code: a fixed answer or a function; remembers every question (tests).
class ProgrammableHostKeyPrompt : public HostKeyPrompt {
public:
    explicit ProgrammableHostKeyPrompt(bool answer = false) : m_answer(answer) {}
    void setAnswer(bool answer);
    void setHandler(std::function<QFuture<bool>(const HostKeyQuestion &)> handler);
    QList<HostKeyQuestion> questions() const;

    QFuture<bool> ask(const HostKeyQuestion &question) override;

private:
    mutable QMutex m_mutex;
    bool m_answer;
    std::function<QFuture<bool>(const HostKeyQuestion &)> m_handler;
    QList<HostKeyQuestion> m_questions;
};
