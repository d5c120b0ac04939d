#include "presentation/screens/code_runner/code_runner_ask_ai_sheet.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "domain/models/ai_message.h"
#include "domain/models/supported_language.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/code_runner/code_runner_answers.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/table_tool_support.h"

namespace {
const QColor askAiPurple(0xFF8B5CF6);
const QColor askAiGreen(0xFF10B981);
} // namespace

CodeRunnerAskAiSheet::CodeRunnerAskAiSheet(QWidget *host, const SupportedLanguage &language, Callback onUse, Callback onRun)
    : OverlayPanel(host, Placement::bottomSheet, QSize(900, 2000), 0.85), m_language(language), m_onUse(std::move(onUse)),
      m_onRun(std::move(onRun)), m_lang(language.id) {
    setObjectName(QStringLiteral("codeRunnerAskAi"));
    setEnterConfirms(false);
    const bool dark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    auto *col = bodyLayout();
    col->setContentsMargins(16, 8, 16, 16);
    col->addWidget(new SheetHandle(this, 0.3, 0.85, body()), 0, Qt::AlignHCenter);

    auto *head = new QHBoxLayout;
    auto *tile = new QLabel(QStringLiteral("✨"), body());
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("border-radius:10px;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #8B5CF6,stop:1 #6366F1);color:white;"));
    head->addWidget(tile);
    auto *titles = new QVBoxLayout;
    titles->addWidget(Kit::label(QStringLiteral("Ask AI"), c.onSurface, Kit::pt(15), QFont::Bold, body()));
    titles->addWidget(Kit::label(QStringLiteral("Generate ") + language.name + QStringLiteral(" code"), c.onSurfaceVariant,
                                 Kit::pt(11), QFont::Normal, body()));
    head->addLayout(titles, 1);
    m_provider = Kit::label(QString(), askAiPurple, Kit::pt(10), QFont::DemiBold, body());
    m_provider->setObjectName(QStringLiteral("askAiProvider"));
    m_provider->setStyleSheet(QStringLiteral("color:#8B5CF6;background:rgba(139,92,246,40);border-radius:10px;padding:3px 10px;"));
    head->addWidget(m_provider);
    col->addLayout(head);

    m_warning = Kit::paragraph(QStringLiteral("⚠ ") + tr_("coderun_api_key_missing"), QColor(0xFFF59E0B), Kit::pt(11),
                               QFont::Normal, body());
    m_warning->setObjectName(QStringLiteral("askAiKeyWarning"));
    m_warning->setStyleSheet(QStringLiteral("color:#F59E0B;background:rgba(245,158,11,30);border:1px solid rgba(245,158,11,90);border-radius:8px;padding:8px;"));
    col->addWidget(m_warning);

    m_scroll = new QScrollArea(body());
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    auto *list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 8, 0, 8);
    m_prompt = new QPlainTextEdit(inner);
    m_prompt->setObjectName(QStringLiteral("askAiPrompt"));
    m_prompt->setPlaceholderText(tr_("coderun_prompt_hint_prefix") + QLatin1Char(' ') + language.name + QStringLiteral("..."));
    m_prompt->setFixedHeight(QFontMetrics(m_prompt->font()).lineSpacing() * 3 + 16);
    list->addWidget(m_prompt);
    m_generate = Kit::filledButton(askAiPurple, QStringLiteral("send"), QStringLiteral("Generate Code"), inner);
    m_generate->setObjectName(QStringLiteral("askAiGenerate"));
    connect(m_generate, &QPushButton::clicked, this, &CodeRunnerAskAiSheet::ask);
    list->addWidget(m_generate);
    m_errorBox = Kit::paragraph(QString(), c.error, Kit::pt(11), QFont::Normal, inner);
    m_errorBox->setObjectName(QStringLiteral("askAiError"));
    m_errorBox->setStyleSheet(QStringLiteral("color:%1;background:rgba(239,68,68,25);border-radius:8px;padding:8px;").arg(c.error.name()));
    list->addWidget(m_errorBox);

    m_resultBox = new QWidget(inner);
    auto *res = new QVBoxLayout(m_resultBox);
    res->setContentsMargins(0, 0, 0, 0);
    auto *resHead = new QHBoxLayout;
    resHead->addWidget(Kit::label(tr_("coderun_code_result"), c.onSurface, Kit::pt(12), QFont::DemiBold, m_resultBox));
    m_resultChip = Kit::label(QString(), askAiGreen, Kit::pt(10), QFont::DemiBold, m_resultBox);
    m_resultChip->setObjectName(QStringLiteral("askAiLangChip"));
    m_resultChip->setStyleSheet(QStringLiteral("color:#10B981;background:rgba(16,185,129,40);border-radius:8px;padding:2px 8px;"));
    resHead->addWidget(m_resultChip);
    resHead->addStretch(1);
    auto *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, tr_("coderun_code_copied"), 16, m_resultBox);
    connect(copy, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(m_code);
        FloatingMessage::show(this, tr_("coderun_code_copied"), 1000);
    });
    resHead->addWidget(copy);
    res->addLayout(resHead);
    auto *codeScroll = new QScrollArea(m_resultBox);
    codeScroll->setWidgetResizable(true);
    codeScroll->setMinimumHeight(140);
    codeScroll->setStyleSheet(QStringLiteral("QScrollArea{border:1px solid rgba(139,92,246,110);border-radius:8px;background:%1;}")
                                  .arg(dark ? "#0D1117" : "#1E293B"));
    m_resultCode = new QLabel;
    m_resultCode->setObjectName(QStringLiteral("askAiCode"));
    m_resultCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_resultCode->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QFont mono = AppTheme::monospaceFont(12);
    m_resultCode->setFont(mono);
    m_resultCode->setStyleSheet(QStringLiteral("color:#D4D4D4;padding:10px;background:%1;").arg(dark ? "#0D1117" : "#1E293B"));
    codeScroll->setWidget(m_resultCode);
    res->addWidget(codeScroll);
    auto *buttons = new QHBoxLayout;
    auto *use = Kit::outlinedButton(askAiPurple, QStringLiteral("input"), QStringLiteral("Use Code"), m_resultBox);
    use->setObjectName(QStringLiteral("askAiUse"));
    connect(use, &QPushButton::clicked, this, [this] { finish(m_onUse); });
    auto *runNow = Kit::filledButton(askAiGreen, QStringLiteral("play_arrow"), QStringLiteral("Run Now"), m_resultBox);
    runNow->setObjectName(QStringLiteral("askAiRun"));
    connect(runNow, &QPushButton::clicked, this, [this] { finish(m_onRun); });
    buttons->addWidget(use, 1);
    buttons->addWidget(runNow, 1);
    res->addLayout(buttons);
    list->addWidget(m_resultBox);
    list->addStretch(1);
    m_scroll->setWidget(inner);
    col->addWidget(m_scroll, 1);

    connect(&stores<AiAssistantProvider>(), &Store::changed, this, &CodeRunnerAskAiSheet::refresh);
    refresh();
}

CodeRunnerAskAiSheet::~CodeRunnerAskAiSheet() { *m_alive = false; }

QString CodeRunnerAskAiSheet::instruction(const SupportedLanguage &language) {
    return QStringLiteral("Kamu adalah expert programmer. Berikan HANYA kode ") + language.name +
           QStringLiteral(" yang diminta, tak perlu penjelasan panjang. Bungkus kode dalam markdown code block ```") + language.id +
           QStringLiteral(". Pastikan kode bisa langsung dijalankan.");
}

QString CodeRunnerAskAiSheet::providerLabel(int providerType) {
    switch (AiProviderType(providerType)) {
    case AiProviderType::gemini: return QStringLiteral("Google Gemini");
    case AiProviderType::claude: return QStringLiteral("Anthropic Claude");
    case AiProviderType::openai: return QStringLiteral("OpenAI / ChatGPT");
    case AiProviderType::groq: return QStringLiteral("Groq (LLaMA / Gemma)");
    }
    return {};
}

void CodeRunnerAskAiSheet::refresh() {
    const AiProviderConfig config = stores<AiAssistantProvider>().activeConfig();
    const bool hasKey = !config.apiKey.isEmpty();
    m_provider->setText(providerLabel(int(config.type)));
    m_warning->setVisible(!hasKey);
    m_generate->setEnabled(!m_loading && hasKey);
    m_generate->setText(m_loading ? QStringLiteral("Generating...") : QStringLiteral("Generate Code"));
    m_errorBox->setVisible(!m_error.isEmpty());
    m_errorBox->setText(QStringLiteral("❌ ") + m_error);
    m_resultBox->setVisible(!m_code.isEmpty());
    m_resultCode->setText(m_code);
    const SupportedLanguage *row = SupportedLanguages::find(m_lang);
    m_resultChip->setText((row ? *row : m_language).name);
}

void CodeRunnerAskAiSheet::ask() {
    const QString request = m_prompt->toPlainText().trimmed();
    if (request.isEmpty()) return;
    m_loading = true;
    m_code.clear();
    m_error.clear();
    refresh();
    const AiProviderConfig config = stores<AiAssistantProvider>().activeConfig();
    auto alive = m_alive;
    table_tools::onSettled(
        this, AiService::sendMessage(config, {AiMessage::user(request)}, instruction(m_language)),
        [this, alive](const QString &answer) {
            if (!*alive) return;
            m_code = CodeRunAnswers::extractCode(answer);
            m_lang = CodeRunAnswers::detectLang(answer, m_language.id);
            m_loading = false;
            refresh();
            QTimer::singleShot(100, this, [this] {
                if (!m_scroll->isVisible()) return;
                auto *bar = m_scroll->verticalScrollBar();
                auto *anim = new QPropertyAnimation(bar, "value", this);
                anim->setDuration(300);
                anim->setEasingCurve(QEasingCurve::OutCubic);
                anim->setEndValue(bar->maximum());
                anim->start(QAbstractAnimation::DeleteWhenStopped);
            });
        },
        [this, alive](const QString &message) {
            if (!*alive) return;
            QString text = message;
            const qsizetype at = text.indexOf(QStringLiteral("Exception: "));
            if (at >= 0) text.remove(at, 11);
            m_error = text;
            m_loading = false;
            refresh();
        });
}

void CodeRunnerAskAiSheet::finish(const Callback &cb) {
    const QString code = m_code, lang = m_lang;
    Callback call = cb;
    close();
    if (call) call(code, lang);
}
