#include "presentation/screens/websocket_tester/websocket_tester_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QSslConfiguration>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebSocket>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/websocket/ws_text.h"
#include "platform/preferences.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/websocket_tester/ws_message_list.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/overlay_panel.h"

namespace {

const QColor kWsPurple = QColor::fromRgba(0xFF8B5CF6);
const QColor kWsAmber = QColor::fromRgba(0xFFF59E0B);
const QColor kWsGreen = QColor::fromRgba(0xFF10B981);
constexpr int kDefaultHandshakeMs = 15000;
constexpr int kDefaultLineLimit = 10000;

QLabel *statChip(QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::RichText);
    return l;
}

void setStat(QLabel *chip, const QString &label, const QString &value) {
    const auto &c = AppTheme::colors();
    chip->setText(QStringLiteral("<span style='color:%1'>%2: </span><b style='color:%3'>%4</b>")
                      .arg(AppTheme::css(c.onSurfaceVariant), label.toHtmlEscaped(), AppTheme::css(c.onSurface), value.toHtmlEscaped()));
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 8px; padding: 4px 8px; }")
                            .arg(AppTheme::css(c.surfaceContainerHigh), AppTheme::css(c.outlineVariant)));
}

} // namespace

QString WebSocketTesterScreen::defaultEchoUrl() { return QStringLiteral("wss://echo.websocket.org"); }

QString WebSocketTesterScreen::echoUrl() {
    const QString set = Preferences::instance().getString(QString::fromLatin1(kEchoUrlKey), QString()).trimmed();
    return set.isEmpty() ? defaultEchoUrl() : set;
}

QStringList WebSocketTesterScreen::defaultSavedUrls() { return {echoUrl(), QStringLiteral("ws://localhost:8080/ws")}; }

WebSocketTesterScreen::WebSocketTesterScreen(ApiWorkspaceProvider &workspace, Options options, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_options(std::move(options)), m_handshakeTimer(new QTimer(this)),
      m_reconnectTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("webSocketTester"));
    if (m_options.handshakeTimeoutMs < 0)
        m_options.handshakeTimeoutMs =
            std::max(1000, Preferences::instance().getInt(QString::fromLatin1(kHandshakeTimeoutKey), kDefaultHandshakeMs));
    if (m_options.lineLimit < 0)
        m_options.lineLimit = std::max(100, Preferences::instance().getInt(QString::fromLatin1(kLineLimitKey), kDefaultLineLimit));
    m_model = new WsMessageModel(m_options.lineLimit, this);
    m_delegate = new WsBubbleDelegate(this);
    m_handshakeTimer->setSingleShot(true);
    m_reconnectTimer->setSingleShot(true);
    connect(m_handshakeTimer, &QTimer::timeout, this, [this] {
        if (!m_connecting) return;
        detach();
        failConnect(tr_("wstest_handshake_timeout").arg(m_options.handshakeTimeoutMs / 1000.0, 0, 'g', 3));
    });
    connect(m_reconnectTimer, &QTimer::timeout, this, [this] {
        // Stands back while another attempt is under way or a connection is open.
        if (shown() && !m_connected && !m_connecting && m_autoReconnect) connectNow();
    });
    connect(m_delegate, &WsBubbleDelegate::copyRequested, this, [](const QString &text) { QApplication::clipboard()->setText(text); });
    buildUi();
    connect(&m_workspace, &Store::changed, this, [this] { redraw(); });
    // Loaded on the next turn: opening the screen does not wait for the store.
    QTimer::singleShot(0, this, [this] { loadSavedUrls(); });
    redraw();
}

WebSocketTesterScreen::~WebSocketTesterScreen() {
    m_disposed = true;
    if (!m_socket) return;
    // Silent and not waited for: the socket closes with 1000 on its own and then goes.
    QWebSocket *socket = m_socket;
    socket->disconnect(this);
    socket->setParent(nullptr);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(5000, socket, &QObject::deleteLater);
        socket->close(QWebSocketProtocol::CloseCodeNormal);
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

// ---- saved addresses ----

void WebSocketTesterScreen::loadSavedUrls() {
    const auto stored = Preferences::instance().getStringList(QString::fromLatin1(kSavedUrlsKey));
    m_savedUrls = stored ? *stored : defaultSavedUrls();
    redraw();
}

void WebSocketTesterScreen::saveCurrentUrl() {
    const QStringList next = WsText::savedUrlsAfter(m_savedUrls, m_url->text());
    if (next == m_savedUrls) return;
    m_savedUrls = next;
    Preferences::instance().setStringList(QString::fromLatin1(kSavedUrlsKey), m_savedUrls);
    redraw();
}

// ---- connection ----

void WebSocketTesterScreen::connectNow() {
    const QString typed = m_url->text().trimmed();
    if (typed.isEmpty() || m_connected || m_connecting) return;
    m_resolved = m_workspace.replaceVariables(typed);
    m_connecting = true;
    m_status = QStringLiteral("Connecting...");
    redraw();
    const QUrl url(m_resolved, QUrl::StrictMode);
    if (!url.isValid()) return failConnect(url.errorString());
    if (url.scheme() != QLatin1String("ws") && url.scheme() != QLatin1String("wss"))
        return failConnect(tr_("wstest_unsupported_scheme").arg(url.scheme()));

    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    if (!m_options.extraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(ssl.caCertificates() + m_options.extraCaCertificates);
        socket->setSslConfiguration(ssl);
    }
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket != m_socket) return;
        m_handshakeTimer->stop();
        m_connectedAt = QDateTime::currentDateTime();
        m_connected = true;
        m_connecting = false;
        m_status = QStringLiteral("Connected");
        m_messageCount = 0;
        m_pingCount = 0;
        redraw();
        addSystemMessage(QStringLiteral("🔗 Connected to ") + m_resolved);
        saveCurrentUrl();
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        ++m_messageCount;
        addMessage(text, false);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &bytes) {
        ++m_messageCount;
        addMessage(WsText::binaryText(bytes), false);
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError) {
        if (socket != m_socket) return;
        const QString text = socket->errorString();
        if (m_connecting) {
            detach();
            return failConnect(text);
        }
        detach();
        addSystemMessage(QStringLiteral("⚠️ Error: ") + text);
        handleDisconnect(false);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket != m_socket) return;
        if (m_connecting) {
            detach();
            return failConnect(socket->errorString());
        }
        detach();
        addSystemMessage(QStringLiteral("🔌 Connection closed by server"));
        handleDisconnect(false);
    });
    m_handshakeTimer->start(m_options.handshakeTimeoutMs);
    socket->open(url);
}

void WebSocketTesterScreen::failConnect(const QString &error) {
    m_handshakeTimer->stop();
    m_connecting = false;
    m_status = QStringLiteral("Failed");
    redraw();
    addSystemMessage(QStringLiteral("❌ Failed to connect: ") + error);
}

// Lets go of the socket: none of its later events reach the tester.
void WebSocketTesterScreen::detach() {
    if (!m_socket) return;
    QWebSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(5000, socket, &QObject::deleteLater);
        socket->close(QWebSocketProtocol::CloseCodeNormal);
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

void WebSocketTesterScreen::disconnectNow(bool silent) {
    m_handshakeTimer->stop();
    detach();
    handleDisconnect(silent);
}

void WebSocketTesterScreen::handleDisconnect(bool silent) {
    if (!shown()) return;
    const bool was = m_connected;
    m_connected = false;
    m_connecting = false;
    m_status = QStringLiteral("Disconnected");
    redraw();
    if (silent || !was) return;
    addSystemMessage(QStringLiteral("🔌 Disconnected"));
    if (m_autoReconnect) {
        addSystemMessage(QStringLiteral("🔄 Auto-reconnecting in 3s..."));
        m_reconnectTimer->start(m_options.reconnectDelayMs);
    }
}

void WebSocketTesterScreen::setAutoReconnect(bool on) {
    m_autoReconnect = on;
    if (!on) m_reconnectTimer->stop();
    redraw();
}

// ---- sending ----

void WebSocketTesterScreen::sendMessage() {
    const QString text = m_editor->toPlainText();
    if (text.isEmpty() || !m_connected || !m_socket) return;
    const qint64 sent = m_socket->sendTextMessage(text);
    if (sent < text.toUtf8().size() || m_socket->state() != QAbstractSocket::ConnectedState) {
        addSystemMessage(QStringLiteral("❌ Send failed: ") + (m_socket ? m_socket->errorString() : QString()));
        return; // the editor keeps the text
    }
    addMessage(text, true);
    m_editor->clear();
    ++m_messageCount;
    redraw();
}

bool WebSocketTesterScreen::hasUnsavedChanges() const { return !m_editor->toPlainText().trimmed().isEmpty(); }

QString WebSocketTesterScreen::unsavedSummary() const {
    return QStringLiteral("WebSocket Tester: ") + m_editor->toPlainText().trimmed().section(QLatin1Char('\n'), 0, 0).left(60);
}

QFuture<bool> WebSocketTesterScreen::saveUnsavedChanges() {
    if (!m_connected) {
        addSystemMessage(QStringLiteral("⚠️ ") + tr_("wstest_unsent_not_connected"));
        return async::ready(false);
    }
    sendMessage();
    return async::ready(m_editor->toPlainText().isEmpty());
}

void WebSocketTesterScreen::discardUnsavedChanges() { m_editor->clear(); }

void WebSocketTesterScreen::sendPing() {
    if (!m_connected || !m_socket) return;
    const QString ping = WsText::pingText(QDateTime::currentMSecsSinceEpoch());
    if (m_socket->sendTextMessage(ping) < ping.toUtf8().size()) {
        addSystemMessage(QStringLiteral("❌ Send failed: ") + m_socket->errorString());
        return;
    }
    ++m_pingCount;
    addMessage(ping, true);
}

void WebSocketTesterScreen::formatEditor() { m_editor->setPlainText(WsText::tryFormatJson(m_editor->toPlainText())); }

void WebSocketTesterScreen::clearMessages() {
    m_model->clear();
    redraw();
}

// ---- lines ----

void WebSocketTesterScreen::addMessage(const QString &text, bool sent) {
    m_model->append({text, sent, QDateTime::currentDateTime(), false});
    redrawSoon();
    scrollToBottom();
}

void WebSocketTesterScreen::addSystemMessage(const QString &text) {
    m_model->append({text, false, QDateTime::currentDateTime(), true});
    redraw();
    scrollToBottom();
}

// Lines that come in a burst share one redraw a frame later, so a busy peer does not cost a
// redraw per message.
void WebSocketTesterScreen::redrawSoon() {
    if (m_redrawQueued) return;
    m_redrawQueued = true;
    QTimer::singleShot(16, this, [this] {
        m_redrawQueued = false;
        redraw();
    });
}

void WebSocketTesterScreen::scrollToBottom() {
    // After the next frame, when the new row has its height; one scroll for a burst of lines.
    if (m_scrollQueued) return;
    m_scrollQueued = true;
    QTimer::singleShot(16, this, [this] {
        m_scrollQueued = false;
        QScrollBar *bar = m_list->verticalScrollBar();
        if (bar->property("wsAnimating").toBool()) return;
        auto *anim = new QPropertyAnimation(bar, "value", bar);
        anim->setDuration(200);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        anim->setStartValue(bar->value());
        anim->setEndValue(bar->maximum());
        bar->setProperty("wsAnimating", true);
        connect(anim, &QPropertyAnimation::finished, bar, [bar] {
            bar->setProperty("wsAnimating", false);
            bar->setValue(bar->maximum()); // rows that came during the animation
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

QStringList WebSocketTesterScreen::lineTexts() const {
    QStringList out;
    for (int i = 0; i < m_model->rowCount(); ++i) out << m_model->at(i).text;
    return out;
}

QString WebSocketTesterScreen::connectedDuration() const {
    if (!m_connectedAt.isValid()) return QString();
    return WsText::connectedDuration(m_connectedAt.msecsTo(QDateTime::currentDateTime()));
}

// ---- environment picker ----

void WebSocketTesterScreen::showEnvPicker() {
    const auto &c = AppTheme::colors();
    auto *sheet = new OverlayPanel(this, OverlayPanel::Placement::bottomSheet, QSize(640, 640), 0.5);
    sheet->setObjectName(QStringLiteral("wsEnvPicker"));
    sheet->setFitContent(true);
    auto *col = sheet->bodyLayout();
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(4);
    col->addWidget(Kit::label(tr_("wstest_choose_environment"), c.onSurface, Kit::pt(12), QFont::Bold, sheet->body()));
    const auto active = m_workspace.activeEnvId();
    auto entry = [&](const QString &icon, const QString &name, const QString &sub, bool checked, std::optional<QString> id) {
        auto *b = new QPushButton(sheet->body());
        b->setObjectName(QStringLiteral("wsEnvEntry"));
        b->setProperty("envId", id.value_or(QString()));
        b->setCursor(Qt::PointingHandCursor);
        b->setFlat(true);
        b->setMinimumHeight(sub.isEmpty() ? 40 : 52);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 8px; padding: 4px 8px; }"
                                        "QPushButton:hover { background: %1; }")
                             .arg(AppTheme::css(c.surfaceContainerHigh)));
        auto *row = new QHBoxLayout(b);
        row->setContentsMargins(8, 4, 8, 4);
        row->addWidget(Kit::iconLabel(icon, checked ? c.primary : c.onSurfaceVariant, 18, b));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(Kit::label(name, c.onSurface, Kit::pt(10), checked ? QFont::DemiBold : QFont::Normal, b));
        if (!sub.isEmpty()) texts->addWidget(Kit::label(sub, c.onSurfaceVariant, Kit::pt(8.5), QFont::Normal, b));
        row->addLayout(texts, 1);
        if (checked) row->addWidget(Kit::iconLabel(QStringLiteral("check"), c.primary, 18, b));
        for (QWidget *w : b->findChildren<QWidget *>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(b, &QPushButton::clicked, sheet, [this, sheet, id] {
            (void)m_workspace.setActiveEnvironment(id);
            sheet->close();
        });
        col->addWidget(b);
    };
    for (const ApiEnvironment &env : m_workspace.environments()) {
        int enabled = 0;
        for (const EnvVariable &v : env.variables) enabled += v.enabled ? 1 : 0;
        entry(QStringLiteral("tune"), env.name, QString::number(enabled) + u' ' + tr_("wstest_active_variables"),
              active && *active == env.id, env.id);
    }
    entry(QStringLiteral("block"), QStringLiteral("No Environment"), QString(), false, std::nullopt);
    sheet->open();
}

// ---- layout ----

void WebSocketTesterScreen::buildUi() {
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("wsHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    auto *head = new QVBoxLayout(m_header);
    head->setContentsMargins(12, 10, 12, 10);
    head->setSpacing(10);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    m_back = new QToolButton(m_header);
    m_back->setObjectName(QStringLiteral("wsBack"));
    m_back->setAutoRaise(true);
    connect(m_back, &QToolButton::clicked, this, &WebSocketTesterScreen::backRequested);
    first->addWidget(m_back);
    first->addWidget(Kit::iconLabel(QStringLiteral("cable"), kWsPurple, 20, m_header));
    m_title = Kit::label(QStringLiteral("WebSocket Tester"), AppTheme::colors().onSurface, Kit::pt(12), QFont::Bold, m_header);
    first->addWidget(m_title);
    first->addStretch(1);
    m_envChip = new QPushButton(m_header);
    m_envChip->setObjectName(QStringLiteral("wsEnvChip"));
    m_envChip->setCursor(Qt::PointingHandCursor);
    auto *envRow = new QHBoxLayout(m_envChip);
    envRow->setContentsMargins(8, 2, 10, 2);
    envRow->setSpacing(4);
    envRow->addWidget(Kit::iconLabel(QStringLiteral("tune"), kWsPurple, 14, m_envChip));
    m_envName = Kit::label(QString(), kWsPurple, Kit::pt(8.5), QFont::DemiBold, m_envChip);
    m_envName->setObjectName(QStringLiteral("wsEnvName"));
    envRow->addWidget(m_envName);
    for (QWidget *w : m_envChip->findChildren<QWidget *>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(static_cast<QPushButton *>(m_envChip), &QPushButton::clicked, this, &WebSocketTesterScreen::showEnvPicker);
    first->addWidget(m_envChip);
    m_statusChip = new QWidget(m_header);
    m_statusChip->setObjectName(QStringLiteral("wsStatusChip"));
    m_statusChip->setAttribute(Qt::WA_StyledBackground);
    auto *statusRow = new QHBoxLayout(m_statusChip);
    statusRow->setContentsMargins(10, 3, 10, 3);
    statusRow->setSpacing(6);
    m_statusDot = new QLabel(m_statusChip);
    m_statusDot->setFixedSize(8, 8);
    statusRow->addWidget(m_statusDot);
    m_statusText = Kit::label(QString(), kWsGreen, Kit::pt(8.5), QFont::DemiBold, m_statusChip);
    m_statusText->setObjectName(QStringLiteral("wsStatus"));
    statusRow->addWidget(m_statusText);
    first->addWidget(m_statusChip);
    head->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    auto *bar = new QWidget(m_header);
    bar->setObjectName(QStringLiteral("wsAddressBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(10, 0, 4, 0);
    barRow->setSpacing(6);
    QFont monoBold = AppTheme::monospaceFont(9.5);
    monoBold.setBold(true);
    m_wsLabel = Kit::label(QStringLiteral("WS"), kWsPurple, monoBold, bar);
    barRow->addWidget(m_wsLabel);
    m_url = new QLineEdit(echoUrl(), bar);
    m_url->setObjectName(QStringLiteral("wsUrl"));
    m_url->setPlaceholderText(echoUrl());
    m_url->setFont(AppTheme::monospaceFont(9.5));
    m_url->setFrame(false);
    connect(m_url, &QLineEdit::returnPressed, this, [this] {
        if (!m_connected) connectNow();
    });
    barRow->addWidget(m_url, 1);
    m_savedMenu = new QToolButton(bar);
    m_savedMenu->setObjectName(QStringLiteral("wsSavedUrls"));
    m_savedMenu->setAutoRaise(true);
    m_savedMenu->setToolTip(tr_("wstest_saved_url"));
    m_savedMenu->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_savedMenu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        for (const QString &u : m_savedUrls) {
            QAction *a = menu->addAction(u);
            a->setFont(AppTheme::monospaceFont(9));
            connect(a, &QAction::triggered, this, [this, u] { m_url->setText(u); });
        }
    });
    m_savedMenu->setMenu(menu);
    barRow->addWidget(m_savedMenu);
    second->addWidget(bar, 1);
    m_connectButton = new QPushButton(m_header);
    m_connectButton->setObjectName(QStringLiteral("wsConnect"));
    m_connectButton->setCursor(Qt::PointingHandCursor);
    m_connectButton->setMinimumWidth(132);
    connect(m_connectButton, &QPushButton::clicked, this, [this] {
        if (m_connected)
            disconnectNow(false);
        else if (!m_connecting)
            connectNow();
    });
    second->addWidget(m_connectButton);
    head->addLayout(second);
    root->addWidget(m_header);
    root->addWidget(Kit::divider(this));

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto *messages = new QWidget(this);
    auto *mcol = new QVBoxLayout(messages);
    mcol->setContentsMargins(0, 0, 0, 0);
    mcol->setSpacing(0);
    m_messagesBar = new QWidget(messages);
    auto *mbar = new QHBoxLayout(m_messagesBar);
    mbar->setContentsMargins(14, 8, 10, 8);
    mbar->setSpacing(6);
    mbar->addWidget(Kit::iconLabel(QStringLiteral("chat"), AppTheme::colors().onSurfaceVariant, 16, m_messagesBar));
    m_messagesTitle = Kit::label(QStringLiteral("Messages"), AppTheme::colors().onSurface, Kit::pt(9.5), QFont::DemiBold, m_messagesBar);
    mbar->addWidget(m_messagesTitle);
    mbar->addStretch(1);
    m_clear = Kit::textButton(QStringLiteral("Clear"), m_messagesBar);
    m_clear->setObjectName(QStringLiteral("wsClear"));
    connect(m_clear, &QPushButton::clicked, this, &WebSocketTesterScreen::clearMessages);
    mbar->addWidget(m_clear);
    mcol->addWidget(m_messagesBar);
    m_list = new QListView(messages);
    m_list->setObjectName(QStringLiteral("wsMessages"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMouseTracking(true);
    m_list->setLayoutMode(QListView::Batched); // a long list lays out in steps, the window stays live
    mcol->addWidget(m_list, 1);
    m_emptyState = new QWidget(messages);
    m_emptyState->setObjectName(QStringLiteral("wsEmpty"));
    auto *ecol = new QVBoxLayout(m_emptyState);
    ecol->addStretch(1);
    auto *forum = Kit::iconLabel(QStringLiteral("forum"), AppTheme::withOpacity(AppTheme::colors().onSurfaceVariant, 0.4), 56, m_emptyState);
    forum->setAlignment(Qt::AlignCenter);
    ecol->addWidget(forum);
    auto *none = Kit::label(tr_("wstest_no_messages_yet"), AppTheme::colors().onSurfaceVariant, Kit::pt(10), QFont::Normal, m_emptyState);
    none->setAlignment(Qt::AlignCenter);
    ecol->addWidget(none);
    ecol->addStretch(1);
    mcol->addWidget(m_emptyState, 1);
    body->addWidget(messages, 1);
    body->addWidget(Kit::divider(this, QColor(), Qt::Vertical));

    m_sendPanel = new QWidget(this);
    m_sendPanel->setObjectName(QStringLiteral("wsSendPanel"));
    m_sendPanel->setFixedWidth(280);
    auto *scol = new QVBoxLayout(m_sendPanel);
    scol->setContentsMargins(14, 12, 14, 12);
    scol->setSpacing(10);
    auto *stats = new QHBoxLayout;
    stats->setSpacing(6);
    m_msgsChip = statChip(m_sendPanel);
    m_msgsChip->setObjectName(QStringLiteral("wsStatMsgs"));
    m_pingChip = statChip(m_sendPanel);
    m_pingChip->setObjectName(QStringLiteral("wsStatPing"));
    m_upChip = statChip(m_sendPanel);
    m_upChip->setObjectName(QStringLiteral("wsStatUp"));
    stats->addWidget(m_msgsChip);
    stats->addWidget(m_pingChip);
    stats->addWidget(m_upChip);
    stats->addStretch(1);
    scol->addLayout(stats);
    m_sendLabel = Kit::label(QStringLiteral("Send Message"), AppTheme::colors().onSurface, Kit::pt(9.5), QFont::DemiBold, m_sendPanel);
    scol->addWidget(m_sendLabel);
    m_editor = new QPlainTextEdit(m_sendPanel);
    m_editor->setObjectName(QStringLiteral("wsEditor"));
    m_editor->setFont(AppTheme::monospaceFont(9.5));
    m_editor->setPlaceholderText(QStringLiteral("{\"type\": \"ping\"}"));
    scol->addWidget(m_editor, 1);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(6);
    m_format = Kit::outlinedButton(AppTheme::colors().onSurfaceVariant, QStringLiteral("data_object"), QString(), m_sendPanel);
    m_format->setObjectName(QStringLiteral("wsFormat"));
    m_format->setToolTip(QStringLiteral("Format JSON"));
    connect(m_format, &QPushButton::clicked, this, &WebSocketTesterScreen::formatEditor);
    m_ping = Kit::outlinedButton(kWsPurple, QStringLiteral("network_ping"), QString(), m_sendPanel);
    m_ping->setObjectName(QStringLiteral("wsPing"));
    m_ping->setToolTip(tr_("wstest_send_ping_json"));
    connect(m_ping, &QPushButton::clicked, this, &WebSocketTesterScreen::sendPing);
    m_send = Kit::filledButton(AppTheme::colors().primary, QStringLiteral("send"), QStringLiteral("Send"), m_sendPanel);
    m_send->setObjectName(QStringLiteral("wsSend"));
    connect(m_send, &QPushButton::clicked, this, &WebSocketTesterScreen::sendMessage);
    actions->addWidget(m_format);
    actions->addWidget(m_ping);
    actions->addStretch(1);
    actions->addWidget(m_send);
    scol->addLayout(actions);
    auto *autoRow = new QHBoxLayout;
    m_autoSwitch = new ToggleSwitch(false, m_sendPanel);
    m_autoSwitch->setObjectName(QStringLiteral("wsAutoReconnect"));
    connect(m_autoSwitch, &ToggleSwitch::clicked, this, [this](bool on) { setAutoReconnect(on); });
    autoRow->addWidget(m_autoSwitch);
    m_autoLabel = Kit::label(QStringLiteral("Auto-reconnect"), AppTheme::colors().onSurface, Kit::pt(9), QFont::Normal, m_sendPanel);
    autoRow->addWidget(m_autoLabel, 1);
    scol->addLayout(autoRow);
    body->addWidget(m_sendPanel);
    root->addLayout(body, 1);
    restyle();
}

void WebSocketTesterScreen::restyle() {
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#webSocketTester { background: %1; }").arg(AppTheme::css(c.surface)));
    m_header->setStyleSheet(QStringLiteral("#wsHeader { background: %1; }").arg(AppTheme::css(c.surface)));
    m_back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), c.onSurface, 20));
    m_savedMenu->setIcon(MaterialIcons::icon(QStringLiteral("history"), c.onSurfaceVariant, 18));
    m_header->findChild<QWidget *>(QStringLiteral("wsAddressBar"))
        ->setStyleSheet(QStringLiteral("#wsAddressBar { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                       "QLineEdit { background: transparent; border: none; color: %3; padding: 8px 0; }"
                                       "QToolButton { border: none; }")
                            .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant), AppTheme::css(c.onSurface)));
    m_envChip->setStyleSheet(QStringLiteral("#wsEnvChip { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                 .arg(AppTheme::css(AppTheme::withOpacity(kWsPurple, 0.10)), AppTheme::css(AppTheme::withOpacity(kWsPurple, 0.35))));
    m_list->setStyleSheet(QStringLiteral("QListView { background: %1; border: none; }").arg(AppTheme::css(c.surface)));
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: 6px; }")
                                .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.onSurface), AppTheme::css(c.outlineVariant)));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
}

void WebSocketTesterScreen::redraw() {
    m_redrawQueued = false;
    const auto &c = AppTheme::colors();
    const QColor tone = m_connected ? kWsGreen : m_connecting ? kWsAmber : c.error;
    const QString look = m_status + u'|' + tone.name() + u'|' + c.primary.name() + u'|' + QString::number(int(m_connected)) +
                         QString::number(int(m_connecting));
    if (look != m_look) {
        m_look = look;
        restyleState(tone);
    }
    const auto env = m_workspace.activeEnv();
    m_envChip->setVisible(env.has_value());
    if (env) m_envName->setText(env->name);
    m_url->setEnabled(!m_connected && !m_connecting);
    m_savedMenu->setEnabled(!m_connected);
    m_connectButton->setEnabled(!m_connecting);
    const bool empty = m_model->rowCount() == 0;
    m_list->setVisible(!empty);
    m_emptyState->setVisible(empty);
    m_clear->setVisible(!empty);
    setStat(m_msgsChip, QStringLiteral("Msgs"), QString::number(m_messageCount));
    setStat(m_pingChip, QStringLiteral("Ping"), QString::number(m_pingCount));
    m_upChip->setVisible(m_connected);
    if (m_connected) setStat(m_upChip, QStringLiteral("Up"), connectedDuration());
    m_ping->setEnabled(m_connected);
    m_send->setEnabled(m_connected);
    m_autoSwitch->setChecked(m_autoReconnect);
    emit changed();
}

// The looks that follow the connection's state: set only when that state changed.
void WebSocketTesterScreen::restyleState(const QColor &tone) {
    const auto &c = AppTheme::colors();
    Kit::setTextColor(m_statusText, tone);
    m_statusDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(AppTheme::css(tone)));
    m_statusChip->setStyleSheet(QStringLiteral("#wsStatusChip { background: %1; border-radius: 10px; }")
                                    .arg(AppTheme::css(AppTheme::withOpacity(tone, 0.12))));
    const QString icon = m_connecting ? QStringLiteral("hourglass_empty") : m_connected ? QStringLiteral("link_off") : QStringLiteral("link");
    const QString label = m_connecting ? QStringLiteral("Connecting...") : m_connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect");
    const QColor fill = m_connecting ? c.outlineVariant : m_connected ? c.error : c.primary;
    m_connectButton->setText(Kit::buttonText(label));
    Kit::setButtonIcon(m_connectButton, icon, c.onPrimary);
    m_connectButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                                  " padding: 9px 16px; font-weight: 600; }")
                                       .arg(AppTheme::css(fill), AppTheme::css(c.onPrimary)));
}

void WebSocketTesterScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // A theme switch: once, on the next turn (the style sheets set here change the palette too).
    if (event->type() == QEvent::PaletteChange && !m_restyleQueued) {
        m_restyleQueued = true;
        QTimer::singleShot(0, this, [this] {
            restyle();
            m_look.clear();
            redraw();
            m_restyleQueued = false;
        });
    }
}

WF_TOOL_SCREEN(websocket, [](const ToolScreenContext &) -> QWidget * {
    return new WebSocketTesterScreen(stores<ApiWorkspaceProvider>());
});
