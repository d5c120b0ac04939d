#include "presentation/screens/messenger_hub/messenger_hub_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/messenger_hub/web_notification.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/fade.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/tap_row.h"
#include "presentation/widgets/table_tool_support.h"
#include "presentation/widgets/web_view/web_view.h"
#include "services/notifications/desktop_notifier.h"

namespace messenger_hub {

QString notificationShim() {
    return QStringLiteral(
        "(function () {"
        " if (window.__appNotifPatched) return; window.__appNotifPatched = true;"
        " var Replacement = function (title, options) {"
        "   options = options || {};"
        "   var body = options.body === undefined || options.body === null ? '' : String(options.body);"
        "   var icon = options.icon === undefined || options.icon === null ? '' : String(options.icon);"
        "   try { AppNotifier.postMessage(JSON.stringify({title: title === undefined || title === null ? '' : String(title),"
        " body: body, icon: icon})); } catch (e) {}"
        "   return { close: function () {}, addEventListener: function () {} };"
        " };"
        " Replacement.permission = 'granted';"
        " Replacement.requestPermission = function (callback) {"
        "   if (typeof callback === 'function') callback('granted'); return Promise.resolve('granted'); };"
        " Object.defineProperty(window, 'Notification', {value: Replacement, writable: true, configurable: true});"
        "})();");
}

namespace {

QColor hubBackground() { return AppTheme::isDark() ? QColor(0xFF0D1117) : QColor(0xFFF5F5F5); }

} // namespace

// The 3-pixel line under the app bar: white on white at 20 %, indeterminate below 5 %, faded
// out over 300 ms when the shown service is idle.
class HubProgressLine : public QWidget {
public:
    explicit HubProgressLine(QWidget *parent) : QWidget(parent), m_fade(this, 300) {
        setFixedHeight(3);
        m_sweep.setInterval(30);
        connect(&m_sweep, &QTimer::timeout, this, [this] {
            m_phase = (m_phase + 3) % 130;
            update();
        });
    }
    void set(bool loading, double progress) {
        m_fade.setOn(loading);
        m_progress = progress;
        const bool indeterminate = loading && progress < 0.05;
        setProperty("indeterminate", indeterminate);
        if (indeterminate && !m_sweep.isActive()) m_sweep.start();
        if (!indeterminate) m_sweep.stop();
        update();
    }
    bool shown() const { return m_fade.isOn(); }

protected:
    void paintEvent(QPaintEvent *) override {
        const double level = m_fade.level();
        if (level <= 0) return;
        QPainter p(this);
        p.setOpacity(level);
        p.fillRect(rect(), QColor(255, 255, 255, 51));
        if (property("indeterminate").toBool()) {
            const int w = width() * 30 / 100;
            p.fillRect(QRect(width() * (m_phase - 30) / 100, 0, w, height()), Qt::white);
        } else {
            p.fillRect(QRect(0, 0, int(width() * std::clamp(m_progress, 0.0, 1.0)), height()), Qt::white);
        }
    }

private:
    Kit::Fade m_fade;
    QTimer m_sweep;
    double m_progress = 0;
    int m_phase = 0;
};

// Over the shown pane while its service loads below 10 %.
class HubOverlay : public QWidget {
public:
    explicit HubOverlay(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("msghubOverlay"));
        auto *col = new QVBoxLayout(this);
        col->addStretch(1);
        m_emoji = Kit::label(QString(), AppTheme::colors().onSurface, Kit::pt(56), QFont::Normal, this);
        m_name = Kit::label(QString(), QColor(), Kit::pt(22), QFont::Bold, this);
        m_connecting = Kit::label(QString(), AppTheme::colors().onSurfaceVariant, Kit::pt(11), QFont::Normal, this);
        m_connecting->setObjectName(QStringLiteral("msghubConnecting"));
        m_notice = Kit::label(QStringLiteral("🔔 ") + tr_("msghub_notif_macos"), AppTheme::colors().onSurfaceVariant, Kit::pt(10), QFont::Normal, this);
        m_notice->setObjectName(QStringLiteral("msghubNotice"));
        for (QLabel *l : {m_emoji, m_name, m_connecting, m_notice}) {
            l->setAlignment(Qt::AlignCenter);
            col->addWidget(l);
        }
        m_spinner = new BusySpinner(28, Qt::gray, this);
        col->addSpacing(12);
        col->addWidget(m_spinner, 0, Qt::AlignHCenter);
        col->addStretch(1);
    }
    void setPlatform(const MessengerPlatform &p) {
        m_emoji->setText(p.emoji);
        m_name->setText(p.name);
        Kit::setTextColor(m_name, p.color);
        m_connecting->setText(tr_("msghub_connecting_to") + QLatin1Char(' ') + p.name + QStringLiteral(" Web..."));
        m_spinner->setColor(p.color);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QColor bg = hubBackground();
        bg.setAlphaF(0.9);
        p.fillRect(rect(), bg);
    }

private:
    QLabel *m_emoji, *m_name, *m_connecting, *m_notice;
    BusySpinner *m_spinner;
};

namespace {

QWidget *hubPlaceholder(const MessengerPlatform &p) {
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("msghubPlaceholder"));
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, hubBackground());
    w->setPalette(pal);
    auto *col = new QVBoxLayout(w);
    col->addStretch(1);
    // Without a colour emoji font the glyph takes the text colour: one that reads on this background.
    auto *emoji = Kit::label(p.emoji, AppTheme::colors().onSurface, Kit::pt(48), QFont::Normal, w);
    emoji->setAlignment(Qt::AlignCenter);
    col->addWidget(emoji);
    auto *text = Kit::label(tr_("msghub_loading") + QLatin1Char(' ') + p.name + QStringLiteral("..."), AppTheme::colors().onSurfaceVariant,
                            Kit::pt(11), QFont::Normal, w);
    text->setObjectName(QStringLiteral("msghubPlaceholderText"));
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    col->addSpacing(12);
    col->addWidget(new BusySpinner(28, p.color, w), 0, Qt::AlignHCenter);
    col->addStretch(1);
    return w;
}

QPushButton *hubWhiteButton(const QString &icon, const QString &tooltip, QWidget *parent) {
    auto *b = Kit::iconButton(icon, Qt::white, tooltip, 18, parent);
    b->setFixedSize(32, 32);
    return b;
}

} // namespace

} // namespace messenger_hub

using namespace messenger_hub;

MessengerHubScreen::MessengerHubScreen(Options options, QWidget *parent) : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("messengerHubScreen"));
    m_platforms = {
        {QStringLiteral("telegram"), QStringLiteral("Telegram"), QColor(0xFF2AABEE), QStringLiteral("send"), QStringLiteral("✈️"), m_options.telegramUrl},
        {QStringLiteral("whatsapp"), QStringLiteral("WhatsApp"), QColor(0xFF25D366), QStringLiteral("chat"), QStringLiteral("💬"), m_options.whatsappUrl},
        {QStringLiteral("discord"), QStringLiteral("Discord"), QColor(0xFF5865F2), QStringLiteral("headset_mic"), QStringLiteral("🎮"), m_options.discordUrl},
    };
    for (const MessengerPlatform &p : m_platforms) {
        m_unread.insert(p.id, 0);
        m_controllers.insert(p.id, nullptr);
        m_loading.insert(p.id, false);
        m_progress.insert(p.id, 0.0);
    }
    if (!m_options.notify) {
        m_options.notify = [](const QString &id, const QString &title, const QString &body, std::function<void()> clicked) {
            DesktopNotifier().notifyClickable(id, title, body, std::move(clicked));
        };
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("msghubAppBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    buildAppBar(m_bar);
    column->addWidget(m_bar);

    auto *body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_panes = new QStackedWidget(body);
    for (const MessengerPlatform &p : m_platforms) {
        auto *stack = new QStackedWidget(m_panes);
        stack->setObjectName(QStringLiteral("msghubPane_") + p.id);
        stack->addWidget(hubPlaceholder(p));
        m_panes->addWidget(stack);
        m_paneStacks.append(stack);
    }
    bodyLayout->addWidget(m_panes);
    m_overlay = new HubOverlay(body);
    m_overlay->hide();
    // The overlay covers the body whatever its size.
    body->installEventFilter(this);
    column->addWidget(body, 1);
    refresh();
}

void MessengerHubScreen::buildAppBar(QWidget *bar) {
    auto *col = new QVBoxLayout(bar);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    if (m_options.withBack) {
        auto *back = hubWhiteButton(QStringLiteral("arrow_back"), QString(), bar);
        back->setObjectName(QStringLiteral("msghubClose"));
        connect(back, &QPushButton::clicked, this, &MessengerHubScreen::backRequested);
        row->addWidget(back);
    }
    auto *scroll = new QScrollArea(bar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; } QScrollBar:horizontal { height: 3px; }"));
    scroll->setFixedHeight(36);
    auto *chipsHost = new QWidget;
    m_chips = new QHBoxLayout(chipsHost);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(6);
    scroll->setWidget(chipsHost);
    row->addWidget(scroll, 1);

    m_bell = new QPushButton(bar);
    m_bell->setObjectName(QStringLiteral("msghubBell"));
    m_bell->setIcon(MaterialIcons::icon(QStringLiteral("notifications"), Qt::white, 14));
    m_bell->setFocusPolicy(Qt::NoFocus);
    m_bell->setStyleSheet(QStringLiteral("QPushButton { background: #E53935; color: white; border: none; border-radius: 11px; padding: 3px 9px;"
                                         " font-weight: bold; }"));
    row->addWidget(m_bell);
    auto *back = hubWhiteButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), bar);
    back->setObjectName(QStringLiteral("msghubBack"));
    connect(back, &QPushButton::clicked, this, [this] { goBack(); });
    row->addWidget(back);
    auto *forward = hubWhiteButton(QStringLiteral("arrow_forward"), QStringLiteral("Forward"), bar);
    forward->setObjectName(QStringLiteral("msghubForward"));
    connect(forward, &QPushButton::clicked, this, [this] { goForward(); });
    row->addWidget(forward);
    m_reloadButton = hubWhiteButton(QStringLiteral("refresh"), QStringLiteral("Reload"), bar);
    m_reloadButton->setObjectName(QStringLiteral("msghubReload"));
    connect(m_reloadButton, &QPushButton::clicked, this, [this] { reload(); });
    auto *reloadLayout = new QHBoxLayout(m_reloadButton);
    reloadLayout->setContentsMargins(0, 0, 0, 0);
    m_reloadSpinner = new BusySpinner(16, Qt::white, m_reloadButton);
    reloadLayout->addWidget(m_reloadSpinner, 0, Qt::AlignCenter);
    row->addWidget(m_reloadButton);
    col->addLayout(row);
    m_line = new HubProgressLine(bar);
    m_line->setObjectName(QStringLiteral("msghubProgress"));
    col->addWidget(m_line);
}

bool MessengerHubScreen::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize && watched == m_overlay->parentWidget()) m_overlay->setGeometry(m_overlay->parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

int MessengerHubScreen::totalUnread() const {
    int total = 0;
    for (const int n : m_unread) total += n;
    return total;
}

std::optional<QString> MessengerHubScreen::jsonGet(const QString &json, const QString &key) { return WebNotification::jsonGet(json, key); }

void MessengerHubScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_firstShown) return;
    m_firstShown = true;
    // Telegram's view is made after the first frame, and only if the screen still shows.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) initController(0);
    });
}

void MessengerHubScreen::initController(int index) {
    if (index < 0 || index >= m_platforms.size()) return;
    const MessengerPlatform p = m_platforms[index];
    if (m_controllers.value(p.id)) return;
    BrowsingOptions options;
    options.profileName = QStringLiteral("messenger_hub");
    options.storageRoot = m_options.storageRoot;
    options.userAgent = kHubUserAgent;
    options.bridgeName = kBridgeName;
    BrowsingView *view = WebViews::createBrowsing(options, m_paneStacks[index]);
    // Each callback changes state in a queued task, which Qt drops once the screen is gone.
    auto later = [this](auto change) { QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection); };
    connect(view, &WebView::loadStarted, this, [later, this, id = p.id] {
        later([this, id] {
            m_loading[id] = true;
            refresh();
        });
    });
    connect(view, &BrowsingView::loadProgress, this, [later, this, id = p.id](int percent) {
        later([this, id, percent] {
            m_progress[id] = std::clamp(percent, 0, 100) / 100.0;
            refresh();
        });
    });
    connect(view, &WebView::loadFinished, this, [later, this, view, id = p.id](bool ok) {
        if (!ok) {
            later([this, id] {
                m_loading[id] = false;
                refresh();
            });
            return;
        }
        auto done = [this, id] {
            m_loading[id] = false;
            m_progress[id] = 1.0;
            refresh();
        };
        table_tools::onSettled(
            this, view->runJavaScript(notificationShim()), [done](const QVariant &) { done(); }, [done](const QString &) { done(); });
    });
    connect(view, &BrowsingView::bridgeMessage, this, [this, index](const QString &text, const QUrl &pageUrl) { onBridge(index, text, pageUrl); });
    view->loadUrl(QUrl(p.url));
    m_paneStacks[index]->addWidget(view);
    m_paneStacks[index]->setCurrentWidget(view);
    m_controllers[p.id] = view;
    refresh();
}

void MessengerHubScreen::onBridge(int index, const QString &text, const QUrl &pageUrl) {
    // Only the service's own pages may announce its messages; a page the view was led to
    // elsewhere is not the service.
    if (!WebNotification::sameOrigin(pageUrl, QUrl(m_platforms[index].url))) return;
    handleWebNotif(index, text);
}

void MessengerHubScreen::handleWebNotif(int index, const QString &text) {
    if (index < 0 || index >= m_platforms.size()) return;
    try {
        const MessengerPlatform &p = m_platforms[index];
        const WebNotification::Shown shown = WebNotification::read(text, p.name, p.emoji, tr_("msghub_new_message"));
        if (p.id != m_platforms[m_activeIndex].id) {
            QMetaObject::invokeMethod(
                this,
                [this, id = p.id] {
                    m_unread[id] += 1;
                    refresh();
                },
                Qt::QueuedConnection);
        }
        QPointer<MessengerHubScreen> self(this);
        m_options.notify(QStringLiteral("msghub_") + p.id, shown.title, shown.body, [self, index] {
            if (self) self->switchTab(index);
        });
    } catch (...) {
        // A message that cannot be shown is dropped; a count already queued still applies.
    }
}

void MessengerHubScreen::switchTab(int index) {
    if (index < 0 || index >= m_platforms.size()) return;
    m_activeIndex = index;
    m_unread[m_platforms[index].id] = 0;
    refresh();
    initController(index);
}

void MessengerHubScreen::reload() {
    if (BrowsingView *v = m_controllers.value(m_platforms[m_activeIndex].id)) v->reload();
}

void MessengerHubScreen::goBack() {
    BrowsingView *v = m_controllers.value(m_platforms[m_activeIndex].id);
    if (v && v->canGoBack()) v->back();
}

void MessengerHubScreen::goForward() {
    BrowsingView *v = m_controllers.value(m_platforms[m_activeIndex].id);
    if (v && v->canGoForward()) v->forward();
}

void MessengerHubScreen::refresh() {
    const MessengerPlatform &shownPlatform = m_platforms[m_activeIndex];
    m_bar->setStyleSheet(QStringLiteral("#msghubAppBar { background: %1; }").arg(shownPlatform.color.name()));
    Kit::clearLayout(m_chips, Kit::ClearMode::Detach);
    for (int i = 0; i < m_platforms.size(); ++i) {
        const MessengerPlatform &p = m_platforms[i];
        const bool shown = i == m_activeIndex;
        auto *chip = new Kit::TapRow([this, i] { switchTab(i); });
        chip->setObjectName(QStringLiteral("msghubChip_") + p.id);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(shown ? QStringLiteral("#%1 { background: rgba(255,255,255,64); border: 1px solid rgba(255,255,255,128); border-radius: 16px; }")
                                        .arg(chip->objectName())
                                  : QStringLiteral("#%1 { background: transparent; border: 1px solid transparent; border-radius: 16px; }")
                                        .arg(chip->objectName()));
        auto *r = new QHBoxLayout(chip);
        r->setContentsMargins(10, 4, 10, 4);
        r->setSpacing(6);
        r->addWidget(Kit::iconLabel(p.icon, Qt::white, shown ? 17 : 15, chip));
        r->addWidget(Kit::label(p.name, Qt::white, Kit::pt(shown ? 12 : 11), shown ? QFont::Bold : QFont::Normal, chip));
        const int n = m_unread.value(p.id);
        if (n > 0) {
            auto *badge = Kit::label(n >= 10 ? QStringLiteral("9+") : QString::number(n), Qt::white, Kit::pt(8), QFont::Bold, chip);
            badge->setObjectName(QStringLiteral("msghubBadge"));
            badge->setStyleSheet(QStringLiteral("QLabel { background: #E53935; color: white; border-radius: 8px; padding: 0 5px; }"));
            badge->setMinimumHeight(16);
            r->addWidget(badge);
        }
        m_chips->addWidget(chip);
    }
    m_chips->addStretch(1);

    const int total = totalUnread();
    m_bell->setVisible(total > 0);
    m_bell->setText(QString::number(total));
    const bool loading = m_loading.value(shownPlatform.id);
    const double progress = m_progress.value(shownPlatform.id);
    m_reloadButton->setIcon(loading ? QIcon() : MaterialIcons::icon(QStringLiteral("refresh"), Qt::white, 18));
    m_reloadSpinner->setVisible(loading);
    m_line->set(loading, progress);

    m_panes->setCurrentIndex(m_activeIndex);
    const bool overlay = loading && progress < 0.1;
    if (overlay) {
        m_overlay->setPlatform(shownPlatform);
        m_overlay->setGeometry(m_overlay->parentWidget()->rect());
        m_overlay->raise();
    }
    m_overlay->setVisible(overlay);
}

WF_TOOL_SCREEN(messenger_hub, [](const ToolScreenContext &context) -> QWidget * {
    MessengerHubScreen::Options options;
    options.withBack = context.host == ToolScreenContext::Host::page;
    return new MessengerHubScreen(options);
});
