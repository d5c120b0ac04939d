#include "presentation/screens/prompt_engineer/prompt_engineer_screen.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QEasingCurve>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/models/saved_prompt.h"
#include "domain/services/ai/prompt_engineer_service.h"
#include "platform/preferences.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/screens/prompt_engineer/prompt_brief_step.h"
#include "presentation/screens/prompt_engineer/prompt_history.h"
#include "presentation/screens/prompt_engineer/prompt_history_sheet.h"
#include "presentation/screens/prompt_engineer/prompt_question_card.h"
#include "presentation/screens/prompt_engineer/prompt_question_step.h"
#include "presentation/screens/prompt_engineer/prompt_result_step.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/ai_model_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

constexpr int kGoalMinLines = 4;
constexpr int kGoalMaxLines = 6;
constexpr int kCopiedMs = 2000;
constexpr int kSavedMs = 4000;

// The layer over the body while a question round or a generation runs: the surface at 72 %,
// a spinner and the busy text; it takes every press.
class PromptBusyLayer : public QWidget {
public:
    explicit PromptBusyLayer(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("peBusy"));
        setAttribute(Qt::WA_NoMousePropagation);
        auto *col = new QVBoxLayout(this);
        col->addStretch(1);
        auto *spinner = new BusySpinner(32, PromptUi::accent(), this);
        col->addWidget(spinner, 0, Qt::AlignHCenter);
        label = Kit::label(QString(), AppTheme::colors().onSurface, Kit::labelFont(14, QFont::DemiBold), this);
        label->setObjectName(QStringLiteral("peBusyText"));
        col->addSpacing(10);
        col->addWidget(label, 0, Qt::AlignHCenter);
        cancel = Kit::textButton(tr_("btn_cancel"), this);
        cancel->setObjectName(QStringLiteral("peBusyCancel"));
        col->addSpacing(4);
        col->addWidget(cancel, 0, Qt::AlignHCenter);
        col->addStretch(1);
    }
    QLabel *label = nullptr;
    QPushButton *cancel = nullptr;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), withOpacity(AppTheme::colors().surface, 0.72));
    }
    void mousePressEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}
    void mouseDoubleClickEvent(QMouseEvent *) override {}
    void wheelEvent(QWheelEvent *) override {}
};

qint64 microsNow() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

PromptEngineerScreen::PromptEngineerScreen(QWidget *parent)
    : QWidget(parent), m_ai(stores<AiAssistantProvider>()), m_history(new PromptHistory(this)),
      m_goal(new QPlainTextEdit(this)), m_refine(new QLineEdit(this)) {
    setObjectName(QStringLiteral("promptEngineerScreen"));
    m_goal->setObjectName(QStringLiteral("peGoal"));
    if (const auto draft = Preferences::instance().getString(QString::fromLatin1(kBriefDraftKey))) m_goal->setPlainText(*draft);
    m_keptGoal = m_goal->toPlainText().trimmed();
    m_goal->hide();
    m_goal->setTabChangesFocus(true);
    m_goal->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Between four and six lines tall, growing with the text.
    auto fitGoal = [this] {
        const int lines = qBound(kGoalMinLines, int(m_goal->document()->size().height()), kGoalMaxLines);
        const QMargins m = m_goal->contentsMargins();
        const int height = lines * m_goal->fontMetrics().lineSpacing() + int(2 * m_goal->document()->documentMargin()) +
                           m.top() + m.bottom() + 4;
        if (m_goal->height() != height) m_goal->setFixedHeight(height);
    };
    connect(m_goal->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, fitGoal);
    m_refine->setObjectName(QStringLiteral("peRefine"));
    m_refine->hide();
    connect(m_refine, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy) _generate(true);
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    buildUi();
    fitGoal();
    connect(&m_ai, &Store::changed, this, &PromptEngineerScreen::refreshModelButton);
}

PromptEngineerScreen::~PromptEngineerScreen() = default;

QList<PromptQuestionCard *> PromptEngineerScreen::cards() const {
    if (auto *questions = dynamic_cast<PromptQuestionStep *>(m_step)) return questions->cards();
    return {};
}

// --- frame ---

void PromptEngineerScreen::buildUi() {
    const auto &c = AppTheme::colors();
    m_dark = AppTheme::isDark();
    parkFields();
    if (m_root) {
        layout()->removeWidget(m_root);
        m_root->hide();
        m_root->deleteLater();
        m_step = nullptr;
    }
    m_root = new QWidget(this);
    layout()->addWidget(m_root);
    auto *col = new QVBoxLayout(m_root);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // App bar: the centred title, the model button and the history button at its end.
    auto *bar = new QWidget(m_root);
    bar->setObjectName(QStringLiteral("peAppBar"));
    auto *row = new QGridLayout(bar);
    row->setContentsMargins(16, 8, 12, 8);
    auto *title = Kit::label(QStringLiteral("Prompt Engineer"), PromptUi::accent(), Kit::labelFont(18, QFont::Bold), bar);
    title->setObjectName(QStringLiteral("peTitle"));
    title->setAlignment(Qt::AlignCenter);

    m_modelButton = new QPushButton(bar);
    m_modelButton->setObjectName(QStringLiteral("peModel"));
    m_modelButton->setCursor(Qt::PointingHandCursor);
    m_modelButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                                "QPushButton:hover { background: %3; }")
                                     .arg(css(c.surfaceContainerLow), css(c.outlineVariant), css(c.surfaceContainerHigh)));
    auto *modelRow = new QHBoxLayout(m_modelButton);
    modelRow->setContentsMargins(10, 4, 6, 4);
    modelRow->setSpacing(6);
    m_modelGlyph = Kit::label(QString(), c.onSurface, Kit::labelFont(14, QFont::Bold), m_modelButton);
    m_modelLabel = Kit::label(QString(), c.onSurface, Kit::labelFont(13, QFont::DemiBold), m_modelButton);
    m_modelLabel->setObjectName(QStringLiteral("peModelLabel"));
    auto *arrow = Kit::iconLabel(QStringLiteral("arrow_drop_down"), c.onSurfaceVariant, 18, m_modelButton);
    for (QWidget *w : {static_cast<QWidget *>(m_modelGlyph), static_cast<QWidget *>(m_modelLabel), static_cast<QWidget *>(arrow)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    modelRow->addWidget(m_modelGlyph);
    modelRow->addWidget(m_modelLabel);
    modelRow->addWidget(arrow);
    connect(m_modelButton, &QPushButton::clicked, this, [this] {
        const AiProviderConfig config = m_ai.activeConfig();
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("peModelMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setStyleSheet(QStringLiteral("QMenu::item:checked { color: %1; font-weight: 600; }").arg(css(PromptUi::accent())));
        for (const QString &value : aiModelDropdownValues(config)) {
            QAction *a = menu->addAction(aiModelLabel(value));
            a->setData(value);
            a->setCheckable(value != kAiAddCustomModel);
            a->setChecked(value == config.model);
            connect(a, &QAction::triggered, this, [this, value] { chooseModel(value); });
        }
        menu->popup(m_modelButton->mapToGlobal(QPoint(0, m_modelButton->height())));
    });
    auto *historyButton = Kit::iconButton(QStringLiteral("history"), c.onSurface, tr_("pe_history"), 20, bar);
    historyButton->setObjectName(QStringLiteral("peHistory"));
    connect(historyButton, &QPushButton::clicked, this, [this] { _openHistory(); });

    // The title is centred on the whole bar; the buttons sit at its end above the same cell.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(m_modelButton);
    buttons->addWidget(historyButton);
    row->addWidget(title, 0, 0, Qt::AlignCenter);
    row->addLayout(buttons, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    col->addWidget(bar);
    col->addWidget(Kit::divider(m_root));

    m_scroll = new QScrollArea(m_root);
    m_scroll->setObjectName(QStringLiteral("peBody"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->installEventFilter(this);
    col->addWidget(m_scroll, 1);

    m_busyLayer = new PromptBusyLayer(m_root);
    m_busyLabel = static_cast<PromptBusyLayer *>(m_busyLayer)->label;
    connect(static_cast<PromptBusyLayer *>(m_busyLayer)->cancel, &QPushButton::clicked, this,
            &PromptEngineerScreen::cancelRequest);
    m_busyLayer->hide();

    refreshModelButton();
    rebuildBody();
}

void PromptEngineerScreen::rebuildBody(bool keepScroll) {
    const int scrolled = keepScroll && m_scroll->widget() ? m_scroll->verticalScrollBar()->value() : 0;
    parkFields();
    m_step = nullptr;
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(20, 18, 20, 28);
    m_content = new QWidget(page);
    m_content->setObjectName(QStringLiteral("peContent"));
    m_content->setMaximumWidth(kBodyWidth);
    centre->addStretch(0);
    centre->addWidget(m_content, 1);
    centre->addStretch(0);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(16);
    m_contentLayout->addWidget(buildStepper(m_content));
    m_contentLayout->addWidget(buildError(m_content));
    switch (m_wizard.step) {
    case PromptWizard::brief: m_step = new PromptBriefStep(*this, m_content); break;
    case PromptWizard::questions: m_step = new PromptQuestionStep(*this, m_content); break;
    default: m_step = new PromptResultStep(*this, m_content); break;
    }
    m_contentLayout->addWidget(m_step);
    m_contentLayout->addStretch(1);
    // The page shown before may hold the button whose press asked for this one.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(page);
    page->setAutoFillBackground(false);
    // The new page has its height once it has been laid out.
    QTimer::singleShot(0, m_scroll, [bar = m_scroll->verticalScrollBar(), scrolled] { bar->setValue(scrolled); });
    refreshError();
    refreshBusy();
}

void PromptEngineerScreen::parkFields() {
    for (QWidget *field : {static_cast<QWidget *>(m_goal), static_cast<QWidget *>(m_refine)}) {
        if (field->parentWidget() == this) continue;
        field->hide();
        field->setParent(this);
    }
}

QWidget *PromptEngineerScreen::buildStepper(QWidget *parent) {
    const auto &c = AppTheme::colors();
    const QColor accent = PromptUi::accent();
    const int s = m_wizard.step;
    auto *stepper = new QWidget(parent);
    stepper->setObjectName(QStringLiteral("peStepper"));
    auto *row = new QHBoxLayout(stepper);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const char *keys[] = {"pe_step_brief", "pe_step_refine", "pe_step_result"};
    for (int k = 0; k < 3; ++k) {
        auto *circle = new QLabel(stepper);
        circle->setObjectName(QStringLiteral("peStepCircle"));
        circle->setFixedSize(26, 26);
        circle->setAlignment(Qt::AlignCenter);
        circle->setProperty("state", k < s ? "done" : k == s ? "current" : "todo");
        const QColor fill = k <= s ? accent : c.surfaceContainerHighest;
        circle->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 13px; color: %2; }")
                                  .arg(css(fill), css(k <= s ? QColor(Qt::white) : c.onSurfaceVariant)));
        if (k < s) {
            circle->setPixmap(MaterialIcons::pixmap(QStringLiteral("check"), Qt::white, 16, devicePixelRatioF()));
        } else {
            circle->setText(QString::number(k + 1));
            circle->setFont(Kit::labelFont(13, k == s ? QFont::Bold : QFont::Medium));
        }
        row->addWidget(circle);
        auto *label = Kit::label(tr_(keys[k]), k == s ? accent : c.onSurfaceVariant,
                                 Kit::labelFont(13, k == s ? QFont::Bold : QFont::Normal), stepper);
        label->setObjectName(QStringLiteral("peStepLabel"));
        row->addWidget(label);
        if (k < 2) {
            auto *line = new QWidget(stepper);
            line->setObjectName(QStringLiteral("peStepLine"));
            line->setFixedHeight(2);
            line->setMinimumWidth(16);
            line->setProperty("done", k < s);
            line->setStyleSheet(
                QStringLiteral("background: %1; border-radius: 1px;").arg(css(k < s ? accent : c.outlineVariant)));
            row->addWidget(line, 1);
        }
    }
    return stepper;
}

QWidget *PromptEngineerScreen::buildError(QWidget *parent) {
    const auto &c = AppTheme::colors();
    m_errorBox = new QFrame(parent);
    m_errorBox->setObjectName(QStringLiteral("peError"));
    m_errorBox->setStyleSheet(QStringLiteral("QFrame#peError { background: %1; border-radius: 12px; }").arg(css(c.errorContainer)));
    auto *row = new QHBoxLayout(m_errorBox);
    row->setContentsMargins(14, 10, 6, 10);
    row->setSpacing(10);
    row->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.onErrorContainer, 20, m_errorBox), 0, Qt::AlignTop);
    m_errorText = Kit::label(QString(), c.onErrorContainer, Kit::bodyFont(13), m_errorBox);
    m_errorText->setObjectName(QStringLiteral("peErrorText"));
    m_errorText->setWordWrap(true);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    row->addWidget(m_errorText, 1);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onErrorContainer, QString(), 16, m_errorBox);
    close->setObjectName(QStringLiteral("peErrorClose"));
    connect(close, &QPushButton::clicked, this, &PromptEngineerScreen::closeError);
    row->addWidget(close, 0, Qt::AlignTop);
    return m_errorBox;
}

void PromptEngineerScreen::refreshModelButton() {
    if (!m_modelButton) return;
    const AiProviderConfig config = m_ai.activeConfig();
    m_modelGlyph->setText(AiProviders::glyph(config.type));
    Kit::setTextColor(m_modelGlyph, QColor::fromRgba(config.accentColor()));
    m_modelLabel->setText(aiModelShortLabel(config.model));
    m_modelButton->setToolTip(config.model);
    m_modelButton->setMinimumWidth(m_modelButton->layout()->sizeHint().width());
}

void PromptEngineerScreen::refreshBusy() {
    if (m_step) m_step->setBusy(m_busy);
    m_busyLabel->setText(m_busyText);
    m_busyLayer->setGeometry(m_scroll->geometry());
    m_busyLayer->setVisible(m_busy);
    if (m_busy) m_busyLayer->raise();
}

void PromptEngineerScreen::refreshError() {
    m_errorText->setText(m_wizard.errorText);
    m_errorBox->setVisible(!m_wizard.errorText.isEmpty());
}

void PromptEngineerScreen::setBusy(bool busy, const QString &text) {
    m_busy = busy;
    if (busy) m_busyText = text;
    refreshBusy();
}

void PromptEngineerScreen::setError(const QString &text) {
    m_wizard.errorText = text;
    refreshError();
}

void PromptEngineerScreen::closeError() { setError(QString()); }

bool PromptEngineerScreen::eventFilter(QObject *watched, QEvent *event) {
    // The busy layer covers the body wherever the layout puts it.
    if (m_busyLayer && watched == m_scroll && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        m_busyLayer->setGeometry(m_scroll->geometry());
    return QWidget::eventFilter(watched, event);
}

void PromptEngineerScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (!AppTheme::asksRestyle(event, m_dark) || m_queued) return;
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        buildUi();
    });
}

void PromptEngineerScreen::chooseModel(const QString &value) { onAiModelChanged(this, m_ai, value); }

// --- the brief and the questions ---

void PromptEngineerScreen::setCategory(PromptCategory v) { m_wizard.category = v; }
void PromptEngineerScreen::setTargetAi(PromptTargetAi v) { m_wizard.targetAi = v; }
void PromptEngineerScreen::setLanguage(PromptLanguage v) { m_wizard.language = v; }
void PromptEngineerScreen::setDetail(PromptDetail v) { m_wizard.detail = v; }

void PromptEngineerScreen::backToBrief() {
    m_wizard.step = PromptWizard::brief;
    rebuildBody();
}

PromptTextController *PromptEngineerScreen::_customCtrl(const QString &questionId) {
    auto it = m_custom.find(questionId);
    if (it == m_custom.end()) it = m_custom.insert(questionId, new PromptTextController(this));
    return *it;
}

void PromptEngineerScreen::_toggleOption(const PromptQuestion &question, const QString &label) {
    m_wizard.toggleOption(question, label);
    if (m_step) m_step->refresh();
}

void PromptEngineerScreen::customEdited(const PromptQuestion &question, const QString &text) {
    m_wizard.setCustom(question, text);
    if (m_step) m_step->refresh();
}

void PromptEngineerScreen::_scrollToTop() {
    if (!m_scroll || !m_scroll->isVisible()) return;
    auto *animation = new QPropertyAnimation(m_scroll->verticalScrollBar(), "value", this);
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QFuture<void> PromptEngineerScreen::_askRound() {
    if (m_goal->toPlainText().trimmed().isEmpty()) {
        setError(tr_("pe_goal_required"));
        return async::ready();
    }
    const AiProviderConfig config = m_ai.activeConfig();
    const QString language = stores<LocaleProvider>().languageCode();
    setError(QString());
    setBusy(true, tr_("pe_analyzing"));
    const int request = ++m_request;
    const auto asked = PromptEngineerService::askQuestions(m_wizard.briefFor(m_goal->toPlainText()), config,
                                                           m_wizard.answerList(), int(m_wizard.rounds.size()) + 1, language);
    return PromptUi::whenDone(
        this, asked,
        [this, request](const PromptQuestionRound &round) {
            if (request != m_request) return;
            m_wizard.addRound(round);
            m_busy = false;
            rebuildBody();
        },
        [this, request](const QString &failure) {
            if (request != m_request) return;
            setError(failure);
            setBusy(false);
        });
}

QFuture<void> PromptEngineerScreen::_generate(bool refine) {
    if (m_goal->toPlainText().trimmed().isEmpty()) {
        setError(tr_("pe_goal_required"));
        return async::ready();
    }
    const AiProviderConfig config = m_ai.activeConfig();
    setError(QString());
    setBusy(true, tr_("pe_generating"));
    const int request = ++m_request;
    const QString previous = refine && m_wizard.generated ? m_wizard.generated->prompt : QString();
    const QString correction = refine ? m_refine->text() : QString();
    const auto generated = PromptEngineerService::generate(m_wizard.answerList(), m_wizard.briefFor(m_goal->toPlainText()),
                                                           config, previous, correction);
    return PromptUi::whenDone(
        this, generated,
        [this, refine, request](const GeneratedPrompt &prompt) {
            if (request != m_request) return;
            m_wizard.showGenerated(prompt);
            if (refine) m_refine->clear();
            m_busy = false;
            rebuildBody(false);
            _scrollToTop();
        },
        [this, request](const QString &failure) {
            if (request != m_request) return;
            setError(failure);
            setBusy(false);
        });
}

void PromptEngineerScreen::cancelRequest() {
    // The request runs to its end at the provider; its answer is dropped.
    ++m_request;
    setBusy(false);
}

// --- the result and the history ---

void PromptEngineerScreen::_copy(const QString &text, const QString &message) {
    QApplication::clipboard()->setText(text);
    FloatingMessage::show(this, message, kCopiedMs);
}

QFuture<void> PromptEngineerScreen::_tryRun() {
    if (!m_wizard.generated || m_testRunning) return async::ready();
    m_testRunning = true;
    m_wizard.testOutput.clear();
    if (m_step) m_step->refresh();
    const auto run = PromptEngineerService::tryRun(m_ai.activeConfig(), *m_wizard.generated);
    auto finish = [this](const QString &output) {
        m_wizard.testOutput = output;
        m_testRunning = false;
        if (m_step) m_step->refresh();
    };
    return PromptUi::whenDone(
        this, run, finish, [finish](const QString &failure) { finish(QStringLiteral("⚠️ ") + failure); });
}

QFuture<void> PromptEngineerScreen::_save() {
    if (!m_wizard.generated) return async::ready();
    const qint64 micros = microsNow();
    const QString goal = m_goal->toPlainText().trimmed();
    SavedPrompt saved;
    saved.id = QString::number(micros);
    saved.title = m_wizard.generated->title.isEmpty() ? goal.section(QLatin1Char('\n'), 0, 0) : m_wizard.generated->title;
    saved.goal = goal;
    saved.prompt = m_wizard.generated->prompt;
    saved.systemPrompt = m_wizard.generated->systemPrompt;
    saved.createdAt = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    saved.createdMicros = int(micros % 1000);
    return PromptUi::whenDone(
        this, m_history->add(saved),
        [this, goal] {
            m_keptGoal = goal;
            Preferences::instance().remove(QString::fromLatin1(kBriefDraftKey));
            FloatingMessage::show(this, tr_("pe_saved"), kSavedMs);
        },
        [this](const QString &failure) {
            // The prompt stays on screen and in the list; the notice says why it was not stored.
            FloatingMessage::show(this, stripExceptionPrefix(failure), kSavedMs, AppTheme::colors().error);
        });
}

bool PromptEngineerScreen::hasUnsavedChanges() const {
    const QString goal = m_goal->toPlainText().trimmed();
    return !goal.isEmpty() && goal != m_keptGoal;
}

QString PromptEngineerScreen::unsavedSummary() const {
    return tr_("unsaved_prompt_brief") + QStringLiteral(": ") +
           m_goal->toPlainText().trimmed().section(QLatin1Char('\n'), 0, 0).left(60);
}

QFuture<bool> PromptEngineerScreen::saveUnsavedChanges() {
    const QPointer<PromptEngineerScreen> self(this);
    if (m_wizard.generated)
        return async::ended(_save()).then(qApp, [self] { return self && !self->hasUnsavedChanges(); });
    const QString goal = m_goal->toPlainText().trimmed();
    if (!Preferences::instance().setString(QString::fromLatin1(kBriefDraftKey), goal)) return async::ready(false);
    m_keptGoal = goal;
    return async::ready(true);
}

void PromptEngineerScreen::discardUnsavedChanges() { m_keptGoal = m_goal->toPlainText().trimmed(); }

void PromptEngineerScreen::_restart() {
    m_wizard.restart();
    for (PromptTextController *ctrl : std::as_const(m_custom)) ctrl->setText(QString());
    rebuildBody(false);
    _scrollToTop();
}

OverlayPanel *PromptEngineerScreen::historySheet() const { return m_sheet; }

OverlayPanel *PromptEngineerScreen::_openHistory() {
    if (m_sheet) return m_sheet;
    m_sheet = new PromptHistorySheet(*this, this);
    m_sheet->open();
    return m_sheet;
}

void PromptEngineerScreen::openSaved(const SavedPrompt &saved) {
    m_wizard.openSaved(saved);
    m_goal->setPlainText(saved.goal);
    rebuildBody();
}

QFuture<void> PromptEngineerScreen::_deleteSaved(const QString &id) {
    return PromptUi::whenDone(
        this, m_history->remove(id), [] {},
        [this](const QString &failure) {
            FloatingMessage::show(this, stripExceptionPrefix(failure), kSavedMs, AppTheme::colors().error);
        });
}

WF_TOOL_SCREEN(prompt_engineer, [](const ToolScreenContext &) -> QWidget * { return new PromptEngineerScreen; });
