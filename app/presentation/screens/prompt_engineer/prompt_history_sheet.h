#pragma once
// The saved prompts as a sheet from the bottom (70 % of the window): the title (or the goal)
// and two lines of the prompt per row, newest first, with copy and delete. A tap on a row
// opens the prompt on the result step and closes the sheet; delete asks nothing and the rows
// follow the history as it changes.
#include "presentation/widgets/overlay_panel.h"

class PromptWizardHost;
class QVBoxLayout;

class PromptHistorySheet : public OverlayPanel {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 0.7;

    PromptHistorySheet(PromptWizardHost &screen, QWidget *host);

    // The rows shown now (object name "peHistoryRow", property "promptId").
    QList<QWidget *> rows() const;

private:
    void fill();

    PromptWizardHost &m_screen;
    QVBoxLayout *m_list = nullptr;
};
