#include "presentation/screens/tunnels/tunnel_manager_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/tunnel_provider.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/tunnels/tunnel_dialog.h"
#include "presentation/screens/tunnels/tunnel_formats.h"
#include "presentation/screens/tunnels/tunnel_log_view.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/host_key_forget.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

SavedProfileList::Look tunnelListLook() {
    SavedProfileList::Look look;
    look.cardHeight = 62;
    look.cardBottom = 8;
    look.preferredWidth = TunnelList::kWidth;
    return look;
}


} // namespace

// ---------------------------------------------------------------------------------------------

TunnelList::TunnelList(TunnelProvider &store, QWidget *parent) : SavedProfileList(tunnelListLook(), {}, parent), m_store(store) {
    setObjectName(QStringLiteral("tunnelList"));
}

void TunnelList::setTunnels(QList<TunnelConfig> configs, const QString &selectedId) {
    m_configs = std::move(configs);
    m_selected = selectedId;
    QList<Row> rows = {SavedProfileListModel::gapRow(10)};
    for (int i = 0; i < m_configs.size(); ++i) {
        Row r;
        r.kind = Row::Kind::card;
        r.record = i;
        r.movable = false;
        rows << r;
    }
    rows << SavedProfileListModel::gapRow(8);
    setRows(rows, false, {}, std::nullopt);
    update();
}

QColor TunnelList::dotColor(int row) const {
    return TunnelFormats::stateColor(m_store.existingTunnel(m_configs.value(rows().value(row).record).id));
}

QString TunnelList::recordId(int record) const { return m_configs.value(record).id; }

void TunnelList::paintCard(QPainter &p, int row, const QRect &box) const {
    const auto &c = AppTheme::colors();
    const TunnelConfig &config = m_configs[rows()[row].record];
    const bool selected = config.id == m_selected;
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(path, selected ? AppTheme::withOpacity(c.primary, 0.10) : c.surfaceContainerLow);
    p.setPen(QPen(selected ? AppTheme::withOpacity(c.primary, 0.8) : c.outlineVariant, selected ? 1.6 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);

    const QRect dot(box.left() + 14, box.center().y() - 5, 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(dotColor(row));
    p.drawEllipse(dot);

    const int left = dot.right() + 12;
    const int width = box.right() - 12 - left;
    QFont bold = Kit::bodyFont(Kit::pt(11), QFont::Bold);
    p.setFont(bold);
    p.setPen(c.onSurface);
    p.drawText(QRect(left, box.top() + 10, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(bold).elidedText(config.label, Qt::ElideRight, width));
    const QFont mono = AppTheme::monospaceFont(9);
    p.setFont(mono);
    p.setPen(c.secondaryText);
    const QString route = QStringLiteral("localhost:%1 → :%2").arg(config.localPort).arg(config.remotePort);
    p.drawText(QRect(left, box.top() + 32, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(mono).elidedText(route, Qt::ElideRight, width));
}

QPixmap TunnelList::dragPicture(int row, QPoint *hotSpot) const {
    const QRect box = cardRect(row);
    QPixmap pm(box.size());
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintCard(p, row, QRect(QPoint(0, 0), box.size()));
    if (hotSpot) *hotSpot = pressPos() - box.topLeft();
    return pm;
}

// ---------------------------------------------------------------------------------------------

TunnelManagerScreen::TunnelManagerScreen(QWidget *parent)
    : QWidget(parent), m_store(stores<TunnelProvider>()), m_profiles(stores<SshProfileProvider>()) {
    setObjectName(QStringLiteral("tunnelManagerScreen"));
    m_dark = AppTheme::isDark();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("tunnelHeader"));
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(20, 12, 16, 12);
    hl->setSpacing(10);
    m_icon = Kit::iconLabel(QStringLiteral("swap_calls"), AccentColors::kCyan, 22);
    m_title = Kit::label(tr_("nav_tunnel"), AppTheme::colors().onSurface, Kit::pt(15), QFont::Bold);
    m_pill = Kit::badge(QString(), AccentColors::kGreen, Kit::pt(9), QFont::DemiBold);
    m_pill->setObjectName(QStringLiteral("tunnelActivePill"));
    m_add = Kit::pill(AppTheme::colors().primary, QStringLiteral("add"), tr_("tun_add"), 0.14, 0.0);
    m_add->setObjectName(QStringLiteral("tunnelAddButton"));
    connect(m_add, &QPushButton::clicked, this, [this] { _edit(std::nullopt); });
    hl->addWidget(m_icon);
    hl->addWidget(m_title);
    hl->addWidget(m_pill);
    hl->addStretch(1);
    hl->addWidget(m_add);
    root->addWidget(header);
    root->addWidget(Kit::divider());

    auto *bodyHost = new QWidget;
    m_body = new QStackedLayout(bodyHost);
    root->addWidget(bodyHost, 1);

    // Empty state.
    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("tunnelEmptyState"));
    {
        const auto &c = AppTheme::colors();
        auto *el = new QVBoxLayout(m_empty);
        el->addStretch(1);
        auto *icon = Kit::iconLabel(QStringLiteral("swap_calls"), AppTheme::withOpacity(c.onSurfaceVariant, 0.5), 64);
        el->addWidget(icon, 0, Qt::AlignHCenter);
        el->addWidget(Kit::label(tr_("tun_empty"), c.onSurface, Kit::pt(15), QFont::Bold), 0, Qt::AlignHCenter);
        auto *hint = Kit::paragraph(tr_("tun_empty_hint"), c.secondaryText, Kit::pt(10.5));
        hint->setAlignment(Qt::AlignCenter);
        hint->setMaximumWidth(460);
        el->addWidget(hint, 0, Qt::AlignHCenter);
        auto *add = Kit::filledButton(c.primary, QStringLiteral("add"), tr_("tun_add"));
        add->setObjectName(QStringLiteral("tunnelEmptyAdd"));
        connect(add, &QPushButton::clicked, this, [this] { _edit(std::nullopt); });
        el->addSpacing(8);
        el->addWidget(add, 0, Qt::AlignHCenter);
        el->addStretch(1);
    }
    m_body->addWidget(m_empty);

    auto *main = new QWidget;
    auto *ml = new QHBoxLayout(main);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(0);
    m_list = new TunnelList(m_store);
    auto *listScroll = new QScrollArea;
    listScroll->setObjectName(QStringLiteral("tunnelListScroll"));
    listScroll->setWidget(m_list);
    listScroll->setWidgetResizable(true);
    listScroll->setFrameShape(QFrame::NoFrame);
    listScroll->setFixedWidth(TunnelList::kWidth);
    connect(m_list, &SavedProfileList::opened, this, &TunnelManagerScreen::select);
    ml->addWidget(listScroll);
    ml->addWidget(Kit::divider(nullptr, QColor(), Qt::Vertical));

    m_detail = new QWidget;
    m_detail->setObjectName(QStringLiteral("tunnelDetail"));
    auto *dl = new QVBoxLayout(m_detail);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(0);
    m_detailParts = new QWidget;
    m_detailTop = new QVBoxLayout(m_detailParts);
    m_detailTop->setContentsMargins(20, 16, 20, 8);
    m_detailTop->setSpacing(12);
    dl->addWidget(m_detailParts);
    dl->addWidget(Kit::divider());
    m_logEmpty = Kit::label(QString(), AppTheme::colors().secondaryText, Kit::pt(10.5));
    m_logEmpty->setObjectName(QStringLiteral("tunnelLogEmpty"));
    m_logEmpty->setAlignment(Qt::AlignCenter);
    dl->addWidget(m_logEmpty, 1);
    auto *logScroll = new QScrollArea;
    logScroll->setObjectName(QStringLiteral("tunnelLogScroll"));
    logScroll->setFrameShape(QFrame::NoFrame);
    logScroll->setWidgetResizable(true);
    m_log = new TunnelLogView;
    logScroll->setWidget(m_log);
    m_logScroll = logScroll;
    dl->addWidget(logScroll, 1);
    ml->addWidget(m_detail, 1);
    m_body->addWidget(main);

    connect(&m_store, &Store::changed, this, &TunnelManagerScreen::rebuild);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (isVisible() && m_store.activeCount() > 0) rebuild();
    });
    restyle();
    rebuild();
}

TunnelManagerScreen::~TunnelManagerScreen() { m_timer.stop(); }

void TunnelManagerScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!m_timer.isActive()) m_timer.start();
}

void TunnelManagerScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_dark)) {
        m_dark = AppTheme::isDark();
        restyle();
        rebuild();
    }
}

void TunnelManagerScreen::restyle() {
    const auto &c = AppTheme::colors();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c.surface);
    setPalette(pal);
    Kit::setTextColor(m_title, c.onSurface);
    m_title->setText(tr_("nav_tunnel"));
}

std::optional<TunnelConfig> TunnelManagerScreen::selected() const {
    const QList<TunnelConfig> configs = m_store.configs();
    if (configs.isEmpty()) return std::nullopt;
    if (m_selectedId)
        for (const TunnelConfig &c : configs)
            if (c.id == *m_selectedId) return c;
    return configs.first();
}

void TunnelManagerScreen::select(const QString &id) {
    m_selectedId = id;
    rebuild();
}

std::optional<SshProfile> TunnelManagerScreen::_sshProfile(const TunnelConfig &config) const {
    for (const SshProfile &p : m_profiles.profiles())
        if (p.id == config.sshProfileId) return p;
    return std::nullopt;
}

QString TunnelManagerScreen::_sshLabel(const TunnelConfig &config) const {
    const auto p = _sshProfile(config);
    return p ? p->alias : tr_("tun_no_ssh");
}

void TunnelManagerScreen::rebuild() {
    const int active = m_store.activeCount();
    m_pill->setVisible(active > 0);
    m_pill->setText(QString::number(active) + QLatin1Char(' ') + tr_("tun_active"));
    const auto current = selected();
    if (!current) {
        m_body->setCurrentWidget(m_empty);
        if (m_shownConnection) disconnect(m_shownConnection);
        m_shown = nullptr;
        return;
    }
    m_body->setCurrentIndex(1);
    m_list->setTunnels(m_store.configs(), current->id);
    buildDetail();
}

void TunnelManagerScreen::buildDetail() {
    const auto current = selected();
    if (!current) return;
    ReverseTunnel *tunnel = m_store.tunnelFor(*current);
    if (tunnel != m_shown) {
        if (m_shownConnection) disconnect(m_shownConnection);
        m_shown = tunnel;
        m_shownConnection = connect(tunnel, &Store::changed, this, &TunnelManagerScreen::refreshDetail);
    }
    refreshDetail();
}

void TunnelManagerScreen::refreshDetail() {
    const auto current = selected();
    ReverseTunnel *tunnel = m_shown;
    if (!current || !tunnel) return;
    Kit::clearLayout(m_detailTop, Kit::ClearMode::Detach);
    m_detailTop->addWidget(_detailHeader(*current, tunnel));
    if (tunnel->state() == TunnelState::error) m_detailTop->addWidget(_errorStrip(tunnel));
    m_detailTop->addWidget(_stats(tunnel));
    if (!tunnel->log().isEmpty()) m_detailTop->addWidget(_requestLogHeading(tunnel));
    m_list->update();

    const bool empty = tunnel->log().isEmpty();
    m_logEmpty->setVisible(empty);
    m_logScroll->setVisible(!empty);
    m_logEmpty->setText(QStringLiteral("📥\n") +
                        tr_(tunnel->state() == TunnelState::running ? "tun_waiting_request" : "tun_log_empty"));
    m_log->setEntries(tunnel->log());
}

QWidget *TunnelManagerScreen::_detailHeader(const TunnelConfig &config, ReverseTunnel *tunnel) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("tunnelDetailHeader"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *label = Kit::label(config.label, c.onSurface, Kit::pt(14), QFont::Bold);
    label->setObjectName(QStringLiteral("tunnelDetailLabel"));
    texts->addWidget(label);
    auto *route = Kit::label(_sshLabel(config) + QStringLiteral(" · ") + config.remoteBind + QLatin1Char(':') +
                                 QString::number(config.remotePort) + QStringLiteral(" → ") + config.localHost + QLatin1Char(':') +
                                 QString::number(config.localPort),
                             c.secondaryText, AppTheme::monospaceFont(9.5));
    route->setObjectName(QStringLiteral("tunnelDetailRoute"));
    texts->addWidget(route);
    row->addLayout(texts, 1);

    auto *recipes = Kit::iconButton(QStringLiteral("dns"), c.onSurfaceVariant, tr_("tun_recipes"));
    recipes->setObjectName(QStringLiteral("tunnelRecipesButton"));
    connect(recipes, &QPushButton::clicked, this, [this, config] { _showRecipes(config); });
    auto *edit = Kit::iconButton(QStringLiteral("edit"), c.onSurfaceVariant, tr_("tun_edit"));
    edit->setObjectName(QStringLiteral("tunnelEditButton"));
    connect(edit, &QPushButton::clicked, this, [this, config] { _edit(config); });
    auto *del = Kit::iconButton(QStringLiteral("delete"), c.error, tr_("tun_delete"));
    del->setObjectName(QStringLiteral("tunnelDeleteButton"));
    connect(del, &QPushButton::clicked, this, [this, config] { _delete(config); });
    row->addWidget(recipes);
    row->addWidget(edit);
    row->addWidget(del);

    QPushButton *toggle = nullptr;
    switch (tunnel->state()) {
    case TunnelState::connecting: {
        toggle = Kit::outlinedButton(c.onSurfaceVariant, QString(), tr_("tun_connecting"));
        toggle->setEnabled(false);
        auto *spin = new BusySpinner(14, c.onSurfaceVariant, toggle);
        spin->move(10, (toggle->sizeHint().height() - 14) / 2);
        toggle->setStyleSheet(toggle->styleSheet() + QStringLiteral("QPushButton{padding-left:30px;}"));
        break;
    }
    case TunnelState::running: toggle = Kit::filledButton(c.error, QStringLiteral("stop"), tr_("tun_stop")); break;
    case TunnelState::stopped:
    case TunnelState::error: toggle = Kit::filledButton(AccentColors::kGreen, QStringLiteral("play_arrow"), tr_("tun_start")); break;
    }
    toggle->setObjectName(QStringLiteral("tunnelToggleButton"));
    connect(toggle, &QPushButton::clicked, this, &TunnelManagerScreen::_toggle);
    row->addSpacing(6);
    row->addWidget(toggle);
    v->addLayout(row);

    if (!config.publicUrl.isEmpty()) {
        auto *url = new QPushButton;
        url->setObjectName(QStringLiteral("tunnelPublicUrl"));
        url->setCursor(Qt::PointingHandCursor);
        url->setFlat(true);
        auto *ul = new QHBoxLayout(url);
        ul->setContentsMargins(0, 0, 0, 0);
        ul->setSpacing(6);
        ul->addWidget(Kit::iconLabel(QStringLiteral("link"), c.primary, 16));
        auto *text = Kit::label(config.publicUrl, c.primary, AppTheme::monospaceFont(9.5));
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        ul->addWidget(text);
        ul->addWidget(Kit::iconLabel(QStringLiteral("content_copy"), c.onSurfaceVariant, 14));
        ul->addStretch(1);
        url->setMinimumHeight(24);
        url->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;text-align:left;}"));
        const QString shown = config.publicUrl;
        connect(url, &QPushButton::clicked, this, [this, shown] {
            QApplication::clipboard()->setText(shown);
            toast(tr_("tun_url_copied"));
        });
        v->addWidget(url);
    }
    return box;
}

QWidget *TunnelManagerScreen::_errorStrip(ReverseTunnel *tunnel) {
    const auto &c = AppTheme::colors();
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("tunnelErrorStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#tunnelErrorStrip{background:%1;border-radius:8px;}")
                             .arg(AppTheme::css(AppTheme::withOpacity(c.error, 0.10))));
    auto *h = new QHBoxLayout(strip);
    h->setContentsMargins(12, 8, 12, 8);
    h->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 18), 0, Qt::AlignTop);
    auto *text = Kit::paragraph(tunnel->error(), c.error, Kit::pt(10));
    text->setObjectName(QStringLiteral("tunnelErrorText"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    h->addWidget(text, 1);
    if (tunnel->hostKeyChange()) {
        QPushButton *forget = HostKeyForget::button(strip);
        QPointer<ReverseTunnel> guarded = tunnel;
        HostKeyForget::offer(
            forget, this, [guarded]() -> std::optional<SshHostKeyChange> {
                return guarded ? guarded->hostKeyChange() : std::nullopt;
            },
            [this] { _toggle(); });
        h->addWidget(forget, 0, Qt::AlignVCenter);
    }
    return strip;
}

QWidget *TunnelManagerScreen::_stats(ReverseTunnel *tunnel) {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("tunnelStats"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    const struct {
        const char *key;
        const char *icon;
        QString value;
    } cells[] = {
        {"tun_uptime", "schedule", TunnelFormats::_fmtDuration(tunnel->uptime())},
        {"tun_connections", "hub", QString::number(tunnel->totalConnections())},
        {"tun_active_conn", "bolt", QString::number(tunnel->activeConnections())},
        {"tun_in", "south", TunnelFormats::_fmtSize(tunnel->bytesIn())},
        {"tun_out", "north", TunnelFormats::_fmtSize(tunnel->bytesOut())},
    };
    for (const auto &cell : cells) {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("tunnelStat_") + QString::fromLatin1(cell.key));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#%1{background:%2;border-radius:10px;}")
                               .arg(box->objectName(), AppTheme::css(c.surfaceContainerLow)));
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(12, 10, 12, 10);
        v->setSpacing(2);
        v->addWidget(Kit::iconLabel(QString::fromLatin1(cell.icon), c.onSurfaceVariant, 16));
        QFont mono = AppTheme::monospaceFont(12);
        mono.setBold(true);
        auto *value = Kit::label(cell.value, c.onSurface, mono);
        value->setObjectName(QStringLiteral("tunnelStatValue"));
        v->addWidget(value);
        v->addWidget(Kit::label(tr_(cell.key), c.secondaryText, Kit::pt(8.5)));
        h->addWidget(box, 1);
    }
    return row;
}

QWidget *TunnelManagerScreen::_requestLogHeading(ReverseTunnel *tunnel) {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *title = Kit::label(tr_("tun_requests") + QStringLiteral(" (") + QString::number(tunnel->log().size()) + QLatin1Char(')'),
                             c.onSurface, Kit::pt(11), QFont::DemiBold);
    title->setObjectName(QStringLiteral("tunnelLogHeading"));
    h->addWidget(title);
    h->addStretch(1);
    auto *clear = Kit::textButton(tr_("tun_clear"));
    clear->setObjectName(QStringLiteral("tunnelClearLog"));
    QPointer<ReverseTunnel> guarded = tunnel;
    connect(clear, &QPushButton::clicked, this, [guarded] {
        if (guarded) guarded->clearLog();
    });
    h->addWidget(clear);
    return row;
}

void TunnelManagerScreen::toast(const QString &message, bool error) {
    if (!isVisible()) return; // the screen is no longer shown
    FloatingMessage::show(this, message, 4000, error ? std::optional<QColor>(AppTheme::colors().error) : std::nullopt,
                          std::nullopt, std::nullopt, kToastWidth);
}

void TunnelManagerScreen::_toggle() {
    const auto current = selected();
    if (!current) return;
    ReverseTunnel *tunnel = m_store.tunnelFor(*current);
    if (tunnel->state() == TunnelState::running) {
        (void)tunnel->stop();
        return;
    }
    const auto profile = _sshProfile(*current);
    if (!profile) {
        toast(tr_("tun_no_ssh"), true);
        return;
    }
    (void)tunnel->start(profile->toConnectionProfile());
}

void TunnelManagerScreen::_edit(std::optional<TunnelConfig> config) {
    const QList<SshProfile> profiles = m_profiles.profiles();
    if (profiles.isEmpty()) {
        toast(tr_("tun_need_ssh_profile"), true);
        return;
    }
    const bool isNew = !config;
    auto *dialog = new TunnelDialog(this, config ? std::optional<TunnelConfig>(config->copy()) : std::nullopt, profiles,
                                    m_store.suggestRemotePort());
    QPointer<TunnelManagerScreen> self = this;
    dialog->onSaved([self, isNew](const TunnelConfig &saved) {
        if (!self) return;
        if (isNew) {
            self->m_store.add(saved).then(self, [self, id = saved.id] {
                if (self) self->select(id);
            });
        } else {
            (void)self->m_store.update(saved);
        }
    });
    dialog->open();
}

void TunnelManagerScreen::_delete(const TunnelConfig &config) {
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 420, QStringLiteral("tunnelDeleteDialog"));
    dialog->setTitle(QStringLiteral("delete"), tr_("tun_delete"), c.error);
    auto *text = Kit::paragraph(tr_("tun_delete_confirm") + QStringLiteral(" \"") + config.label + QStringLiteral("\"?"), c.onSurface,
                                Kit::pt(10.5));
    text->setObjectName(QStringLiteral("tunnelDeleteText"));
    dialog->content()->addWidget(text);
    auto *no = Kit::textButton(tr_("btn_cancel"));
    no->setObjectName(QStringLiteral("dialogCancel"));
    auto *yes = Kit::filledButton(c.error, QString(), tr_("os_yes"));
    yes->setObjectName(QStringLiteral("dialogConfirm"));
    dialog->actions()->addWidget(no);
    dialog->actions()->addWidget(yes);
    connect(no, &QPushButton::clicked, dialog, &QWidget::close);
    const QString id = config.id;
    QPointer<TunnelManagerScreen> self = this;
    connect(yes, &QPushButton::clicked, this, [self, dialog, id] {
        dialog->close();
        if (!self) return;
        self->m_store.remove(id).then(self, [self] {
            if (!self) return;
            self->m_selectedId.reset();
            self->rebuild();
        });
    });
    dialog->open();
}

void TunnelManagerScreen::_showRecipes(const TunnelConfig &config) {
    QPointer<TunnelManagerScreen> self = this;
    TunnelRecipeSheet::show(this, config, [self] {
        if (self) self->toast(tr_("tun_copied"));
    });
}

WF_TOOL_SCREEN(tunnel, [](const ToolScreenContext &) -> QWidget * { return new TunnelManagerScreen; });
