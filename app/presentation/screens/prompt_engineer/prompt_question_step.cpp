#include "presentation/screens/prompt_engineer/prompt_question_step.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/prompt_engineer/prompt_wizard_host.h"
#include "presentation/screens/prompt_engineer/prompt_question_card.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"

PromptQuestionStep::PromptQuestionStep(PromptWizardHost &screen, QWidget *parent)
    : PromptStepView(parent), m_screen(screen) {
    setObjectName(QStringLiteral("peQuestionStep"));
    const auto &c = AppTheme::colors();
    const PromptWizard &w = screen.wizard();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(buildReadiness());

    const bool headed = w.rounds.size() > 1;
    for (qsizetype r = 0; r < w.rounds.size(); ++r) {
        if (headed) {
            auto *heading = Kit::label(tr_("pe_round") + QLatin1Char(' ') + QString::number(r + 1), c.onSurface,
                                       Kit::labelFont(15, QFont::Bold), this);
            heading->setObjectName(QStringLiteral("peRoundHeading"));
            col->addSpacing(4);
            col->addWidget(heading);
        }
        for (const PromptQuestion &q : w.rounds[r].questions) {
            auto *card = new PromptQuestionCard(q, screen._customCtrl(q.id), this);
            connect(card, &PromptQuestionCard::optionTapped, this,
                    [this, q](const QString &label) { m_screen._toggleOption(q, label); });
            connect(card, &PromptQuestionCard::customEdited, this,
                    [this, q](const QString &text) { m_screen.customEdited(q, text); });
            col->addWidget(card);
            m_cards << card;
        }
    }

    auto *row = new QWidget(this);
    auto *flow = new FlowLayout(row, 10);
    flow->setContentsMargins(0, 6, 0, 0);
    auto *generate = Kit::filledButton(PromptUi::accent(), QStringLiteral("auto_awesome"), tr_("pe_generate"), row);
    generate->setObjectName(QStringLiteral("peGenerate"));
    connect(generate, &QPushButton::clicked, this, [this] { m_screen._generate(); });
    flow->addWidget(generate);
    m_buttons << generate;
    if (w.rounds.size() < PromptWizardHost::kMaxDeepenRounds) {
        auto *deepen = Kit::outlinedButton(PromptUi::accent(), QStringLiteral("add"), tr_("pe_deepen"), row);
        deepen->setObjectName(QStringLiteral("peDeepen"));
        connect(deepen, &QPushButton::clicked, this, [this] { m_screen._askRound(); });
        flow->addWidget(deepen);
        m_buttons << deepen;
    }
    auto *back = Kit::textButton(tr_("pe_back_brief"), row);
    back->setObjectName(QStringLiteral("peBackBrief"));
    connect(back, &QPushButton::clicked, this, [this] { m_screen.backToBrief(); });
    flow->addWidget(back);
    m_buttons << back;
    col->addWidget(row);
    refresh();
}

QWidget *PromptQuestionStep::buildReadiness() {
    const auto &c = AppTheme::colors();
    const PromptWizard &w = m_screen.wizard();
    const QColor tone = PromptUi::readinessColor(w.readiness);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("peReadiness"));
    panel->setProperty("tone", tone);
    panel->setStyleSheet(QStringLiteral("QFrame#peReadiness { background: %1; border: 1px solid %2; border-radius: 14px; }")
                             .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::label(tr_("pe_readiness"), c.onSurface, Kit::labelFont(14, QFont::DemiBold), panel), 1);
    auto *percent = Kit::label(QString::number(w.readiness) + QLatin1Char('%'), tone, Kit::labelFont(16, QFont::Bold), panel);
    percent->setObjectName(QStringLiteral("peReadinessValue"));
    head->addWidget(percent);
    col->addLayout(head);
    auto *bar = new QProgressBar(panel);
    bar->setObjectName(QStringLiteral("peReadinessBar"));
    bar->setRange(0, 100);
    bar->setValue(w.readiness);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                           .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.08)), AppTheme::css(tone)));
    col->addWidget(bar);
    if (!w.roundNote.isEmpty()) {
        auto *note = Kit::paragraph(w.roundNote, c.onSurfaceVariant, 13, QFont::Normal, panel);
        note->setObjectName(QStringLiteral("peRoundNote"));
        col->addWidget(note);
    }
    return panel;
}

void PromptQuestionStep::setBusy(bool busy) {
    for (QPushButton *b : m_buttons) b->setEnabled(!busy);
}

void PromptQuestionStep::refresh() {
    for (PromptQuestionCard *card : m_cards) card->refresh(m_screen.wizard().answerFor(card->question().id));
}
