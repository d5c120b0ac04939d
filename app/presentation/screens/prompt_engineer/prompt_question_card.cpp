#include "presentation/screens/prompt_engineer/prompt_question_card.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/prompt_engineer/prompt_chip.h"
#include "presentation/screens/prompt_engineer/prompt_ui.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"

namespace {
constexpr int kCardIcon = 20;
constexpr int kCardGap = 10;
} // namespace

PromptQuestionCard::PromptQuestionCard(const PromptQuestion &question, PromptTextController *custom, QWidget *parent)
    : QFrame(parent), m_question(question) {
    const auto &c = AppTheme::colors();
    const QColor accent = PromptUi::accent();
    setObjectName(QStringLiteral("peQuestionCard"));
    setProperty("questionId", question.id);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setSpacing(kCardGap);
    m_icon = Kit::iconLabel(QStringLiteral("help_outline"), c.onSurfaceVariant, kCardIcon, this);
    head->addWidget(m_icon, 0, Qt::AlignTop);
    auto *text = Kit::paragraph(question.question, c.onSurface, 15, QFont::DemiBold, this);
    text->setObjectName(QStringLiteral("peQuestionText"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    head->addWidget(text, 1);
    if (question.multi) {
        auto *badge = Kit::badge(tr_("pe_multi"), accent, 11, QFont::Bold, {.tint = 0.14, .radius = 6, .padY = 2, .padX = 7}, this);
        badge->setObjectName(QStringLiteral("peMultiBadge"));
        head->addWidget(badge, 0, Qt::AlignTop);
    }
    col->addLayout(head);

    if (!question.why.isEmpty()) {
        auto *why = Kit::paragraph(question.why, c.onSurfaceVariant, 13, QFont::Normal, this);
        why->setObjectName(QStringLiteral("peQuestionWhy"));
        QFont f = why->font();
        f.setItalic(true);
        why->setFont(f);
        why->setContentsMargins(kCardIcon + kCardGap, 0, 0, 0);
        col->addWidget(why);
    }

    if (!question.options.isEmpty()) {
        auto *chipBox = new QWidget(this);
        auto *flow = new FlowLayout(chipBox, 8);
        flow->setContentsMargins(0, 2, 0, 2);
        for (const PromptOption &option : question.options) {
            auto *chip = new PromptChip(option.label, option.hint, chipBox);
            chip->setObjectName(QStringLiteral("peOptionChip"));
            connect(chip, &PromptChip::clicked, this, [this, label = option.label] { Q_EMIT optionTapped(label); });
            flow->addWidget(chip);
            m_chips << chip;
        }
        col->addWidget(chipBox);
    }

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("peCustomField"));
    m_field->setPlaceholderText(tr_("pe_other_hint"));
    m_field->setFont(Kit::bodyFont(14));
    m_field->setMinimumHeight(38);
    m_field->addAction(MaterialIcons::icon(QStringLiteral("edit"), c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                          " padding: 4px 8px; }"
                                          "QLineEdit:focus { border: 1.5px solid %4; }")
                               .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.onSurface),
                                    AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.8)), AppTheme::css(accent)));
    m_field->setText(custom->text());
    connect(custom, &PromptTextController::textChanged, m_field, [this](const QString &t) {
        if (m_field->text() != t) m_field->setText(t);
    });
    connect(m_field, &QLineEdit::textEdited, this, [this, custom](const QString &t) {
        custom->setText(t);
        Q_EMIT customEdited(t);
    });
    col->addWidget(m_field);
    m_answered = true; // so the first refresh draws the open look
    refresh(nullptr);
}

void PromptQuestionCard::refresh(const PromptAnswer *answer) {
    for (PromptChip *chip : m_chips) chip->setSelected(answer && answer->selected.contains(chip->text()));
    const bool answered = answer && !answer->isEmpty();
    if (answered == m_answered) return;
    m_answered = answered;
    const auto &c = AppTheme::colors();
    const QColor accent = PromptUi::accent();
    Kit::setIcon(m_icon, answered ? QStringLiteral("check_circle") : QStringLiteral("help_outline"),
                 answered ? accent : c.onSurfaceVariant, kCardIcon);
    setStyleSheet(QStringLiteral("QFrame#peQuestionCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                      .arg(AppTheme::css(c.surfaceContainerLow),
                           AppTheme::css(answered ? AppTheme::withOpacity(accent, 0.45) : c.outlineVariant)));
}
