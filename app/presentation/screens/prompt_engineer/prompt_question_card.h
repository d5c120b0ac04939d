#pragma once
// One question of a round: its header (answered or open icon, the question, the "multi"
// badge), the reason in italics, the option chips and the custom-answer field. The card only
// shows and reports; the screen files the answer and calls refresh().
#include <QFrame>
#include <QList>

#include "domain/models/prompt_brief.h"

class PromptChip;
class PromptTextController;
class QLabel;
class QLineEdit;

class PromptQuestionCard : public QFrame {
    Q_OBJECT
public:
    // `custom` is the shared text of the question id's custom answer.
    PromptQuestionCard(const PromptQuestion &question, PromptTextController *custom, QWidget *parent = nullptr);

    const PromptQuestion &question() const { return m_question; }
    const QList<PromptChip *> &chips() const { return m_chips; }
    QLineEdit *customField() const { return m_field; }
    bool looksAnswered() const { return m_answered; }

    // Chips selected as the answer says; the answered look when it is not empty.
    void refresh(const PromptAnswer *answer);

Q_SIGNALS:
    void optionTapped(const QString &label);
    void customEdited(const QString &text);

private:
    PromptQuestion m_question;
    QList<PromptChip *> m_chips;
    QLabel *m_icon = nullptr;
    QLineEdit *m_field = nullptr;
    bool m_answered = false;
};
