#include "presentation/screens/prompt_engineer/prompt_result_step.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/prompt_engineer/prompt_wizard_host.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"

namespace {
constexpr int kBreakdownColumn = 110;

QLabel *selectableText(const QString &text, const QColor &color, const QFont &font, QWidget *parent) {
    auto *l = Kit::label(text, color, font, parent);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return l;
}
} // namespace

PromptResultStep::PromptResultStep(PromptWizardHost &screen, QWidget *parent) : PromptStepView(parent), m_screen(screen) {
    setObjectName(QStringLiteral("peResultStep"));
    const auto &c = AppTheme::colors();
    const QColor accent = PromptUi::accent();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    const auto &generated = screen.wizard().generated;
    if (!generated) return;

    if (!generated->title.isEmpty()) {
        auto *title = Kit::paragraph(generated->title, c.onSurface, 20, QFont::Bold, this);
        title->setObjectName(QStringLiteral("peResultTitle"));
        col->addWidget(title);
    }
    col->addWidget(buildPromptBox(tr_("pe_result_title"), generated->prompt));
    if (!generated->systemPrompt.isEmpty()) col->addWidget(buildPromptBox(tr_("pe_system_prompt"), generated->systemPrompt));

    auto *actions = new QWidget(this);
    auto *flow = new FlowLayout(actions, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    auto *copy = Kit::filledButton(accent, QStringLiteral("content_copy"), tr_("pe_copy"), actions);
    copy->setObjectName(QStringLiteral("peCopy"));
    connect(copy, &QPushButton::clicked, this, [this, text = generated->prompt] { m_screen._copy(text, tr_("pe_copied")); });
    flow->addWidget(copy);
    flow->addWidget(buildTryRunButton());
    auto *save = Kit::outlinedButton(accent, QStringLiteral("bookmark_border"), tr_("pe_save"), actions);
    save->setObjectName(QStringLiteral("peSave"));
    connect(save, &QPushButton::clicked, this, [this] { m_screen._save(); });
    flow->addWidget(save);
    auto *restart = Kit::textButton(tr_("pe_restart"), actions);
    restart->setObjectName(QStringLiteral("peRestart"));
    Kit::setButtonIcon(restart, QStringLiteral("restart_alt"), c.primary);
    connect(restart, &QPushButton::clicked, this, [this] { m_screen._restart(); });
    flow->addWidget(restart);
    col->addWidget(actions);

    if (!generated->breakdown.isEmpty()) {
        col->addSpacing(4);
        col->addWidget(PromptUi::_label(tr_("pe_breakdown"), this));
        for (const auto &[part, explanation] : generated->breakdown) {
            auto *row = new QHBoxLayout;
            row->setSpacing(10);
            auto *name = Kit::paragraph(QString(part).replace(QLatin1Char('_'), QLatin1Char(' ')), accent, 13, QFont::Bold, this);
            name->setObjectName(QStringLiteral("peBreakdownName"));
            name->setFixedWidth(kBreakdownColumn);
            row->addWidget(name, 0, Qt::AlignTop);
            auto *text = Kit::paragraph(explanation, c.onSurface, 13, QFont::Normal, this);
            text->setObjectName(QStringLiteral("peBreakdownText"));
            row->addWidget(text, 1);
            col->addLayout(row);
        }
    }

    if (!generated->tips.isEmpty()) {
        col->addSpacing(4);
        col->addWidget(PromptUi::_label(tr_("pe_tips"), this));
        for (const QString &tip : generated->tips) {
            auto *line = Kit::paragraph(QStringLiteral("• ") + tip, c.onSurface, 13, QFont::Normal, this);
            line->setObjectName(QStringLiteral("peTip"));
            col->addWidget(line);
        }
    }

    col->addSpacing(4);
    col->addWidget(PromptUi::_label(tr_("pe_refine"), this));
    auto *refineRow = new QHBoxLayout;
    refineRow->setSpacing(8);
    QLineEdit *refine = screen.refineField();
    refine->setParent(this);
    refine->setPlaceholderText(tr_("pe_refine_hint"));
    refine->show();
    refineRow->addWidget(refine, 1);
    m_send = Kit::filledButton(accent, QStringLiteral("send"), QString(), this);
    m_send->setObjectName(QStringLiteral("peRefineSend"));
    m_send->setMinimumHeight(40);
    connect(m_send, &QPushButton::clicked, this, [this] {
        if (!m_screen.isBusy()) m_screen._generate(true);
    });
    refineRow->addWidget(m_send);
    col->addLayout(refineRow);

    m_outputSection = new QWidget(this);
    auto *out = new QVBoxLayout(m_outputSection);
    out->setContentsMargins(0, 4, 0, 0);
    out->setSpacing(8);
    out->addWidget(PromptUi::_label(tr_("pe_run_result"), m_outputSection));
    auto *box = new QFrame(m_outputSection);
    box->setObjectName(QStringLiteral("peTestOutputBox"));
    box->setStyleSheet(QStringLiteral("QFrame#peTestOutputBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(14, 12, 14, 12);
    m_output = selectableText(QString(), c.onSurface, Kit::bodyFont(13), box);
    m_output->setObjectName(QStringLiteral("peTestOutput"));
    boxLayout->addWidget(m_output);
    out->addWidget(box);
    col->addWidget(m_outputSection);
    refresh();
}

QWidget *PromptResultStep::buildPromptBox(const QString &label, const QString &text) {
    const auto &c = AppTheme::colors();
    const QColor accent = PromptUi::accent();
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("pePromptBox"));
    box->setStyleSheet(QStringLiteral("QFrame#pePromptBox { background: %1; border: 1px solid %2; border-radius: 12px; }"
                                      "QFrame#pePromptHeader { background: %3; border: none; border-bottom: 1px solid %2;"
                                      " border-top-left-radius: 12px; border-top-right-radius: 12px; }")
                           .arg(AppTheme::css(c.surfaceContainerLowest), AppTheme::css(AppTheme::withOpacity(accent, 0.3)),
                                AppTheme::css(AppTheme::withOpacity(accent, 0.07))));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);
    auto *header = new QFrame(box);
    header->setObjectName(QStringLiteral("pePromptHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 6, 6, 6);
    row->addWidget(Kit::label(label, accent, Kit::labelFont(13, QFont::Bold), header));
    row->addStretch(1);
    auto *length = Kit::label(trCount_(text.size(), "pe_chars"), c.onSurfaceVariant,
                              Kit::bodyFont(12), header);
    length->setObjectName(QStringLiteral("pePromptLength"));
    row->addWidget(length);
    auto *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, tr_("pe_copy"), 16, header);
    copy->setObjectName(QStringLiteral("pePromptBoxCopy"));
    connect(copy, &QPushButton::clicked, this, [this, text] { m_screen._copy(text, tr_("pe_copied")); });
    row->addWidget(copy);
    col->addWidget(header);
    auto *body = selectableText(text, c.onSurface, QFont(AppTheme::robotoMonoFamily(), 10), box);
    body->setObjectName(QStringLiteral("pePromptText"));
    body->setFont(Kit::font(QFont(AppTheme::robotoMonoFamily()), 13));
    body->setContentsMargins(14, 12, 14, 12);
    col->addWidget(body);
    return box;
}

QWidget *PromptResultStep::buildTryRunButton() {
    const QColor accent = PromptUi::accent();
    m_tryRun = Kit::outlinedButton(accent, QString(), QString(), this);
    m_tryRun->setObjectName(QStringLiteral("peTryRun"));
    auto *row = new QHBoxLayout(m_tryRun);
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(8);
    m_tryIcon = Kit::iconLabel(QStringLiteral("play_arrow"), accent, 16, m_tryRun);
    m_spinner = new BusySpinner(14, accent, m_tryRun);
    m_tryText = Kit::label(QString(), accent, Kit::labelFont(13, QFont::DemiBold), m_tryRun);
    m_tryText->setObjectName(QStringLiteral("peTryRunText"));
    m_tryText->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_tryIcon);
    row->addWidget(m_spinner);
    row->addWidget(m_tryText);
    connect(m_tryRun, &QPushButton::clicked, this, [this] { m_screen._tryRun(); });
    return m_tryRun;
}

void PromptResultStep::setBusy(bool busy) {
    if (m_send) m_send->setEnabled(!busy);
}

void PromptResultStep::refresh() {
    if (!m_tryRun) return;
    const bool running = m_screen.isTestRunning();
    m_tryRun->setEnabled(!running);
    m_tryIcon->setVisible(!running);
    m_spinner->setVisible(running);
    m_tryText->setText(running ? tr_("pe_running") : tr_("pe_try_run"));
    const int width = m_tryText->sizeHint().width() + 16 + 8 + 30;
    m_tryRun->setMinimumSize(width, 36);
    const QString &output = m_screen.wizard().testOutput;
    m_outputSection->setVisible(!output.isEmpty());
    m_output->setText(output);
}
