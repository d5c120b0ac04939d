#include "presentation/screens/ai_assistant/ai_assistant_screen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/screens/ai_assistant/ai_sessions_panel.h"
#include "presentation/screens/ai_assistant/ai_settings_panel.h"
#include "presentation/screens/ai_assistant/chat_input.h"
#include "presentation/screens/ai_assistant/chat_message_list.h"
#include "presentation/screens/ai_assistant/expanding_panel.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

QToolButton *chatHeaderButton(const QString &icon, const QString &tooltip, const QString &name, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tooltip);
    b->setIcon(MaterialIcons::icon(icon, AppTheme::colors().onSurfaceVariant, 20));
    b->setIconSize(QSize(20, 20));
    return b;
}

// The title block: a tap opens the rename dialog.
class TitleBlock : public QWidget {
public:
    TitleBlock(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("chatTitleBlock"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// The quick prompts' row shows no scroll bar; an up-down wheel moves it sideways, so a mouse
// reaches the chips past the edge.
class SidewaysScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent *e) override {
        if (qAbs(e->angleDelta().y()) > qAbs(e->angleDelta().x())) {
            QCoreApplication::sendEvent(horizontalScrollBar(), e);
            return;
        }
        QScrollArea::wheelEvent(e);
    }
};

} // namespace

QList<AiAssistantScreen::QuickPrompt> AiAssistantScreen::quickPrompts() {
    const QString explain = tr_("aiasst_qp_explain"), bug = tr_("aiasst_qp_find_bug"), optimize = tr_("aiasst_qp_optimize"),
                  test = tr_("aiasst_qp_unit_test"), log = tr_("aiasst_qp_analyze_log"), html = tr_("aiasst_qp_html_page");
    const QList<QString> chips = {
        QStringLiteral("🔍 ") + explain, QStringLiteral("🐛 ") + bug,  QStringLiteral("⚡ ") + optimize,
        QStringLiteral("🔒 Security review"), QStringLiteral("📝 ") + test, QStringLiteral("🖥️ Generate SSH command"),
        QStringLiteral("📊 ") + log,     QStringLiteral("🌐 ") + html,
    };
    QList<QuickPrompt> out;
    // The input gets the chip text after its first blank: the symbol and the blank are dropped.
    for (const QString &chip : chips) out.append({chip, chip.mid(chip.indexOf(QLatin1Char(' ')) + 1)});
    return out;
}

QString AiAssistantScreen::shortModelId(const QString &modelId) {
    return modelId.split(QLatin1Char('-')).mid(0, 3).join(QLatin1Char('-'));
}

AiAssistantScreen::AiAssistantScreen(const QString &contextText, const QString &initialPrompt, QWidget *parent)
    : QWidget(parent), m_context(contextText) {
    setObjectName(QStringLiteral("aiAssistantScreen"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    buildHeader(column);

    m_sessions = new AiSessionsPanel(store(), [this] {
        m_sessionsOpen = false;
        applyPanels();
    });
    m_sessionsBox = new ExpandingPanel(m_sessions, this);
    m_sessionsBox->setObjectName(QStringLiteral("sessionsBox"));
    column->addWidget(m_sessionsBox);
    m_settings = new AiSettingsPanel(store());
    m_settingsBox = new ExpandingPanel(m_settings, this);
    m_settingsBox->setObjectName(QStringLiteral("settingsBox"));
    column->addWidget(m_settingsBox);

    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("chatBody"));
    m_list = new ChatMessageList(m_body);
    m_body->addWidget(m_list);
    m_emptyScroll = new QScrollArea(m_body);
    m_emptyScroll->setObjectName(QStringLiteral("chatEmptyState"));
    m_emptyScroll->setWidgetResizable(true);
    m_emptyScroll->setFrameShape(QFrame::NoFrame);
    m_body->addWidget(m_emptyScroll);
    column->addWidget(m_body, 1);

    m_promptRow = new SidewaysScrollArea(this);
    m_promptRow->setObjectName(QStringLiteral("quickPrompts"));
    m_promptRow->setFrameShape(QFrame::NoFrame);
    m_promptRow->setWidgetResizable(true);
    m_promptRow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_promptRow->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_promptRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_promptRow);

    buildInputBar(column);
    if (!initialPrompt.isEmpty()) m_input->setPlainText(initialPrompt);

    connect(&store(), &Store::changed, this, &AiAssistantScreen::refresh);
    restyle();
}

AiAssistantScreen::~AiAssistantScreen() = default;

AiAssistantProvider &AiAssistantScreen::store() const { return stores<AiAssistantProvider>(); }

QColor AiAssistantScreen::accent() const { return QColor::fromRgba(store().activeConfig().accentColor()); }

void AiAssistantScreen::buildHeader(QVBoxLayout *column) {
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("chatHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(6, 8, 8, 8);
    row->setSpacing(4);

    m_back = chatHeaderButton(QStringLiteral("arrow_back"), QString(), QStringLiteral("chatBack"), m_header);
    // A pushed page closes; as a tool's first page nothing closes, and the request is ignored.
    connect(m_back, &QToolButton::clicked, this, &AiAssistantScreen::backRequested);
    row->addWidget(m_back);

    m_sessionsChip = new QPushButton(m_header);
    m_sessionsChip->setObjectName(QStringLiteral("sessionsChip"));
    m_sessionsChip->setCursor(Qt::PointingHandCursor);
    m_sessionsChip->setLayoutDirection(Qt::RightToLeft); // the arrow after the count
    connect(m_sessionsChip, &QPushButton::clicked, this, &AiAssistantScreen::toggleSessions);
    row->addWidget(m_sessionsChip);

    m_titleBlock = new TitleBlock([this] { renameSession(); }, m_header);
    auto *titles = new QVBoxLayout(m_titleBlock);
    titles->setContentsMargins(6, 0, 6, 0);
    titles->setSpacing(0);
    m_title = Kit::styled(new ElidedLabel(QString(), m_titleBlock), AppTheme::colors().onSurface, 14, QFont::Bold);
    m_title->setObjectName(QStringLiteral("chatTitle"));
    titles->addWidget(m_title);
    m_subtitle = Kit::label(QString(), AppTheme::colors().onSurfaceVariant, 11, QFont::Normal, m_titleBlock);
    m_subtitle->setObjectName(QStringLiteral("chatSubtitle"));
    m_subtitle->setTextFormat(Qt::RichText);
    titles->addWidget(m_subtitle);
    row->addWidget(m_titleBlock, 1);

    m_new = chatHeaderButton(QStringLiteral("add_comment"), tr_("aiasst_new_session_tooltip"), QStringLiteral("chatNew"), m_header);
    connect(m_new, &QToolButton::clicked, this, &AiAssistantScreen::newSession);
    row->addWidget(m_new);
    m_clear = chatHeaderButton(QStringLiteral("delete_sweep"), tr_("aiasst_clear_msg_tooltip"), QStringLiteral("chatClear"), m_header);
    connect(m_clear, &QToolButton::clicked, this, &AiAssistantScreen::confirmClear);
    row->addWidget(m_clear);
    m_export = chatHeaderButton(QStringLiteral("file_download"), tr_("aiasst_export_json_tooltip"), QStringLiteral("chatExport"), m_header);
    connect(m_export, &QToolButton::clicked, this, [this] { exportSessions(); });
    row->addWidget(m_export);
    m_settingsButton = chatHeaderButton(QStringLiteral("tune"), tr_("aiasst_settings_tooltip"), QStringLiteral("chatSettings"), m_header);
    connect(m_settingsButton, &QToolButton::clicked, this, &AiAssistantScreen::toggleSettings);
    row->addWidget(m_settingsButton);
    column->addWidget(m_header);
    column->addWidget(Kit::divider(this));
}

void AiAssistantScreen::buildInputBar(QVBoxLayout *column) {
    column->addWidget(Kit::divider(this));
    m_inputBar = new QWidget(this);
    m_inputBar->setObjectName(QStringLiteral("chatInputBar"));
    m_inputBar->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(m_inputBar);
    row->setContentsMargins(12, 8, 12, 10);
    row->setSpacing(8);
    m_contextIcon = new QLabel(m_inputBar);
    m_contextIcon->setObjectName(QStringLiteral("contextIcon"));
    m_contextIcon->setToolTip(tr_("aiasst_context_file_tooltip"));
    m_contextIcon->setVisible(!m_context.isEmpty());
    row->addWidget(m_contextIcon, 0, Qt::AlignBottom);
    m_input = new ChatInput(m_inputBar);
    m_input->setPlaceholderText(tr_("aiasst_input_hint"));
    connect(m_input, &ChatInput::sendRequested, this, [this] { send(); });
    row->addWidget(m_input, 1, Qt::AlignBottom);
    m_sendButton = new QPushButton(m_inputBar);
    m_sendButton->setObjectName(QStringLiteral("chatSend"));
    m_sendButton->setCursor(Qt::PointingHandCursor);
    m_sendButton->setFixedSize(40, 40);
    connect(m_sendButton, &QPushButton::clicked, this, [this] { send(); });
    row->addWidget(m_sendButton, 0, Qt::AlignBottom);
    m_sendSpinner = new BusySpinner(22, accent(), m_inputBar);
    m_sendSpinner->setObjectName(QStringLiteral("chatSendSpinner"));
    row->addWidget(m_sendSpinner, 0, Qt::AlignBottom | Qt::AlignHCenter);
    column->addWidget(m_inputBar);
}

void AiAssistantScreen::buildQuickPrompts() {
    const QColor a = accent();
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("quickPromptStrip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 6, 12, 4);
    row->setSpacing(8);
    const QList<QuickPrompt> prompts = quickPrompts();
    for (int i = 0; i < prompts.size(); ++i) {
        auto *chip = Kit::pill(a, QString(), prompts[i].chip, 0.10, 0.35, strip);
        chip->setObjectName(QStringLiteral("quickPrompt"));
        chip->setFont(Kit::bodyFont(12, QFont::Medium));
        connect(chip, &QPushButton::clicked, this, [this, i] { applyQuickPrompt(i); });
        row->addWidget(chip);
    }
    row->addStretch(1);
    m_promptRow->setWidget(strip);
    m_promptRow->setFixedHeight(strip->sizeHint().height() + 2);
    m_promptLayout = row;
}

void AiAssistantScreen::restyle() {
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#aiAssistantScreen { background: %1; }"
                                 "#chatHeader, #chatInputBar { background: %2; }"
                                 "#aiSettingsPanel, #aiSessionsPanel { background: %2; }"
                                 "#chatEmptyState, #chatEmptyState > QWidget > QWidget, #quickPrompts,"
                                 " #quickPrompts > QWidget > QWidget { background: transparent; }")
                      .arg(css(c.pageBackground.isValid() ? c.pageBackground : c.background), css(c.surface)));
    m_input->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                                          " padding: 4px 8px; }")
                               .arg(css(c.surfaceContainerHigh), css(c.onSurface), css(c.outlineVariant)));
    m_input->setFont(Kit::bodyFont(13));
    m_back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), c.onSurface, 20));
    const std::pair<QToolButton *, const char *> icons[] = {{m_new, "add_comment"}, {m_clear, "delete_sweep"}, {m_export, "file_download"}};
    for (const auto &[button, icon] : icons) button->setIcon(MaterialIcons::icon(QString::fromLatin1(icon), c.onSurfaceVariant, 20));
    Kit::setTextColor(m_title, c.onSurface);
    m_emptyKey.clear();
    buildQuickPrompts();
    m_list->rebuildAll();
    refresh();
}

void AiAssistantScreen::refresh() {
    m_queued = false;
    AiAssistantProvider &s = store();
    const auto &c = AppTheme::colors();
    const AiProviderConfig config = s.activeConfig();
    const QColor a = accent();
    const auto session = s.activeSession();
    const QList<AiMessage> messages = s.messages();
    const bool hasMessages = !messages.isEmpty();
    const bool loading = s.isLoading();

    // Header.
    m_sessionsChip->setText(QString::number(s.sessions().size()));
    const QColor chipColor = m_sessionsOpen ? c.primary : c.onSurfaceVariant;
    m_sessionsChip->setIcon(MaterialIcons::icon(m_sessionsOpen ? QStringLiteral("keyboard_arrow_up") : QStringLiteral("keyboard_arrow_down"),
                                                chipColor, 16));
    m_sessionsChip->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 12px;"
                                                 " padding: 4px 8px; font-weight: 700; }")
                                      .arg(css(chipColor), css(m_sessionsOpen ? withOpacity(c.primary, 0.12) : QColor(Qt::transparent)),
                                           css(m_sessionsOpen ? withOpacity(c.primary, 0.5) : c.outlineVariant)));
    m_title->setFullText(session ? session->displayTitle() : tr_("aiasst_new_chat"));
    m_subtitle->setText(QStringLiteral("<span style=\"color:%1\">%2</span> %3 · %4")
                            .arg(css(a), AiProviders::glyph(config.type).toHtmlEscaped(),
                                 AiProviders::displayName(config.type).toHtmlEscaped(), shortModelId(config.model).toHtmlEscaped()));
    m_clear->setVisible(hasMessages);
    m_export->setVisible(hasMessages);
    m_settingsButton->setIcon(MaterialIcons::icon(QStringLiteral("tune"), m_settingsOpen && !m_sessionsOpen ? a : c.onSurfaceVariant, 20));

    // Body.
    m_list->setMessages(messages, a, c.dark);
    m_body->setCurrentWidget(hasMessages ? static_cast<QWidget *>(m_list) : m_emptyScroll);
    if (!hasMessages) refreshEmptyState();
    m_promptRow->setVisible(!hasMessages);

    // Input bar.
    m_contextIcon->setPixmap(MaterialIcons::pixmap(QStringLiteral("code"), a, 18, devicePixelRatioF()));
    m_sendButton->setVisible(!loading);
    m_sendSpinner->setVisible(loading);
    m_sendSpinner->setColor(a);
    m_sendButton->setIcon(MaterialIcons::icon(QStringLiteral("send"), Qt::white, 18));
    m_sendButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 12px; }"
                                               "QPushButton:hover { background: %2; }")
                                    .arg(css(a), css(a.darker(110))));
    if (m_promptLayout) {
        for (auto *chip : m_promptRow->widget()->findChildren<QPushButton *>(QStringLiteral("quickPrompt")))
            chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 14px;"
                                               " padding: 5px 12px; } QPushButton:hover { background: %4; }")
                                    .arg(css(a), css(withOpacity(a, 0.10)), css(withOpacity(a, 0.35)), css(withOpacity(a, 0.18))));
    }
    applyPanels();
}

void AiAssistantScreen::refreshEmptyState() {
    AiAssistantProvider &s = store();
    const AiProviderConfig config = s.activeConfig();
    const bool hasKey = !config.apiKey.isEmpty();
    const QString key = AiProviders::name(config.type) + (hasKey ? QStringLiteral("+key") : QStringLiteral("-key"));
    if (key == m_emptyKey) return;
    m_emptyKey = key;
    const auto &c = AppTheme::colors();
    const QColor a = accent();
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(32, 24, 32, 24);
    col->setSpacing(12);
    col->addStretch(1);
    auto *emblem = Kit::label(AiProviders::glyph(config.type), a, Kit::labelFont(30, QFont::Bold), page);
    emblem->setObjectName(QStringLiteral("emptyEmblem"));
    emblem->setFixedSize(72, 72);
    emblem->setAlignment(Qt::AlignCenter);
    emblem->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 36px;").arg(css(withOpacity(a, 0.14)), css(a)));
    col->addWidget(emblem, 0, Qt::AlignHCenter);
    auto *title = Kit::label(QStringLiteral("AI Coding Assistant"), c.onSurface, 20, QFont::Bold, page);
    title->setObjectName(QStringLiteral("emptyTitle"));
    col->addWidget(title, 0, Qt::AlignHCenter);
    auto *hint = Kit::paragraph(hasKey ? tr_("aiasst_empty_hint") : tr_("aiasst_empty_no_key"), c.onSurfaceVariant, 13, QFont::Normal, page);
    hint->setObjectName(QStringLiteral("emptyHint"));
    hint->setAlignment(Qt::AlignCenter);
    // The full width, so the label's height follows its wrapped lines.
    col->addWidget(hint);
    if (!hasKey) {
        auto *setKey = new QPushButton(QStringLiteral("Set API Key"), page);
        setKey->setObjectName(QStringLiteral("setApiKey"));
        setKey->setCursor(Qt::PointingHandCursor);
        setKey->setIcon(MaterialIcons::icon(QStringLiteral("vpn_key"), a, 16));
        setKey->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 10px;"
                                             " padding: 8px 16px; font-weight: 600; } QPushButton:hover { background: %3; }")
                                  .arg(css(a), css(withOpacity(a, 0.6)), css(withOpacity(a, 0.08))));
        connect(setKey, &QPushButton::clicked, this, &AiAssistantScreen::showApiKeySettings);
        col->addWidget(setKey, 0, Qt::AlignHCenter);
    }
    if (!m_context.isEmpty()) {
        auto *box = new QWidget(page);
        box->setObjectName(QStringLiteral("contextBox"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#contextBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                               .arg(css(withOpacity(a, 0.08)), css(withOpacity(a, 0.30))));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(12, 8, 14, 8);
        row->setSpacing(8);
        row->addWidget(Kit::iconLabel(QStringLiteral("attach_file"), a, 16, box));
        auto *text = Kit::label(tr_("aiasst_context_attached") + QStringLiteral(" (") + QString::number(m_context.size()) +
                                    QLatin1Char(' ') + tr_("aiasst_characters") + QLatin1Char(')'),
                                a, 12, QFont::Medium, box);
        text->setObjectName(QStringLiteral("contextText"));
        row->addWidget(text);
        col->addWidget(box, 0, Qt::AlignHCenter);
    }
    col->addStretch(2);
    m_emptyScroll->setWidget(page); // the old page goes with it
}

void AiAssistantScreen::applyPanels() {
    m_sessionsBox->setExpanded(m_sessionsOpen);
    m_settingsBox->setExpanded(m_settingsOpen && !m_sessionsOpen);
}

bool AiAssistantScreen::isSettingsShown() const { return m_settingsBox->isExpanded(); }
bool AiAssistantScreen::isSessionsShown() const { return m_sessionsBox->isExpanded(); }

void AiAssistantScreen::toggleSessions() {
    m_sessionsOpen = !m_sessionsOpen;
    if (m_sessionsOpen) m_settingsOpen = false;
    refresh();
}

void AiAssistantScreen::toggleSettings() {
    m_settingsOpen = !m_settingsOpen;
    if (m_settingsOpen) m_sessionsOpen = false;
    refresh();
}

void AiAssistantScreen::newSession() {
    store().createNewSession();
    m_settingsOpen = m_sessionsOpen = false;
    refresh();
}

void AiAssistantScreen::showApiKeySettings() {
    // The settings panel shows as soon as the sessions panel is collapsed.
    m_settingsOpen = true;
    refresh();
}

void AiAssistantScreen::applyQuickPrompt(int index) {
    const QList<QuickPrompt> prompts = quickPrompts();
    if (index < 0 || index >= prompts.size()) return;
    m_input->setPlainText(prompts[index].text);
    m_input->moveCursor(QTextCursor::End);
    m_input->setFocus();
}

QFuture<void> AiAssistantScreen::send() {
    AiAssistantProvider &s = store();
    const QString text = m_input->toPlainText().trimmed();
    if (text.isEmpty() || s.isLoading()) return async::ready();
    m_input->clear();
    m_input->setFocus();
    QPointer<ChatMessageList> list(m_list);
    return s.sendMessage(text, m_context).then(this, [list] {
        if (list) list->scrollToBottom();
    });
}

QFuture<void> AiAssistantScreen::exportSessions() {
    auto done = async::startedPromise<void>();
    const QFuture<QString> file = store().exportAllSessionsToJson();
    // Dropped with the screen: an export that ends after it is closed shows nothing.
    async::ended(file).then(this, [this, file, done] {
        if (const std::exception_ptr error = async::errorOf(file)) {
            FloatingMessage::show(this, tr_("aiasst_export_failed") + QStringLiteral(": ") + displayMessage(error), 4000,
                                  AppTheme::colors().error);
        } else {
            showExportDone(file.result());
        }
        done->finish();
    });
    return done->future();
}

void AiAssistantScreen::showExportDone(const QString &path) {
    auto *card = new CardDialog(this, 440, QStringLiteral("exportDoneDialog"));
    card->setTitle(QStringLiteral("check_circle"), tr_("aiasst_export_success"), AccentColors::kGreen);
    const auto &c = AppTheme::colors();
    card->content()->addWidget(Kit::label(tr_("aiasst_file_saved_at"), c.onSurfaceVariant, 13, QFont::Normal, card));
    auto *where = Kit::paragraph(path, c.onSurface, 12, QFont::Normal, card);
    where->setObjectName(QStringLiteral("exportPath"));
    where->setFont(AppTheme::monospaceFont(9.5));
    where->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    card->content()->addWidget(where);
    auto *ok = Kit::textButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("exportOk"));
    connect(ok, &QPushButton::clicked, card, &QWidget::close);
    card->actions()->addWidget(ok);
    card->open();
}

void AiAssistantScreen::confirmClear() {
    ConfirmSpec spec;
    spec.title = tr_("aiasst_clear_title");
    spec.text = tr_("aiasst_clear_content");
    spec.cancelText = tr_("aiasst_cancel");
    spec.confirmText = tr_("aiasst_delete");
    spec.destructive = true;
    askConfirm(this, spec).then(this, [this](bool yes) {
        if (yes) store().clearCurrentSession();
    });
}

void AiAssistantScreen::renameSession() {
    const auto session = store().activeSession();
    const QString id = session ? session->id : QString();
    auto *card = new CardDialog(this, 380, QStringLiteral("renameSessionDialog"));
    card->setTitle(QString(), tr_("aiasst_rename_session"));
    // Enter in the field does not confirm: only the button does.
    card->setEnterConfirms(false);
    auto *field = new QLineEdit(session ? session->title : QString());
    field->setObjectName(QStringLiteral("renameField"));
    field->setPlaceholderText(tr_("aiasst_session_name_hint"));
    card->content()->addWidget(field);
    auto *cancel = Kit::textButton(tr_("aiasst_cancel"));
    cancel->setObjectName(QStringLiteral("renameCancel"));
    connect(cancel, &QPushButton::clicked, card, &QWidget::close);
    auto *save = Kit::filledButton(AppTheme::colors().primary, QString(), tr_("aiasst_save"));
    save->setObjectName(QStringLiteral("renameSave"));
    connect(save, &QPushButton::clicked, card, [this, card, field, id] {
        if (!id.isEmpty()) store().renameSession(id, field->text().trimmed());
        card->close();
    });
    card->actions()->addWidget(cancel);
    card->actions()->addWidget(save);
    card->open();
    field->setFocus();
}

void AiAssistantScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange) && !m_queued) {
        m_queued = true;
        QTimer::singleShot(0, this, [this] {
            m_queued = false;
            restyle();
        });
    }
}

WF_TOOL_SCREEN(ai_assistant, [](const ToolScreenContext &) -> QWidget * { return new AiAssistantScreen; });
