#pragma once
// AI help of the terminals (the SSH terminal and the local terminal): the dialog that turns a
// request into one shell command, and the sheet that waits for an answer and shows it. Neither
// talks to the AI layer: the caller passes a generator or a pending answer, and sends a command
// to its shell only when the dialog returns one (the user pressed Run).
#include <QFuture>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "presentation/widgets/card_dialog.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

using AiCommandGenerator = std::function<QFuture<QString>(const QString &request)>;

// The command in an answer: trimmed; one opening fence (three backticks, an optional tag of
// ASCII letters, an optional line feed) removed at the very start and three backticks at the
// very end, trimmed again; then the first line that is not blank, else the whole text; trimmed.
QString aiCommandFromAnswer(const QString &answer);

// The command to run (trimmed, never empty) when the user presses Run; none when the dialog
// is cancelled or dismissed.
QFuture<std::optional<QString>> showAiCommandDialog(QWidget *host, AiCommandGenerator generator);

// The answer as a bottom sheet (60 % of the window's height) with a Copy button; finishes when
// the sheet closes. Closing it does not cancel the request.
QFuture<void> showAiResultSheet(QWidget *host, QFuture<QString> answer, const QString &title);

// The dialog behind showAiCommandDialog. It starts in the request state; the first answer
// moves it to the result state for good. One generation at a time.
class AiCommandDialog : public CardDialog {
    Q_OBJECT
public:
    AiCommandDialog(QWidget *host, AiCommandGenerator generator);
    ~AiCommandDialog() override; // a dialog deleted with its window answers none
    QFuture<std::optional<QString>> result() const;

    // What Generate and Enter in the request field do.
    void generate();
    // What Run does: closes with the command field's text trimmed, nothing when it is empty.
    void run();
    void copy();

    bool isBusy() const { return m_busy; }
    bool hasResult() const { return m_hasResult; }
    QString errorText() const { return m_error; }
    QLineEdit *requestField() const { return m_request; }
    QPlainTextEdit *commandField() const { return m_command; }

private:
    void refresh();
    void answer(std::optional<QString> command);

    AiCommandGenerator m_generator;
    std::shared_ptr<QPromise<std::optional<QString>>> m_promise;
    bool m_answered = false;
    bool m_busy = false;
    bool m_hasResult = false;
    QString m_error;
    QLineEdit *m_request;
    QPlainTextEdit *m_command;
    QWidget *m_busyRow;
    QLabel *m_errorLabel;
    QPushButton *m_generate;
    QPushButton *m_copy;
    QPushButton *m_run;
};
