#pragma once
// The wizard's first step: the subtitle, the goal field, the four groups of choice chips and
// the analyse and skip buttons.
#include <QList>
#include <functional>

#include "presentation/screens/prompt_engineer/prompt_ui.h"

class PromptChip;
class PromptWizardHost;
class QPushButton;
class QVBoxLayout;

class PromptBriefStep : public PromptStepView {
public:
    PromptBriefStep(PromptWizardHost &screen, QWidget *parent = nullptr);

    void setBusy(bool busy) override;
    // Selects the chip of each group's current choice.
    void refresh() override;

private:
    template <typename E>
    void addGroup(QVBoxLayout *column, const char *labelKey, const char *objectName, const QList<E> &values,
                  const std::function<QString(E)> &label, const std::function<E()> &current,
                  const std::function<void(E)> &choose);

    PromptWizardHost &m_screen;
    QList<std::function<void()>> m_refreshers;
    QPushButton *m_analyze = nullptr;
    QPushButton *m_skip = nullptr;
};
