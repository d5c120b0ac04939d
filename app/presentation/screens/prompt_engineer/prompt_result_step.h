#pragma once
// The wizard's third step: the generated prompt's title, its prompt and system prompt boxes,
// copy, test run, save and start over, the breakdown, the tips, the refinement and the test
// output. Without a generated prompt it shows nothing.
#include "presentation/screens/prompt_engineer/prompt_ui.h"

class BusySpinner;
class PromptWizardHost;
class QLabel;
class QPushButton;
class QVBoxLayout;

class PromptResultStep : public PromptStepView {
public:
    PromptResultStep(PromptWizardHost &screen, QWidget *parent = nullptr);

    void setBusy(bool busy) override;
    // The test-run button and the test output.
    void refresh() override;

private:
    // A titled box with the text's length and a copy button.
    QWidget *buildPromptBox(const QString &label, const QString &text);
    QWidget *buildTryRunButton();

    PromptWizardHost &m_screen;
    QPushButton *m_send = nullptr;
    QPushButton *m_tryRun = nullptr;
    BusySpinner *m_spinner = nullptr;
    QLabel *m_tryIcon = nullptr;
    QLabel *m_tryText = nullptr;
    QWidget *m_outputSection = nullptr;
    QLabel *m_output = nullptr;
};
