#include "presentation/screens/remote_desktop/vnc_viewer_screen.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/providers/remote_desktop_provider.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"

namespace {

int g_toolbarDelayMs = 4000;
const QColor kLive(0x10B981);
const QColor kOffline(0x6B7280);

// The toolbar's ground: 80 % black at the top to transparent.
class VncToolbarGround : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0, 0, 0, 204));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(rect(), g);
    }
};

int buttonBit(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 4;
    case Qt::MiddleButton: return 2;
    default: return 0;
    }
}

QPushButton *toolbarButton(const QString &icon, const QString &text, QWidget *parent) {
    auto *b = Kit::pill(Qt::white, icon, text, 0.10, 0.25, parent);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// ---- desktop view ----

VncDesktopView::VncDesktopView(VncViewerScreen *screen, QWidget *parent) : QWidget(parent), m_screen(screen) {
    setObjectName(QStringLiteral("vncDesktopView"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

void VncDesktopView::setImage(const QImage &image) {
    if (image.cacheKey() == m_image.cacheKey() && !image.isNull()) return;
    m_image = image; // the previous image is released here
    update();
}

void VncDesktopView::setBaseSize(const QSize &size) {
    if (size == m_base) return;
    m_base = size;
    resizeToTransform();
}

void VncDesktopView::setViewTransform(const QTransform &transform) {
    m_transform = transform;
    resizeToTransform();
    update();
}

void VncDesktopView::resizeToTransform() {
    const QRectF mapped = m_transform.mapRect(QRectF(QPointF(0, 0), QSizeF(m_base)));
    resize(qMax(1, int(std::ceil(mapped.right()))), qMax(1, int(std::ceil(mapped.bottom()))));
}

void VncDesktopView::paintEvent(QPaintEvent *) {
    ++m_paints;
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_image.isNull()) return;
    p.setTransform(m_transform);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(VncViewerScreen::fitRect(QSizeF(m_base), QSizeF(m_image.size())), m_image);
}

bool VncDesktopView::keepsKey(const QKeyEvent &event) const {
    if (!m_screen->sendsInput()) return false;
    return (event.modifiers() & Qt::ControlModifier) && TerminalKeyRule::appChord(event).isNone();
}

bool VncDesktopView::event(QEvent *event) {
    if (event->type() == QEvent::ShortcutOverride && m_screen->sendsInput()) {
        // Every key but the application's Ctrl+Shift chords is the remote desktop's.
        auto *key = static_cast<QKeyEvent *>(event);
        if (TerminalKeyRule::appChord(*key).isNone() && VncViewerScreen::_toX11Keysym(*key) != 0) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void VncDesktopView::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) m_screen->_resetToolbarTimer();
    setFocus(Qt::MouseFocusReason);
    const int bit = buttonBit(event->button());
    // A gesture starts with the first button down; the mask stays until the last goes up.
    if (m_gestureBit == 0 && (event->buttons() & ~event->button()) == Qt::NoButton) {
        m_gestureBit = bit == 0 ? -1 : bit;
        m_screen->m_buttonMask |= bit;
        m_screen->sendPointer(event->position(), m_screen->m_buttonMask);
    }
    event->accept();
}

void VncDesktopView::mouseMoveEvent(QMouseEvent *event) {
    if (m_gestureBit != 0 && event->buttons() != Qt::NoButton) m_screen->sendPointer(event->position(), m_screen->m_buttonMask);
    event->accept();
}

void VncDesktopView::mouseReleaseEvent(QMouseEvent *event) {
    if (m_gestureBit != 0 && event->buttons() == Qt::NoButton) {
        if (m_gestureBit > 0) m_screen->m_buttonMask &= ~m_gestureBit;
        m_gestureBit = 0;
        m_screen->sendPointer(event->position(), m_screen->m_buttonMask);
    }
    event->accept();
}

void VncDesktopView::wheelEvent(QWheelEvent *event) {
    const int dy = event->angleDelta().y();
    if (dy == 0) {
        event->ignore();
        return;
    }
    // Qt counts away from the user as positive: that is the wheel going up.
    const int bit = dy > 0 ? 8 : 16;
    m_screen->sendPointer(event->position(), bit);
    m_screen->sendPointer(event->position(), 0);
    event->accept();
}

bool VncDesktopView::handleKey(QKeyEvent *event, bool down) {
    if (!m_screen->sendsInput()) return false;
    const quint32 keysym = VncViewerScreen::_toX11Keysym(*event);
    if (keysym == 0) return false;
    m_screen->sendKey(keysym, down);
    return true;
}

void VncDesktopView::keyPressEvent(QKeyEvent *event) {
    if (handleKey(event, true)) event->accept();
    else QWidget::keyPressEvent(event);
}

void VncDesktopView::keyReleaseEvent(QKeyEvent *event) {
    if (handleKey(event, false)) event->accept();
    else QWidget::keyReleaseEvent(event);
}

// ---- screen ----

VncViewerScreen::VncViewerScreen(RemoteDesktopProfile profile, std::shared_ptr<RfbClient> client, RemoteDesktopProvider &store,
                                 QWidget *parent)
    : QWidget(parent), m_profile(std::move(profile)), m_client(std::move(client)), m_store(store),
      m_status(QStringLiteral("Menghubungkan...")) {
    setObjectName(QStringLiteral("vncViewerScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    m_toolbarTimer.setSingleShot(true);
    connect(&m_toolbarTimer, &QTimer::timeout, this, [this] {
        if (!m_closed && m_connected) setToolbarShown(false);
    });
    buildUi();
    connect(&m_store, &Store::changed, this, &VncViewerScreen::sessionChanged);
    _initializeConnection();
}

VncViewerScreen::~VncViewerScreen() {
    // Leaving in any other way than the close button leaves the session open in the store.
    m_closed = true;
    for (const auto &c : m_subscription) disconnect(c);
}

void VncViewerScreen::setToolbarDelayForTesting(int ms) { g_toolbarDelayMs = ms; }

QRectF VncViewerScreen::fitRect(const QSizeF &view, const QSizeF &image) {
    const qreal W = view.width(), H = view.height(), w = image.width(), h = image.height();
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return {};
    if (w / h > W / H) {
        const qreal drawnH = W * h / w;
        return {0, (H - drawnH) / 2, W, drawnH};
    }
    const qreal drawnW = H * w / h;
    return {(W - drawnW) / 2, 0, drawnW, H};
}

QPoint VncViewerScreen::_screenToServer(const QPointF &local) const {
    if (m_frame.isNull() || m_frameWidth <= 0 || m_frameHeight <= 0) return {0, 0};
    const QPointF undone = m_transform.inverted().map(local);
    const QRectF drawn = fitRect(QSizeF(m_view->baseSize()), QSizeF(m_frameWidth, m_frameHeight));
    if (drawn.isEmpty()) return {0, 0};
    qreal x = (undone.x() - drawn.left()) * m_frameWidth / drawn.width();
    qreal y = (undone.y() - drawn.top()) * m_frameHeight / drawn.height();
    x = qBound(0.0, x, qreal(m_frameWidth - 1));
    y = qBound(0.0, y, qreal(m_frameHeight - 1));
    return {int(std::round(x)), int(std::round(y))}; // std::round: halves away from zero
}

quint32 VncViewerScreen::_toX11Keysym(const QKeyEvent &event) {
    const int key = event.key();
    switch (key) {
    case Qt::Key_Return: return 65293;
    case Qt::Key_Enter: return 65421;
    case Qt::Key_Escape: return 65307;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 65289;
    case Qt::Key_Backspace: return 65288;
    case Qt::Key_Delete: return 65535;
    case Qt::Key_Home: return 65360;
    case Qt::Key_End: return 65367;
    case Qt::Key_PageUp: return 65365;
    case Qt::Key_PageDown: return 65366;
    case Qt::Key_Left: return 65361;
    case Qt::Key_Up: return 65362;
    case Qt::Key_Right: return 65363;
    case Qt::Key_Down: return 65364;
    case Qt::Key_Insert: return 65379;
    case Qt::Key_Shift: return 65505;
    case Qt::Key_Control: return 65507;
    case Qt::Key_Alt: return 65513;
    // Linux reports Super as Meta; Qt swaps Ctrl and Meta on macOS only.
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return 65515;
    case Qt::Key_CapsLock: return 65509;
    case Qt::Key_NumLock: return 65407;
    case Qt::Key_ScrollLock: return 65300;
    case Qt::Key_Print: return 65377;
    case Qt::Key_Space: return 32;
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return quint32(65470 + (key - Qt::Key_F1));
    // Printable keys: Qt's key code is the character; letters travel in lower case and Shift
    // as its own key event.
    if (key >= 32 && key <= 126) {
        if (key >= 'A' && key <= 'Z') return quint32(key - 'A' + 'a');
        return quint32(key);
    }
    return 0;
}

void VncViewerScreen::sendPointer(const QPointF &local, int mask) {
    if (!sendsInput() || !m_client) return;
    const QPoint at = _screenToServer(local);
    m_client->sendPointerEvent(at.x(), at.y(), mask);
}

void VncViewerScreen::sendKey(quint32 keysym, bool down) {
    if (!sendsInput() || !m_client) return;
    m_client->sendKeyEvent(keysym, down);
}

void VncViewerScreen::_initializeConnection() {
    for (const auto &c : m_subscription) disconnect(c);
    m_subscription.clear();
    if (!m_client) return;
    RfbClient *c = m_client.get();
    m_subscription << connect(c, &RfbClient::stateChange, this, &VncViewerScreen::_onRfbEvent);
    m_subscription << connect(c, &RfbClient::framebufferUpdate, this, &VncViewerScreen::_updateImage);
    // The events announced before the subscription are gone: the current state counts as new.
    _onRfbEvent({c->state(), c->state() == RfbState::error ? c->errorMessage() : std::nullopt});
    _resetToolbarTimer();
}

void VncViewerScreen::_onRfbEvent(const RfbStateChange &change) {
    if (m_closed) return;
    const QString host = m_profile.host;
    switch (change.state) {
    case RfbState::disconnected:
        m_connected = false;
        m_status = tr_("vncview_disconnected");
        // A session that ended keeps its reason in sight.
        if (change.message && !change.message->isEmpty()) {
            m_status += QStringLiteral(": ") + *change.message;
            m_error = *change.message;
        }
        break;
    case RfbState::connecting: m_status = tr_("vncview_connecting_to") + QLatin1Char(' ') + host + QStringLiteral("..."); break;
    case RfbState::handshaking: m_status = QStringLiteral("Handshake RFB protocol..."); break;
    case RfbState::authenticating: m_status = tr_("vncview_authenticating"); break;
    case RfbState::initializing: m_status = tr_("vncview_init_framebuffer"); break;
    case RfbState::connected:
        m_connected = true;
        m_status = tr_("vncview_connected");
        m_frameWidth = m_client->width();
        m_frameHeight = m_client->height();
        m_view->setFocus(Qt::OtherFocusReason);
        break;
    case RfbState::error:
        m_connected = false;
        m_status = QStringLiteral("Error: ") + change.message.value_or(QString());
        m_error = change.message.value_or(QString());
        break;
    }
    applyState();
}

void VncViewerScreen::sessionChanged() {
    if (m_closed || m_reconnecting) return;
    const auto sessions = m_store.sessions();
    const auto it = sessions.constFind(m_profile.id);
    if (it == sessions.constEnd() || (*it)->client != m_client) return;
    // The store knows more than the client when the tunnel went first.
    if ((*it)->status == RdConnectionStatus::disconnected && (*it)->error && !(*it)->error->isEmpty() && !m_connected) {
        m_error = *(*it)->error;
        m_status = tr_("vncview_disconnected") + QStringLiteral(": ") + *m_error;
        applyState();
    }
}

void VncViewerScreen::_updateImage(const RfbFramebufferUpdate &update) {
    if (m_closed || update.width <= 0 || update.height <= 0) return;
    // Wrap the bytes on a later turn of the loop, not inside the client's signal; the image
    // shares the buffer (the client's next write detaches), so no pixel is copied here.
    const QPointer<VncViewerScreen> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, update] {
            // Every finished wrap replaces the shown image in turn; none after closing.
            if (!self || self->m_closed) return;
            auto *held = new QByteArray(update.pixels);
            QImage image(reinterpret_cast<const uchar *>(held->constData()), update.width, update.height, update.width * 4,
                         QImage::Format_RGBA8888, [](void *p) { delete static_cast<QByteArray *>(p); }, held);
            self->m_frame = image; // the previous frame goes
            self->m_frameWidth = update.width;
            self->m_frameHeight = update.height;
            self->m_view->setImage(self->m_frame);
            self->applyState();
        },
        Qt::QueuedConnection);
}

void VncViewerScreen::_resetToolbarTimer() {
    m_toolbarTimer.stop();
    if (!m_toolbarVisible) setToolbarShown(true);
    m_toolbarTimer.start(g_toolbarDelayMs);
}

void VncViewerScreen::setToolbarShown(bool shown) {
    m_toolbarVisible = shown;
    m_toolbarFade->stop();
    m_toolbarFade->setStartValue(m_toolbarOpacity->opacity());
    m_toolbarFade->setEndValue(shown ? 1.0 : 0.0);
    m_toolbar->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    m_toolbarFade->start();
}

void VncViewerScreen::applyState() {
    const bool desktop = m_connected && !m_frame.isNull();
    m_main->setCurrentWidget(desktop ? static_cast<QWidget *>(m_scroll) : m_panel);
    m_panelStatus->setText(m_status);
    const bool ended = !m_connected && (m_client == nullptr || m_client->state() == RfbState::disconnected ||
                                        m_client->state() == RfbState::error);
    m_reconnect->setVisible(ended && !m_reconnecting);
    m_panelSpinner->setVisible(!ended || m_reconnecting);
    QString line = m_profile.host + QLatin1Char(':') + QString::number(m_profile.port);
    if (m_profile.useSshTunnel) line += QStringLiteral(" · SSH");
    line += QStringLiteral(" — ") + QString::number(m_frameWidth) + QLatin1Char('x') + QString::number(m_frameHeight);
    m_subtitle->setText(line);
    m_pill->setText(m_connected ? QStringLiteral("● LIVE") : QStringLiteral("OFFLINE"));
    const QColor pill = m_connected ? kLive : kOffline;
    m_pill->setStyleSheet(QStringLiteral("QLabel{background:%1;color:white;border-radius:10px;padding:2px 10px;font-weight:600;}")
                              .arg(AppTheme::css(pill)));
    m_errorPanel->setVisible(m_error.has_value());
    if (m_error) m_errorLabel->setText(*m_error);
    layoutLayers();
    if (!m_connected && !m_toolbarVisible) setToolbarShown(true);
}

void VncViewerScreen::closeSession() {
    if (m_closed) return;
    m_store.disconnectSession(m_profile.id);
    m_closed = true;
    for (const auto &c : m_subscription) disconnect(c);
    m_subscription.clear();
    Q_EMIT closed();
}

void VncViewerScreen::reconnect() {
    if (m_closed || m_reconnecting) return;
    m_reconnecting = true;
    m_error.reset();
    m_status = tr_("vncview_connecting_to") + QLatin1Char(' ') + m_profile.host + QStringLiteral("...");
    applyState();
    const QPointer<VncViewerScreen> self(this);
    m_store.connect(m_profile).then(this, [self](const std::shared_ptr<ActiveRdSession> &session) {
        if (!self || self->m_closed) return;
        self->m_reconnecting = false;
        if (session->status == RdConnectionStatus::failed) {
            self->m_connected = false;
            self->m_error = session->error.value_or(tr_("rdp_connection_failed"));
            self->m_status = QStringLiteral("Error: ") + *self->m_error;
            self->applyState();
            return;
        }
        self->m_client = session->client;
        self->_initializeConnection();
    });
}

void VncViewerScreen::zoomBy(qreal factor) {
    QTransform t = m_transform * QTransform::fromScale(factor, factor);
    const qreal s = qBound(kMinScale, t.m11(), kMaxScale);
    if (!qFuzzyCompare(s, t.m11())) t = QTransform(s, 0, 0, s, t.dx(), t.dy());
    setTransform(t);
}

void VncViewerScreen::setTransform(const QTransform &transform) {
    m_transform = transform;
    m_view->setViewTransform(m_transform);
}

void VncViewerScreen::buildUi() {
    m_main = new QStackedWidget(this);

    // Connection panel.
    m_panel = new QWidget;
    auto *pl = new QVBoxLayout(m_panel);
    pl->setAlignment(Qt::AlignCenter);
    pl->setSpacing(12);
    auto *spinner = new BusySpinner(64, QColor(0x8B5CF6), m_panel);
    m_panelSpinner = spinner;
    pl->addWidget(spinner, 0, Qt::AlignHCenter);
    m_panelAlias = Kit::label(m_profile.alias, Qt::white, 20, QFont::Bold);
    m_panelAddress = Kit::label(m_profile.host + QLatin1Char(':') + QString::number(m_profile.port), QColor(0xD1D5DB), 14);
    m_panelStatus = Kit::label(m_status, QColor(0x9CA3AF), 13);
    m_panelStatus->setWordWrap(true);
    m_panelStatus->setAlignment(Qt::AlignCenter);
    m_panelStatus->setObjectName(QStringLiteral("vncStatus"));
    for (QLabel *l : {m_panelAlias, m_panelAddress, m_panelStatus}) pl->addWidget(l, 0, Qt::AlignHCenter);
    m_reconnect = Kit::filledButton(QColor(0x6366F1), QStringLiteral("refresh"), tr_("vncview_reconnect"));
    m_reconnect->setObjectName(QStringLiteral("vncReconnect"));
    connect(m_reconnect, &QPushButton::clicked, this, &VncViewerScreen::reconnect);
    pl->addWidget(m_reconnect, 0, Qt::AlignHCenter);
    m_main->addWidget(m_panel);

    // Desktop view in the zoom-and-pan area; a zoomed view pans with the scroll bars since the
    // mouse belongs to the remote screen.
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:black;} QScrollArea > QWidget > QWidget{background:black;}"));
    m_view = new VncDesktopView(this);
    m_scroll->setWidget(m_view);
    m_main->addWidget(m_scroll);

    // Toolbar.
    m_toolbar = new VncToolbarGround(this);
    m_toolbar->setObjectName(QStringLiteral("vncToolbar"));
    auto *tl = new QHBoxLayout(m_toolbar);
    tl->setContentsMargins(12, 8, 12, 20);
    tl->setSpacing(8);
    m_close = toolbarButton(QStringLiteral("arrow_back"), tr_("vncview_close"), m_toolbar);
    m_close->setObjectName(QStringLiteral("vncClose"));
    connect(m_close, &QPushButton::clicked, this, &VncViewerScreen::closeSession);
    tl->addWidget(m_close);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = Kit::label(m_profile.alias, Qt::white, 14, QFont::Bold);
    m_subtitle = Kit::label(QString(), QColor(0xD1D5DB), 12);
    m_subtitle->setObjectName(QStringLiteral("vncSubtitle"));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    tl->addLayout(titles, 1);
    auto *fit = toolbarButton(QStringLiteral("fit_screen"), QStringLiteral("Fit"), m_toolbar);
    fit->setObjectName(QStringLiteral("vncFit"));
    connect(fit, &QPushButton::clicked, this, [this] { setTransform(QTransform()); });
    auto *zoom = toolbarButton(QStringLiteral("zoom_in"), QStringLiteral("2×"), m_toolbar);
    zoom->setObjectName(QStringLiteral("vncZoom"));
    connect(zoom, &QPushButton::clicked, this, [this] { zoomBy(kZoomStep); });
    auto *refresh = toolbarButton(QStringLiteral("refresh"), QStringLiteral("Refresh"), m_toolbar);
    refresh->setObjectName(QStringLiteral("vncRefresh"));
    connect(refresh, &QPushButton::clicked, this, [this] {
        if (m_client) m_client->requestFullUpdate();
    });
    m_pill = new QLabel(m_toolbar);
    m_pill->setObjectName(QStringLiteral("vncPill"));
    for (QWidget *w : {static_cast<QWidget *>(fit), static_cast<QWidget *>(zoom), static_cast<QWidget *>(refresh),
                       static_cast<QWidget *>(m_pill)})
        tl->addWidget(w);
    m_toolbarOpacity = new QGraphicsOpacityEffect(m_toolbar);
    m_toolbarOpacity->setOpacity(1.0);
    m_toolbar->setGraphicsEffect(m_toolbarOpacity);
    m_toolbarFade = new QPropertyAnimation(m_toolbarOpacity, "opacity", this);
    m_toolbarFade->setDuration(kFadeMs);

    // Error panel.
    m_errorPanel = new QWidget(this);
    m_errorPanel->setObjectName(QStringLiteral("vncErrorPanel"));
    m_errorPanel->setAttribute(Qt::WA_StyledBackground);
    m_errorPanel->setStyleSheet(QStringLiteral("#vncErrorPanel{background:%1;border-radius:12px;}").arg(AppTheme::css(QColor(0x7F1D1D))));
    auto *el = new QHBoxLayout(m_errorPanel);
    el->setContentsMargins(14, 10, 10, 10);
    el->addWidget(Kit::iconLabel(QStringLiteral("error"), QColor(0xFCA5A5), 20));
    m_errorLabel = Kit::label(QString(), Qt::white, 13);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setObjectName(QStringLiteral("vncErrorText"));
    el->addWidget(m_errorLabel, 1);
    m_errorButton = Kit::textButton(tr_("vncview_close"));
    m_errorButton->setObjectName(QStringLiteral("vncErrorClose"));
    m_errorButton->setStyleSheet(QStringLiteral("QPushButton{color:white;}"));
    connect(m_errorButton, &QPushButton::clicked, this, [this] {
        // Only the text goes: the session is not touched.
        m_error.reset();
        applyState();
    });
    el->addWidget(m_errorButton);
    m_errorPanel->hide();
}

void VncViewerScreen::layoutLayers() {
    m_main->setGeometry(rect());
    m_view->setBaseSize(size()); // the visible area at scale 1
    m_toolbar->setGeometry(0, 0, width(), qMax(m_toolbar->sizeHint().height(), 64));
    m_toolbar->raise();
    if (m_errorPanel->isVisible()) {
        const int w = qMax(0, width() - 48);
        const int h = m_errorPanel->heightForWidth(w) > 0 ? m_errorPanel->heightForWidth(w) : m_errorPanel->sizeHint().height();
        m_errorPanel->setGeometry(24, height() - 24 - h, w, h);
        m_errorPanel->raise();
    }
}

void VncViewerScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutLayers();
}

void VncViewerScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retext();
}

void VncViewerScreen::retext() {
    m_close->setText(Kit::buttonText(tr_("vncview_close")));
    m_errorButton->setText(Kit::buttonText(tr_("vncview_close")));
    m_reconnect->setText(Kit::buttonText(tr_("vncview_reconnect")));
}
