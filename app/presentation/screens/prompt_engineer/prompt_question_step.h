#pragma once
// The wizard's second step: the readiness panel, every round's question cards (headed by
// their number once there is more than one round) and the generate, ask-more and back buttons.
#include <QList>

#include "presentation/screens/prompt_engineer/prompt_ui.h"

class PromptWizardHost;
class PromptQuestionCard;
class QPushButton;

class PromptQuestionStep : public PromptStepView {
public:
    PromptQuestionStep(PromptWizardHost &screen, QWidget *parent = nullptr);

    const QList<PromptQuestionCard *> &cards() const { return m_cards; }
    void setBusy(bool busy) override;
    // Every card's chips and answered look from the answers.
    void refresh() override;

private:
    QWidget *buildReadiness();

    PromptWizardHost &m_screen;
    QList<PromptQuestionCard *> m_cards;
    QList<QPushButton *> m_buttons;
};
