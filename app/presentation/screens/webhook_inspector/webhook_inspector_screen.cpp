#include "presentation/screens/webhook_inspector/webhook_inspector_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/tap_row.h"
#include "presentation/widgets/kit/toggle_switch.h"

namespace {

const QColor kHookSky(0x0E, 0xA5, 0xE9);
const QColor kHookGreen(0x10, 0xB9, 0x81);

QFont hookMono(int px, int weight = QFont::Normal) {
    QFont f = AppTheme::monospaceFont(10);
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QLabel *hookBadge(const QString &method) {
    Kit::BadgeLook look;
    look.tint = 0.15;
    look.radius = 5;
    auto *b = Kit::badge(method, QColor::fromRgba(WebhookText::methodColor(method)), 11, QFont::Bold, look);
    b->setObjectName(QStringLiteral("hookBadge"));
    return b;
}

QLineEdit *hookField(const QString &objectName, const QString &text, const QString &placeholder, int width) {
    auto *f = new QLineEdit(text);
    f->setObjectName(objectName);
    f->setPlaceholderText(placeholder);
    f->setToolTip(placeholder);
    f->setMinimumWidth(width);
    return f;
}

QWidget *hookLabelled(const QString &label, QWidget *field) {
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(Kit::label(label, AppTheme::colors().onSurfaceVariant, 12));
    row->addWidget(field, 1);
    return box;
}

} // namespace

WebhookInspectorScreen::WebhookInspectorScreen(WebhookServerOptions options, QWidget *parent)
    : QWidget(parent), m_server(new WebhookCaptureServer(options, this)), m_redrawSoon(new QTimer(this)) {
    setObjectName(QStringLiteral("webhookInspector"));
    // A burst of requests redraws the list once per turn of this timer, not once per request.
    m_redrawSoon->setSingleShot(true);
    m_redrawSoon->setInterval(100);
    connect(m_redrawSoon, &QTimer::timeout, this, &WebhookInspectorScreen::redraw);
    connect(m_server, &WebhookCaptureServer::captured, this, &WebhookInspectorScreen::onCaptured);
    buildUi();
    pushReply();
    updateControls();
    redraw();
    QTimer::singleShot(0, this, &WebhookInspectorScreen::_detectIp);
}

WebhookInspectorScreen::~WebhookInspectorScreen() {
    // Forced and not waited for: open connections are dropped with the server.
    m_server->disconnect(this);
    m_server->stop();
}

void WebhookInspectorScreen::_detectIp() {
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.isLoopback() || a.isLinkLocal() || a.isNull()) continue;
            setLanAddress(a.toString());
            return;
        }
    }
}

void WebhookInspectorScreen::setLanAddress(const std::optional<QString> &address) {
    m_lanAddress = address;
    updateControls();
}

// ---- server ----

void WebhookInspectorScreen::_toggle() {
    if (m_server->running()) {
        m_server->stop();
        updateControls();
        return;
    }
    m_starting = true;
    updateControls();
    try {
        m_server->start(WebhookText::portOf(m_port->text()), m_lan->isChecked());
    } catch (const AppException &e) {
        _snack(tr_("webhook_bind_failed") + QStringLiteral(": ") + e.message(), true);
    }
    m_starting = false;
    updateControls();
}

void WebhookInspectorScreen::pushReply() {
    WebhookReplyFields fields;
    fields.status = m_status->text();
    fields.contentType = m_contentType->text();
    fields.body = m_body->text();
    m_server->setReplyFields(fields);
    m_server->setForward(m_forwarding, m_forwardUrl->text());
}

void WebhookInspectorScreen::setForwarding(bool on) {
    m_forwarding = on;
    m_forwardChip->setChecked(on);
    pushReply();
    updateControls();
}

void WebhookInspectorScreen::onCaptured(const WebhookCapture &capture) {
    m_captures.prepend(capture);
    if (m_captures.size() > kCaptureLimit) m_captures.removeLast();
    if (m_selected == -1) m_selected = 0;
    if (!m_redrawSoon->isActive()) m_redrawSoon->start();
}

void WebhookInspectorScreen::clearCaptures() {
    m_captures.clear();
    m_selected = -1;
    redraw();
}

void WebhookInspectorScreen::select(int index) {
    m_selected = index;
    redraw();
}

QString WebhookInspectorScreen::_asCurl(const WebhookCapture &capture) const { return WebhookText::asCurl(capture, m_port->text()); }

void WebhookInspectorScreen::_replay(const WebhookCapture &capture) {
    const QUrl target = WebhookCaptureServer::targetOf(m_forwardUrl->text(), capture.path, capture.query, !capture.query.isEmpty());
    QString refused = m_server->selfTargetError(target);
    if (refused.isEmpty() && (!target.isValid() || target.scheme().isEmpty() || target.host().isEmpty()))
        refused = target.isValid() ? QStringLiteral("invalid URL: ") + target.toString() : target.errorString();
    if (!refused.isEmpty()) {
        _snack(tr_("webhook_replay_failed") + QStringLiteral(": ") + refused, true);
        return;
    }
    WebhookCaptureServer::proxy(capture.method, target, capture.headers, capture.body.toUtf8(), m_server->options(), this,
                                [this](const WebhookProxyResult &r) {
                                    if (r.ok) _snack(QStringLiteral("Replay → ") + QString::number(r.status));
                                    else _snack(tr_("webhook_replay_failed") + QStringLiteral(": ") + r.error, true);
                                });
}

void WebhookInspectorScreen::_snack(const QString &text, bool err) {
    m_lastSnack = text;
    if (!isVisible()) return;
    FloatingMessage::show(this, text, 1400, err ? AppTheme::colors().error : kHookGreen);
}

// ---- the page ----

void WebhookInspectorScreen::buildUi() {
    const auto &c = AppTheme::colors();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 8, 12, 8);
    auto *title = Kit::label(tr_("nav_webhook"), c.onSurface, 17, QFont::Bold, bar);
    title->setAlignment(Qt::AlignCenter);
    barRow->addSpacing(32);
    barRow->addWidget(title, 1);
    m_clear = Kit::iconButton(QStringLiteral("cleaning_services"), c.onSurfaceVariant, tr_("webhook_clear"), 20, bar);
    m_clear->setObjectName(QStringLiteral("hookClear"));
    m_clear->setFixedWidth(32);
    connect(m_clear, &QPushButton::clicked, this, &WebhookInspectorScreen::clearCaptures);
    barRow->addWidget(m_clear);
    root->addWidget(bar);
    root->addWidget(Kit::divider(this));
    root->addWidget(controlBar());
    root->addWidget(Kit::divider(this));
    m_content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    root->addWidget(m_content, 1);
}

QWidget *WebhookInspectorScreen::controlBar() {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("hookControlBar"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(6);
    auto *flowBox = new QWidget(box);
    auto *flow = new FlowLayout(flowBox, 8);
    flow->setContentsMargins(0, 0, 0, 0);

    m_port = hookField(QStringLiteral("hookPort"), QStringLiteral("8088"), QStringLiteral("Port"), 70);
    m_port->setMaximumWidth(90);
    flow->addWidget(hookLabelled(QStringLiteral("Port"), m_port));
    auto *lanBox = new QWidget;
    auto *lanRow = new QHBoxLayout(lanBox);
    lanRow->setContentsMargins(0, 0, 0, 0);
    lanRow->setSpacing(6);
    m_lan = new ToggleSwitch(false, lanBox);
    m_lan->setObjectName(QStringLiteral("hookLan"));
    m_lan->setToolTip(tr_("webhook_lan_switch"));
    connect(m_lan, &ToggleSwitch::clicked, this, [this](bool on) {
        m_lan->setChecked(on);
        updateControls();
    });
    lanRow->addWidget(m_lan);
    lanRow->addWidget(Kit::label(tr_("webhook_lan_switch"), c.onSurfaceVariant, 12));
    flow->addWidget(lanBox);

    m_toggle = Kit::filledButton(kHookSky, QStringLiteral("play_arrow"), QStringLiteral("Start"));
    m_toggle->setObjectName(QStringLiteral("hookToggle"));
    connect(m_toggle, &QPushButton::clicked, this, &WebhookInspectorScreen::_toggle);
    flow->addWidget(m_toggle);

    m_statusChip = new QWidget;
    m_statusChip->setObjectName(QStringLiteral("hookStatusChip"));
    m_statusChip->setAttribute(Qt::WA_StyledBackground);
    auto *chipRow = new QHBoxLayout(m_statusChip);
    chipRow->setContentsMargins(10, 4, 10, 4);
    chipRow->setSpacing(6);
    m_statusDot = new QLabel(m_statusChip);
    m_statusDot->setFixedSize(8, 8);
    chipRow->addWidget(m_statusDot);
    m_statusText = Kit::label(QString(), c.onSurfaceVariant, 12, QFont::DemiBold, m_statusChip);
    m_statusText->setObjectName(QStringLiteral("hookStatus"));
    chipRow->addWidget(m_statusText);
    flow->addWidget(m_statusChip);

    m_addressChip = new QPushButton;
    m_addressChip->setObjectName(QStringLiteral("hookAddress"));
    m_addressChip->setCursor(Qt::PointingHandCursor);
    m_addressChip->setFlat(true);
    auto *addressRow = new QHBoxLayout(m_addressChip);
    addressRow->setContentsMargins(10, 4, 10, 4);
    addressRow->setSpacing(6);
    addressRow->addWidget(Kit::iconLabel(QStringLiteral("link"), kHookSky, 14, m_addressChip));
    m_addressText = Kit::label(QString(), c.onSurface, hookMono(12), m_addressChip);
    m_addressText->setObjectName(QStringLiteral("hookAddressText"));
    addressRow->addWidget(m_addressText);
    addressRow->addWidget(Kit::iconLabel(QStringLiteral("content_copy"), c.onSurfaceVariant, 14, m_addressChip));
    for (QWidget *w : m_addressChip->findChildren<QWidget *>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_addressChip, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(QStringLiteral("http://localhost:") + m_port->text().trimmed());
        _snack(tr_("webhook_url_copied"));
    });
    flow->addWidget(m_addressChip);

    m_forwardChip = Kit::pill(kHookSky, QStringLiteral("reply"), QStringLiteral("Auto-response"));
    m_forwardChip->setObjectName(QStringLiteral("hookForwardChip"));
    m_forwardChip->setCheckable(true);
    connect(m_forwardChip, &QPushButton::clicked, this, [this](bool on) { setForwarding(on); });
    flow->addWidget(m_forwardChip);

    m_forwardFields = new QWidget;
    auto *fwdRow = new QHBoxLayout(m_forwardFields);
    fwdRow->setContentsMargins(0, 0, 0, 0);
    m_forwardUrl = hookField(QStringLiteral("hookForwardUrl"), QStringLiteral("http://localhost:3000"), QStringLiteral("Forward URL"), 260);
    fwdRow->addWidget(hookLabelled(QStringLiteral("Forward URL"), m_forwardUrl));
    flow->addWidget(m_forwardFields);
    m_status = hookField(QStringLiteral("hookReplyStatus"), QStringLiteral("200"), QStringLiteral("Status"), 50);
    m_status->setMaximumWidth(70);
    m_contentType = hookField(QStringLiteral("hookReplyType"), QStringLiteral("application/json"), QStringLiteral("Content-Type"), 150);
    m_body = hookField(QStringLiteral("hookReplyBody"), QStringLiteral("{\"ok\":true}"), QStringLiteral("Response body"), 180);
    // Each field wraps on its own in a narrow window.
    m_replyParts = {hookLabelled(QStringLiteral("Status"), m_status), hookLabelled(QStringLiteral("Content-Type"), m_contentType),
                    hookLabelled(QStringLiteral("Response body"), m_body)};
    for (QWidget *part : m_replyParts) flow->addWidget(part);
    for (QLineEdit *f : {m_status, m_contentType, m_body, m_forwardUrl}) connect(f, &QLineEdit::textChanged, this, &WebhookInspectorScreen::pushReply);
    connect(m_port, &QLineEdit::textChanged, this, &WebhookInspectorScreen::updateControls);
    col->addWidget(flowBox);

    m_lanWarning = Kit::paragraph(tr_("webhook_lan_warning"), c.error, 12, QFont::Normal, box);
    m_lanWarning->setObjectName(QStringLiteral("hookLanWarning"));
    col->addWidget(m_lanWarning);
    return box;
}

void WebhookInspectorScreen::updateControls() {
    const auto &c = AppTheme::colors();
    const bool on = m_server->running();
    m_port->setEnabled(!on);
    m_lan->setEnabled(!on);
    m_toggle->setEnabled(!m_starting);
    m_toggle->setText(Kit::buttonText(on ? QStringLiteral("Stop") : QStringLiteral("Start")));
    Kit::setButtonIcon(m_toggle, on ? QStringLiteral("stop") : QStringLiteral("play_arrow"), Qt::white);
    m_toggle->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;padding:6px 14px;font-weight:600;}"
                                           "QPushButton:disabled{background:%2;}")
                                .arg(AppTheme::css(on ? c.error : kHookSky), AppTheme::css(c.outline)));
    const QColor dot = on ? kHookGreen : c.outline;
    m_statusDot->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(AppTheme::css(dot)));
    m_statusText->setText(on ? tr_("webhook_listening") : tr_("webhook_stopped"));
    Kit::setTextColor(m_statusText, on ? kHookGreen : c.onSurfaceVariant);
    m_statusChip->setStyleSheet(QStringLiteral("#hookStatusChip{background:%1;border-radius:12px;}").arg(AppTheme::css(AppTheme::withOpacity(dot, 0.14))));
    const QString port = m_port->text().trimmed();
    QString address = QStringLiteral("http://localhost:") + port;
    if (m_lanAddress && m_lan->isChecked()) address += QStringLiteral("  ·  LAN: http://") + *m_lanAddress + u':' + port;
    m_addressText->setText(address);
    m_addressChip->setVisible(on);
    m_addressChip->setMinimumSize(m_addressChip->layout()->sizeHint());
    m_lanWarning->setVisible(m_lan->isChecked());
    m_forwardChip->setText(Kit::buttonText(m_forwarding ? tr_("webhook_forward_to_target") : QStringLiteral("Auto-response")));
    Kit::setButtonIcon(m_forwardChip, m_forwarding ? QStringLiteral("call_split") : QStringLiteral("reply"), kHookSky);
    m_forwardFields->setVisible(m_forwarding);
    for (QWidget *part : m_replyParts) part->setVisible(!m_forwarding);
}

bool WebhookInspectorScreen::wide() const { return window()->width() >= kWideWidth; }

void WebhookInspectorScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool w = wide();
    if (m_lastWindowWidth < 0 || (m_lastWindowWidth >= kWideWidth) != w) {
        m_lastWindowWidth = window()->width();
        redraw();
    }
    m_lastWindowWidth = window()->width();
}

void WebhookInspectorScreen::redraw() {
    m_redrawSoon->stop();
    Kit::clearLayout(m_contentLayout, Kit::ClearMode::Detach);
    m_clear->setVisible(!m_captures.isEmpty());
    const bool valid = m_selected >= 0 && m_selected < m_captures.size();
    if (wide()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        QWidget *l = list();
        l->setFixedWidth(kListWidth);
        row->addWidget(l);
        row->addWidget(Kit::divider(nullptr, QColor(), Qt::Vertical));
        row->addWidget(valid ? detail(m_captures[m_selected], false) : empty(), 1);
        m_contentLayout->addLayout(row, 1);
    } else {
        m_contentLayout->addWidget(valid ? detail(m_captures[m_selected], true) : list(), 1);
    }
}

QWidget *WebhookInspectorScreen::empty() {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("hookEmpty"));
    auto *col = new QVBoxLayout(box);
    col->addStretch(1);
    col->addWidget(Kit::iconLabel(QStringLiteral("webhook"), AppTheme::withOpacity(c.onSurfaceVariant, 0.35), 56), 0, Qt::AlignHCenter);
    auto *hint = Kit::paragraph(tr_("webhook_empty_hint"), c.onSurfaceVariant, 14);
    hint->setAlignment(Qt::AlignCenter);
    col->addWidget(hint);
    auto *sub = Kit::paragraph(tr_("webhook_empty_sub"), AppTheme::withOpacity(c.onSurfaceVariant, 0.7), 12);
    sub->setAlignment(Qt::AlignCenter);
    col->addWidget(sub);
    col->addStretch(1);
    return box;
}

QWidget *WebhookInspectorScreen::list() {
    if (m_captures.isEmpty()) return empty();
    const auto &c = AppTheme::colors();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("hookList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < m_captures.size(); ++i) {
        const WebhookCapture &cap = m_captures[i];
        auto *row = new Kit::TapRow([this, i] { select(i); });
        row->setObjectName(QStringLiteral("hookRow"));
        row->setAttribute(Qt::WA_StyledBackground);
        const bool chosen = i == m_selected;
        row->setStyleSheet(chosen ? QStringLiteral("#hookRow{background:%1;border-left:3px solid %2;}")
                                        .arg(AppTheme::css(AppTheme::withOpacity(kHookSky, 0.10)), AppTheme::css(kHookSky))
                                  : QStringLiteral("#hookRow{border-left:3px solid transparent;}"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(10, 7, 12, 7);
        h->setSpacing(10);
        h->addWidget(hookBadge(cap.method), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *path = new ElidedLabel(cap.path);
        path->setFont(hookMono(12));
        Kit::setTextColor(path, c.onSurface);
        texts->addWidget(path);
        const QString line = u'#' + QString::number(cap.id) + QStringLiteral(" · ") + WebhookText::time(cap.time) + QStringLiteral(" · ") + cap.remote;
        texts->addWidget(Kit::label(line, c.onSurfaceVariant, 11));
        h->addLayout(texts, 1);
        row->setProperty("hookText", cap.method + u' ' + cap.path + u' ' + line);
        rows->addWidget(row);
        rows->addWidget(Kit::divider(content));
    }
    rows->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

QWidget *WebhookInspectorScreen::detail(const WebhookCapture &cap, bool back) {
    const auto &c = AppTheme::colors();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("hookDetail"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    if (back) {
        auto *b = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QString(), 20);
        b->setObjectName(QStringLiteral("hookBack"));
        connect(b, &QPushButton::clicked, this, [this] { select(-1); });
        head->addWidget(b);
    }
    head->addWidget(hookBadge(cap.method));
    auto *path = new ElidedLabel(cap.path);
    path->setFont(hookMono(14, QFont::DemiBold));
    Kit::setTextColor(path, c.onSurface);
    head->addWidget(path, 1);
    auto *curl = Kit::iconButton(QStringLiteral("terminal"), c.onSurfaceVariant, tr_("webhook_copy_as_curl"), 18);
    curl->setObjectName(QStringLiteral("hookCurl"));
    connect(curl, &QPushButton::clicked, this, [this, cap] {
        QApplication::clipboard()->setText(_asCurl(cap));
        _snack(tr_("webhook_curl_copied"));
    });
    head->addWidget(curl);
    auto *replay = Kit::iconButton(QStringLiteral("replay"), c.onSurfaceVariant, tr_("webhook_replay_to_forward_url"), 18);
    replay->setObjectName(QStringLiteral("hookReplay"));
    connect(replay, &QPushButton::clicked, this, [this, cap] { _replay(cap); });
    head->addWidget(replay);
    col->addLayout(head);
    col->addSpacing(6);
    auto *meta = Kit::label(u'#' + QString::number(cap.id) + QStringLiteral(" · ") + WebhookText::detailTime(cap.time, cap.microseconds) +
                                QStringLiteral(" · ") + tr_("webhook_from") + u' ' + cap.remote,
                            c.onSurfaceVariant, 11);
    meta->setObjectName(QStringLiteral("hookMeta"));
    col->addWidget(meta);
    QStringList texts{meta->text()};
    const auto heading = [&](const QString &title) {
        col->addSpacing(16);
        col->addWidget(Kit::caption(title, c.onSurfaceVariant, 11, QFont::Bold, 0.8));
        col->addSpacing(6);
        texts << title;
    };
    const auto code = [&](const QString &text) {
        auto *block = new QPlainTextEdit(text);
        block->setObjectName(QStringLiteral("hookCode"));
        block->setReadOnly(true);
        block->setFont(hookMono(12));
        block->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        block->setStyleSheet(QStringLiteral("QPlainTextEdit{background:%1;color:%2;border:1px solid %3;border-radius:8px;padding:6px;}")
                                 .arg(AppTheme::css(c.surfaceContainerLowest), AppTheme::css(c.onSurface), AppTheme::css(c.outlineVariant)));
        const int lines = qBound(1, int(text.count(u'\n')) + 1, 18);
        block->setFixedHeight(int(QFontMetrics(block->font()).lineSpacing() * 1.45 * lines) + 20);
        col->addWidget(block);
        texts << text;
    };
    if (!cap.query.isEmpty()) {
        heading(QStringLiteral("QUERY"));
        code(cap.query);
    }
    heading(QStringLiteral("HEADERS"));
    QStringList lines;
    for (const auto &h : cap.headers) lines << h.first + QStringLiteral(": ") + h.second;
    code(lines.join(u'\n'));
    heading(QStringLiteral("BODY"));
    code(cap.body.trimmed().isEmpty() ? tr_("webhook_empty_paren") : cap.isJson() ? WebhookText::pretty(cap.body) : cap.body);
    col->addStretch(1);
    scroll->setWidget(content);
    scroll->setProperty("hookTexts", texts);
    return scroll;
}

QStringList WebhookInspectorScreen::listTexts() const {
    QStringList out;
    for (const QWidget *w : m_content->findChildren<QWidget *>(QStringLiteral("hookRow"))) out << w->property("hookText").toString();
    return out;
}

QStringList WebhookInspectorScreen::detailTexts() const {
    const QWidget *d = m_content->findChild<QWidget *>(QStringLiteral("hookDetail"));
    return d ? d->property("hookTexts").toStringList() : QStringList();
}

WF_TOOL_SCREEN(webhook, [](const ToolScreenContext &) -> QWidget * { return new WebhookInspectorScreen(); });
