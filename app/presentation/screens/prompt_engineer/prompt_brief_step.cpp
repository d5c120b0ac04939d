#include "presentation/screens/prompt_engineer/prompt_brief_step.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/prompt_engineer/prompt_chip.h"
#include "presentation/screens/prompt_engineer/prompt_wizard_host.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"

PromptBriefStep::PromptBriefStep(PromptWizardHost &screen, QWidget *parent) : PromptStepView(parent), m_screen(screen) {
    setObjectName(QStringLiteral("peBriefStep"));
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto *subtitle = Kit::paragraph(tr_("pe_subtitle"), c.onSurfaceVariant, 14, QFont::Normal, this);
    subtitle->setObjectName(QStringLiteral("peSubtitle"));
    col->addWidget(subtitle);
    col->addSpacing(10);

    col->addWidget(PromptUi::_label(tr_("pe_goal_label"), this));
    QPlainTextEdit *goal = screen.goalField();
    goal->setParent(this);
    goal->setPlaceholderText(tr_("pe_goal_hint"));
    goal->show();
    col->addWidget(goal);
    col->addSpacing(10);

    addGroup<PromptCategory>(
        col, "pe_category", "peCategoryChip", PromptCategories::all(), &PromptCategories::label,
        [this] { return m_screen.wizard().category; }, [this](PromptCategory v) { m_screen.setCategory(v); });
    addGroup<PromptTargetAi>(
        col, "pe_target_ai", "peTargetChip", PromptTargets::all(), &PromptTargets::label,
        [this] { return m_screen.wizard().targetAi; }, [this](PromptTargetAi v) { m_screen.setTargetAi(v); });

    auto *pair = new QHBoxLayout;
    pair->setSpacing(16);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    left->setSpacing(8);
    right->setSpacing(8);
    addGroup<PromptLanguage>(
        left, "pe_language", "peLanguageChip", PromptLanguages::all(), &PromptLanguages::label,
        [this] { return m_screen.wizard().language; }, [this](PromptLanguage v) { m_screen.setLanguage(v); });
    addGroup<PromptDetail>(
        right, "pe_detail", "peDetailChip", PromptDetails::all(), &PromptDetails::label,
        [this] { return m_screen.wizard().detail; }, [this](PromptDetail v) { m_screen.setDetail(v); });
    left->addStretch(1);
    right->addStretch(1);
    pair->addLayout(left, 1);
    pair->addLayout(right, 1);
    col->addLayout(pair);
    col->addSpacing(12);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // The kit's button escapes the "&" itself.
    m_analyze = Kit::filledButton(PromptUi::accent(), QStringLiteral("psychology"), tr_("pe_analyze"), this);
    m_analyze->setObjectName(QStringLiteral("peAnalyze"));
    connect(m_analyze, &QPushButton::clicked, this, [this] { m_screen._askRound(); });
    m_skip = Kit::textButton(tr_("pe_skip_questions"), this);
    m_skip->setObjectName(QStringLiteral("peSkip"));
    connect(m_skip, &QPushButton::clicked, this, [this] { m_screen._generate(); });
    buttons->addWidget(m_analyze);
    buttons->addWidget(m_skip);
    buttons->addStretch(1);
    col->addLayout(buttons);
    refresh();
}

template <typename E>
void PromptBriefStep::addGroup(QVBoxLayout *column, const char *labelKey, const char *objectName, const QList<E> &values,
                               const std::function<QString(E)> &label, const std::function<E()> &current,
                               const std::function<void(E)> &choose) {
    column->addWidget(PromptUi::_label(tr_(labelKey), this));
    auto *box = new QWidget(this);
    auto *flow = new FlowLayout(box, 8);
    flow->setContentsMargins(0, 0, 0, 6);
    for (const E v : values) {
        auto *chip = new PromptChip(label(v), {}, box);
        chip->setObjectName(QString::fromLatin1(objectName));
        connect(chip, &PromptChip::clicked, this, [this, choose, v] {
            choose(v);
            refresh();
        });
        m_refreshers << [chip, current, v] { chip->setSelected(current() == v); };
        flow->addWidget(chip);
    }
    column->addWidget(box);
}

void PromptBriefStep::setBusy(bool busy) {
    m_analyze->setEnabled(!busy);
    m_skip->setEnabled(!busy);
}

void PromptBriefStep::refresh() {
    for (const auto &r : m_refreshers) r();
}
