#include "presentation/screens/remote_desktop/remote_desktop_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/remote_desktop_provider.h"
#include "presentation/screens/remote_desktop/rd_profile_list_body.h"
#include "presentation/screens/remote_desktop/remote_desktop_profile_dialog.h"
#include "presentation/screens/remote_desktop/vnc_viewer_screen.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/route_stack.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

// A rounded square with the indigo-to-violet gradient and the desktop icon.
class RdGradientTile : public QWidget {
public:
    RdGradientTile(int size, int radius, bool shadow = false) : m_radius(radius), m_shadow(shadow) {
        setFixedSize(size + (shadow ? 16 : 0), size + (shadow ? 16 : 0));
        m_icon = size / 2;
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QRectF r = rect();
        if (m_shadow) {
            r.adjust(8, 4, -8, -12);
            p.setPen(Qt::NoPen);
            for (int i = 6; i > 0; --i) {
                p.setBrush(withOpacity(RdLook::kIndigo, 0.04));
                p.drawRoundedRect(r.adjusted(-i, -i + 6, i, i + 6), m_radius + i, m_radius + i);
            }
        }
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, RdLook::kIndigo);
        g.setColorAt(1, RdLook::kViolet);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(r, m_radius, m_radius);
        const QPixmap icon = MaterialIcons::pixmap(QStringLiteral("desktop_windows"), Qt::white, m_icon, devicePixelRatioF());
        p.drawPixmap(QRectF(r.center().x() - m_icon / 2.0, r.center().y() - m_icon / 2.0, m_icon, m_icon), icon, icon.rect());
    }

private:
    int m_radius;
    bool m_shadow;
    int m_icon;
};

// The narrow page's grid: two columns 10 px apart both ways, each tile two and a half times as
// wide as high; as tall as its rows (it sets its own height for the width it gets).
class RdInfoGrid : public QWidget {
public:
    static constexpr int kGap = 10;
    void add(QWidget *tile) {
        tile->setParent(this);
        m_tiles << tile;
    }

protected:
    void resizeEvent(QResizeEvent *) override {
        const int column = (width() - kGap) / 2;
        const int tall = int(column / 2.5);
        for (int i = 0; i < m_tiles.size(); ++i)
            m_tiles[i]->setGeometry((i % 2) * (column + kGap), (i / 2) * (tall + kGap), column, tall);
        const int rows = int((m_tiles.size() + 1) / 2);
        const int needed = rows == 0 ? 0 : rows * tall + (rows - 1) * kGap;
        if (minimumHeight() != needed) setFixedHeight(needed);
    }

private:
    QList<QWidget *> m_tiles;
};

QWidget *infoTile(const RdDetail::InfoItem &item, QWidget *tile) {
    const auto &c = AppTheme::colors();
    tile->setObjectName(QStringLiteral("rdInfoTile"));
    tile->setProperty("label", item.label);
    tile->setProperty("value", item.value);
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(QStringLiteral("#rdInfoTile{background:%1;border:1px solid %2;border-radius:12px;}")
                            .arg(css(c.surfaceContainerLow), css(c.outlineVariant)));
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(12, 8, 12, 8);
    col->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(Kit::iconLabel(item.icon, c.primary, 14));
    head->addWidget(Kit::label(item.label, c.onSurfaceVariant, 11, QFont::Bold), 1);
    col->addLayout(head);
    auto *value = new ElidedLabel(item.value);
    value->setObjectName(QStringLiteral("rdInfoValue"));
    value->setFont(Kit::bodyFont(14, QFont::DemiBold));
    QPalette pal = value->palette();
    pal.setColor(QPalette::WindowText, c.onSurface);
    value->setPalette(pal);
    col->addWidget(value);
    return tile;
}

QString portKey(const std::optional<bool> &status) {
    if (!status) return QStringLiteral("rdp_not_checked");
    return *status ? QStringLiteral("rdp_port_open") : QStringLiteral("rdp_port_closed");
}

// The port status pill, Check Port, the action button by the session, and the failure box.
void addConnectBlock(QVBoxLayout *col, RemoteDesktopScreen *screen, RemoteDesktopProvider &store, const RemoteDesktopProfile &p) {
    const auto &c = AppTheme::colors();
    const std::optional<bool> port = store.getPortStatus(p.host, p.port);
    const QColor tone = !port ? c.outline : *port ? RdLook::kGreen : c.error;
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *pill = Kit::pill(tone, QStringLiteral("circle"), AppStrings::of(portKey(port)), 0.12, 0.35);
    pill->setObjectName(QStringLiteral("rdPortPill"));
    pill->setFocusPolicy(Qt::NoFocus);
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(pill);
    auto *check = Kit::textButton(tr_("rdp_check_port"));
    Kit::setButtonIcon(check, QStringLiteral("lan"), c.primary);
    check->setObjectName(QStringLiteral("rdCheckPort"));
    // Straight to the VNC address, also for a tunnelled profile.
    QObject::connect(check, &QPushButton::clicked, &store, [&store, host = p.host, portNo = p.port] { (void)store.checkPort(host, portNo); });
    row->addWidget(check);
    row->addStretch();
    col->addLayout(row);

    const auto sessions = store.sessions();
    const auto it = sessions.constFind(p.id);
    const std::shared_ptr<ActiveRdSession> session = it == sessions.constEnd() ? nullptr : *it;
    const RdConnectionStatus status = session ? session->status : RdConnectionStatus::failed;
    QPushButton *action = nullptr;
    if (session && status == RdConnectionStatus::connecting) {
        action = Kit::filledButton(c.primary, QString(), tr_("rdp_connecting"));
        auto *spin = new BusySpinner(16, Qt::white, action);
        spin->move(14, 12);
        action->setEnabled(false);
    } else if (session && status == RdConnectionStatus::connected) {
        action = Kit::filledButton(c.error, QStringLiteral("stop"), QStringLiteral("Disconnect"));
        QObject::connect(action, &QPushButton::clicked, &store, [&store, id = p.id] { store.disconnectSession(id); });
    } else {
        action = Kit::filledButton(c.primary, QStringLiteral("play_arrow"), QStringLiteral("Connect"));
        const QPointer<RemoteDesktopScreen> s(screen);
        QObject::connect(action, &QPushButton::clicked, screen, [s, p] {
            if (s) s->_connect(p);
        });
    }
    action->setObjectName(QStringLiteral("rdAction"));
    action->setMinimumHeight(44);
    col->addWidget(action);

    // A failed attempt, or a session that ended with its reason, keeps its box until the next try.
    if (session && (status == RdConnectionStatus::failed || (status == RdConnectionStatus::disconnected && session->error))) {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("rdFailureBox"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#rdFailureBox{background:%1;border-radius:10px;}").arg(css(c.errorContainer)));
        auto *bl = new QHBoxLayout(box);
        bl->setContentsMargins(12, 10, 12, 10);
        bl->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.onErrorContainer, 18), 0, Qt::AlignTop);
        auto *text = Kit::paragraph(session->error.value_or(tr_("rdp_connection_failed")), c.onErrorContainer, 13);
        text->setObjectName(QStringLiteral("rdFailureText"));
        bl->addWidget(text, 1);
        col->addWidget(box);
    }
}

// The narrow layout's page of one profile, looked up afresh on every change of the store.
class RdMobileDetailPage : public QWidget {
    Q_OBJECT
public:
    RdMobileDetailPage(RemoteDesktopScreen *screen, RemoteDesktopProvider &store, RemoteDesktopProfile profile)
        : m_screen(screen), m_store(store), m_profile(std::move(profile)) {
        setObjectName(QStringLiteral("rdMobileDetailPage"));
        setAutoFillBackground(true);
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        m_bar = new QHBoxLayout;
        m_bar->setContentsMargins(8, 6, 8, 6);
        col->addLayout(m_bar);
        col->addWidget(Kit::divider());
        m_scroll = new QScrollArea;
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        col->addWidget(m_scroll, 1);
        connect(&m_store, &Store::changed, this, &RdMobileDetailPage::rebuild);
        rebuild();
    }
    RemoteDesktopProfile profile() const {
        for (const auto &p : m_store.profiles())
            if (p.id == m_profile.id) return p;
        return m_profile;
    }

Q_SIGNALS:
    void backRequested();

private:
    void rebuild() {
        const auto &c = AppTheme::colors();
        const RemoteDesktopProfile p = profile();
        Kit::clearLayout(m_bar);
        auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QString(), 22);
        back->setObjectName(QStringLiteral("rdBack"));
        connect(back, &QPushButton::clicked, this, &RdMobileDetailPage::backRequested);
        m_bar->addWidget(back);
        m_bar->addWidget(Kit::label(p.alias, c.onSurface, 18, QFont::Bold), 1);
        auto *edit = Kit::iconButton(QStringLiteral("edit"), c.onSurface, QString(), 20);
        edit->setObjectName(QStringLiteral("rdEdit"));
        const QPointer<RemoteDesktopScreen> s(m_screen);
        connect(edit, &QPushButton::clicked, this, [this, s] {
            if (s) s->_showProfileDialog(profile(), true);
        });
        m_bar->addWidget(edit);

        auto *body = new QWidget;
        auto *col = new QVBoxLayout(body);
        col->setContentsMargins(20, 20, 20, 20);
        col->setSpacing(14);
        col->addWidget(new RdGradientTile(80, 22, true), 0, Qt::AlignHCenter);
        auto *alias = Kit::label(p.alias, c.onSurface, 22, QFont::Bold);
        col->addWidget(alias, 0, Qt::AlignHCenter);
        col->addWidget(Kit::label(p.host + QLatin1Char(':') + QString::number(p.port), c.onSurfaceVariant, 14), 0, Qt::AlignHCenter);
        if (p.useSshTunnel) {
            auto *pill = Kit::pill(RdLook::kGreen, QStringLiteral("vpn_key"),
                                   tr_("rdp_ssh_tunnel_active_via") + QLatin1Char(' ') + p.sshHost.value_or(p.host));
            pill->setObjectName(QStringLiteral("rdTunnelPill"));
            pill->setAttribute(Qt::WA_TransparentForMouseEvents);
            col->addWidget(pill, 0, Qt::AlignHCenter);
        }
        auto *grid = new RdInfoGrid;
        grid->setObjectName(QStringLiteral("rdMobileInfoGrid"));
        for (const auto &item : RdDetail::narrowItems(p)) grid->add(infoTile(item, new QWidget));
        grid->setMinimumHeight(60);
        col->addWidget(grid);
        addConnectBlock(col, m_screen, m_store, p);
        col->addStretch();
        if (QWidget *old = m_scroll->takeWidget()) old->deleteLater();
        m_scroll->setWidget(body);
    }

    QPointer<RemoteDesktopScreen> m_screen;
    RemoteDesktopProvider &m_store;
    RemoteDesktopProfile m_profile;
    QHBoxLayout *m_bar;
    QScrollArea *m_scroll;
};

} // namespace

namespace RdDetail {

QList<InfoItem> wideItems(const RemoteDesktopProfile &p) {
    QList<InfoItem> items{
        {QStringLiteral("Host"), p.host, QStringLiteral("dns")},
        {QStringLiteral("Port"), QString::number(p.port), QStringLiteral("numbers")},
        {QStringLiteral("Protocol"), QStringLiteral("VNC / RFB"), QStringLiteral("settings_ethernet")},
        {QStringLiteral("SSH Tunnel"), p.useSshTunnel ? p.sshHost.value_or(QStringLiteral("-")) : tr_("rdp_no"), QStringLiteral("vpn_key")},
        {QStringLiteral("View Only"), tr_(p.viewOnly ? "rdp_yes" : "rdp_no"), QStringLiteral("visibility")},
    };
    if (p.lastConnectedAt)
        items << InfoItem{tr_("rdp_last"), RemoteDesktopScreen::_formatDate(*p.lastConnectedAt), QStringLiteral("schedule")};
    return items;
}

QList<InfoItem> narrowItems(const RemoteDesktopProfile &p) {
    QList<InfoItem> items{
        {QStringLiteral("Host"), p.host, QStringLiteral("dns")},
        {QStringLiteral("Port"), QString::number(p.port), QStringLiteral("numbers")},
        {QStringLiteral("Protocol"), QStringLiteral("VNC / RFB"), QStringLiteral("settings_ethernet")},
        {QStringLiteral("View Only"), tr_(p.viewOnly ? "rdp_yes" : "rdp_no"), QStringLiteral("visibility")},
    };
    if (p.useSshTunnel) items << InfoItem{QStringLiteral("SSH Host"), p.sshHost.value_or(QStringLiteral("-")), QStringLiteral("computer")};
    if (p.lastConnectedAt)
        items << InfoItem{tr_("rdp_last"), RemoteDesktopScreen::_formatDate(*p.lastConnectedAt), QStringLiteral("schedule")};
    return items;
}

} // namespace RdDetail

RemoteDesktopScreen::RemoteDesktopScreen(QWidget *parent) : RemoteDesktopScreen(stores<RemoteDesktopProvider>(), parent) {}

RemoteDesktopScreen::RemoteDesktopScreen(RemoteDesktopProvider &store, QWidget *parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("remoteDesktopScreen"));
    build();
    connect(&m_store, &Store::changed, this, &RemoteDesktopScreen::rebuild);
    rebuild();
}

QString RemoteDesktopScreen::_formatDate(const QDateTime &time, const QDateTime &now) {
    const qint64 secs = time.secsTo(now);
    if (secs < 60) return tr_("rdp_just_now"); // a time in the future too
    if (secs < 3600) return QString::number(secs / 60) + QStringLiteral("m ") + tr_("rdp_ago");
    if (secs < 86400) return QString::number(secs / 3600) + QStringLiteral("j ") + tr_("rdp_ago");
    const QDate d = time.toLocalTime().date();
    return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

void RemoteDesktopScreen::build() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_home = new QWidget;
    m_stack = new RouteStack(m_home, this);
    outer->addWidget(m_stack);
    auto *row = new QHBoxLayout(m_home);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    buildHome();
}

void RemoteDesktopScreen::buildHome() {
    const auto &c = AppTheme::colors();
    m_shownDark = AppTheme::isDark();
    auto *row = static_cast<QHBoxLayout *>(m_home->layout());
    Kit::clearLayout(row);

    // List panel: header and the cards, or the empty list.
    m_listPanel = new QWidget;
    m_listPanel->setObjectName(QStringLiteral("rdListPanel"));
    auto *lp = new QVBoxLayout(m_listPanel);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 14, 12, 12);
    header->setSpacing(12);
    header->addWidget(new RdGradientTile(40, 11));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(Kit::label(QStringLiteral("Remote Desktop"), c.onSurface, 17, QFont::Bold));
    titles->addWidget(Kit::label(QStringLiteral("VNC • SSH Tunnel"), c.onSurfaceVariant, 12));
    header->addLayout(titles, 1);
    auto *add = Kit::iconButton(QStringLiteral("add"), c.primary, tr_("rdp_add_profile"), 22);
    add->setObjectName(QStringLiteral("rdAddProfile"));
    connect(add, &QPushButton::clicked, this, [this] { _showProfileDialog(std::nullopt); });
    header->addWidget(add);
    lp->addLayout(header);
    lp->addWidget(Kit::divider());

    m_listBodies = new QStackedWidget;
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new RdProfileListBody;
    scroll->setWidget(m_list);
    connect(m_list, &SavedProfileList::opened, this, &RemoteDesktopScreen::openCard);
    connect(m_list, &SavedProfileList::swipeDeleteRequested, this, &RemoteDesktopScreen::askDelete);
    m_listBodies->addWidget(scroll);

    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("rdEmptyList"));
    auto *el = new QVBoxLayout(empty);
    el->setAlignment(Qt::AlignCenter);
    el->setSpacing(10);
    el->addWidget(Kit::iconLabel(QStringLiteral("desktop_access_disabled"), c.outline, 64), 0, Qt::AlignHCenter);
    el->addWidget(Kit::label(tr_("rdp_no_profiles"), c.onSurface, 16, QFont::DemiBold), 0, Qt::AlignHCenter);
    auto *hint = Kit::label(tr_("rdp_empty_hint"), c.onSurfaceVariant, 13);
    hint->setAlignment(Qt::AlignCenter);
    el->addWidget(hint, 0, Qt::AlignHCenter);
    auto *emptyAdd = Kit::filledButton(c.primary, QStringLiteral("add"), tr_("rdp_add_profile_btn"));
    emptyAdd->setObjectName(QStringLiteral("rdEmptyAdd"));
    connect(emptyAdd, &QPushButton::clicked, this, [this] { _showProfileDialog(std::nullopt); });
    el->addWidget(emptyAdd, 0, Qt::AlignHCenter);
    m_listBodies->addWidget(empty);
    lp->addWidget(m_listBodies, 1);
    row->addWidget(m_listPanel);

    m_divider = Kit::divider(nullptr, QColor(), Qt::Vertical);
    row->addWidget(m_divider);
    m_detail = new QScrollArea;
    m_detail->setObjectName(QStringLiteral("rdDetailArea"));
    m_detail->setWidgetResizable(true);
    m_detail->setFrameShape(QFrame::NoFrame);
    row->addWidget(m_detail, 1);
}

QList<RemoteDesktopProfile> RemoteDesktopScreen::profiles() const {
    QList<RemoteDesktopProfile> out;
    for (const auto &p : m_store.profiles())
        if (!m_removed.contains(p.id)) out << p;
    return out;
}

std::optional<RemoteDesktopProfile> RemoteDesktopScreen::shownProfile() const {
    if (!m_selectedId) return std::nullopt;
    const auto list = profiles();
    for (const auto &p : list)
        if (p.id == *m_selectedId) return p;
    // A stale selection shows the first profile.
    if (!list.isEmpty()) return list.first();
    return std::nullopt;
}

void RemoteDesktopScreen::rebuild() {
    const auto &c = AppTheme::colors();
    const QList<RemoteDesktopProfile> list = profiles();
    const auto sessions = m_store.sessions();
    QList<RdProfileListBody::Card> cards;
    for (const auto &p : list) {
        const auto it = sessions.constFind(p.id);
        cards << RdProfileListBody::Card{p, it != sessions.constEnd() && (*it)->status == RdConnectionStatus::connected,
                                         m_store.getPortStatus(p.host, p.port)};
    }
    m_list->setCards(cards, m_selectedId);
    m_listBodies->setCurrentIndex(list.isEmpty() ? 1 : 0);

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(28, 24, 28, 24);
    col->setSpacing(18);
    if (const auto shown = shownProfile()) {
        const RemoteDesktopProfile &p = *shown;
        body->setObjectName(QStringLiteral("rdDetailPanel"));
        auto *head = new QHBoxLayout;
        head->setSpacing(16);
        head->addWidget(new RdGradientTile(64, 18));
        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        auto *alias = Kit::label(p.alias, c.onSurface, 24, QFont::Bold);
        alias->setObjectName(QStringLiteral("rdDetailAlias"));
        names->addWidget(alias);
        names->addWidget(Kit::label(p.host + QLatin1Char(':') + QString::number(p.port), c.onSurfaceVariant, 14));
        head->addLayout(names, 1);
        auto *edit = Kit::iconButton(QStringLiteral("edit"), c.onSurface, QString(), 20);
        edit->setObjectName(QStringLiteral("rdEdit"));
        connect(edit, &QPushButton::clicked, this, [this, p] { _showProfileDialog(p); });
        head->addWidget(edit, 0, Qt::AlignTop);
        col->addLayout(head);
        auto *tiles = new QWidget;
        auto *flow = new FlowLayout(tiles, 12);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const auto &item : RdDetail::wideItems(p)) {
            auto *tile = infoTile(item, new QWidget);
            tile->setFixedWidth(kTileWidth);
            flow->addWidget(tile);
        }
        col->addWidget(tiles);
        addConnectBlock(col, this, m_store, p);
        col->addStretch();
    } else {
        body->setObjectName(QStringLiteral("rdEmptyDetail"));
        col->addStretch();
        col->addWidget(Kit::iconLabel(QStringLiteral("touch_app"), c.outline, 72), 0, Qt::AlignHCenter);
        col->addWidget(Kit::label(tr_("rdp_select_profile"), c.onSurfaceVariant, 15), 0, Qt::AlignHCenter);
        col->addStretch();
    }
    if (QWidget *old = m_detail->takeWidget()) old->deleteLater();
    m_detail->setWidget(body);
}

void RemoteDesktopScreen::updateLayoutChoice() {
    // The whole window's width decides, not the room the shell leaves the tool.
    const int w = window() ? window()->width() : width();
    const bool wide = w >= kWideFrom;
    const bool changed = wide != m_wide;
    m_wide = wide;
    m_divider->setVisible(wide);
    m_detail->setVisible(wide);
    if (wide) m_listPanel->setFixedWidth(kListWidth);
    else {
        m_listPanel->setMinimumWidth(0);
        m_listPanel->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    if (changed) rebuild();
}

void RemoteDesktopScreen::openCard(const QString &id) {
    if (!m_wide) {
        openDetailPage(id);
        return;
    }
    m_selectedId = id;
    rebuild();
}

void RemoteDesktopScreen::openDetailPage(const QString &id) {
    for (const auto &p : profiles()) {
        if (p.id != id) continue;
        m_stack->push(new RdMobileDetailPage(this, m_store, p));
        return;
    }
}

void RemoteDesktopScreen::askDelete(const QString &id) {
    std::optional<RemoteDesktopProfile> target;
    for (const auto &p : profiles())
        if (p.id == id) target = p;
    if (!target) return;
    ConfirmSpec spec;
    spec.icon = QStringLiteral("delete_outline");
    spec.iconColor = AppTheme::colors().error;
    spec.title = tr_("rdp_delete") + QStringLiteral(" \"") + target->alias + QStringLiteral("\"?");
    spec.cancelText = tr_("rdp_cancel");
    spec.confirmText = tr_("rdp_delete");
    const QPointer<RemoteDesktopScreen> self(this);
    askConfirm(this, spec).then(this, [self, id](bool yes) {
        if (!self || !yes) return;
        // The card goes at once; the store's removal (which closes a live session) runs on.
        self->m_removed.insert(id);
        if (self->m_selectedId == id) self->m_selectedId.reset();
        (void)self->m_store.removeProfile(id);
        self->rebuild();
    });
}

void RemoteDesktopScreen::_connect(const RemoteDesktopProfile &profile) {
    const QPointer<RemoteDesktopScreen> self(this);
    m_store.connect(profile).then(this, [self, profile](const std::shared_ptr<ActiveRdSession> &session) {
        if (!self || !session) return;
        if (session->status != RdConnectionStatus::connected && session->status != RdConnectionStatus::connecting) return;
        auto *viewer = new VncViewerScreen(profile, session->client, self->m_store);
        self->m_stack->push(viewer);
    });
}

void RemoteDesktopScreen::_showProfileDialog(const std::optional<RemoteDesktopProfile> &existing, bool fromDetailPage) {
    if (m_dialog) return;
    const QPointer<RemoteDesktopScreen> self(this);
    RemoteDesktopProvider *store = &m_store;
    const bool isNew = !existing;
    m_dialog = new RemoteDesktopProfileDialog(this, existing, [self, store, isNew, fromDetailPage](const RemoteDesktopProfile &p) {
        const QFuture<void> saved = isNew ? store->addProfile(p) : store->updateProfile(p);
        async::ended(saved).then(qApp, [self, saved, p, fromDetailPage] {
            if (!self) return;
            if (const auto error = async::errorOf(saved)) {
                // The dialog has closed already; the message says what was not stored.
                FloatingMessage::show(self, displayMessage(error), 5000, AppTheme::colors().error);
            }
            if (!fromDetailPage) {
                self->m_selectedId = p.id;
                self->rebuild();
            }
        });
    });
    connect(m_dialog, &ModalOverlay::closed, this, [this] { m_dialog = nullptr; });
    m_dialog->open();
}

bool RemoteDesktopScreen::hasUnsavedChanges() const { return m_dialog && m_dialog->hasTypedChanges(); }

QString RemoteDesktopScreen::unsavedSummary() const {
    QString name = m_dialog ? m_dialog->findChild<QLineEdit *>(QStringLiteral("rdpAlias"))->text().trimmed() : QString();
    return QStringLiteral("Remote Desktop") + (name.isEmpty() ? QString() : QStringLiteral(": ") + name);
}

QFuture<bool> RemoteDesktopScreen::saveUnsavedChanges() {
    if (!m_dialog) return async::ready(true);
    const bool saved = m_dialog->_save();
    if (!saved) return async::ready(false);
    return async::ended(m_store.whenSaved()).then(qApp, [] { return true; });
}

void RemoteDesktopScreen::discardUnsavedChanges() {
    if (m_dialog) m_dialog->close();
}

void RemoteDesktopScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (window() != m_window) {
        if (m_window) m_window->removeEventFilter(this);
        m_window = window();
        if (m_window && m_window != this) m_window->installEventFilter(this);
    }
    updateLayoutChoice();
    if (!m_started) {
        m_started = true;
        // After the first frame: profiles written since start-up (a restored backup) load again.
        const QPointer<RemoteDesktopScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) (void)self->m_store.init();
        });
    }
}

void RemoteDesktopScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateLayoutChoice();
}

bool RemoteDesktopScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window && event->type() == QEvent::Resize) updateLayoutChoice();
    return QWidget::eventFilter(watched, event);
}

void RemoteDesktopScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) {
        // A new theme or language: build the page again (the stack's pushed pages stay).
        buildHome();
        updateLayoutChoice();
        rebuild();
    }
}

WF_TOOL_SCREEN(remote_desktop, [](const ToolScreenContext &) -> QWidget * { return new RemoteDesktopScreen; });

#include "remote_desktop_screen.moc"
