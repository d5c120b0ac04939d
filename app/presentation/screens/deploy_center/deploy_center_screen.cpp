#include "presentation/screens/deploy_center/deploy_center_screen.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/deploy_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/deploy_center/deploy_center_rules.h"
#include "presentation/screens/deploy_center/notify_targets_sheet.h"
#include "presentation/screens/deploy_center/run_log_dialog.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/route_stack.h"

using AppTheme::withOpacity;

namespace {

constexpr QRgb kDeployCenterTone = 0xF97316;

SavedProfileList::Look deployCardLook() {
    SavedProfileList::Look look;
    look.cardHeight = 84;
    look.cardBottom = 10;
    look.actionSize = 32;
    look.preferredWidth = 560;
    return look;
}

// Where the card's texts start and the alias line sits.
struct DeployCardGeometry {
    QRect tile;
    int left = 0;
    int top = 0;
};

DeployCardGeometry deployCardGeometry(const QRect &r) {
    DeployCardGeometry g;
    g.tile = QRect(r.left() + 14, r.center().y() - 20, 40, 40);
    g.left = g.tile.right() + 14;
    g.top = r.top() + 12;
    return g;
}

QFont deployCardTitleFont() {
    QFont f = AppTheme::font(AppTheme::TextRole::titleSmall);
    f.setBold(true);
    return f;
}

} // namespace

_DeployCardList::_DeployCardList(QWidget *parent) : SavedProfileList(deployCardLook(), {}, parent) {
    setObjectName(QStringLiteral("deployCardList"));
}

void _DeployCardList::setCards(QList<Card> cards) {
    m_cards = std::move(cards);
    setRows(cardRows(int(m_cards.size())), false, {}, std::nullopt);
    update();
}

const _DeployCardList::Card *_DeployCardList::cardOf(int row) const {
    if (row < 0 || row >= rows().size()) return nullptr;
    const int record = rows()[row].record;
    return record >= 0 && record < m_cards.size() ? &m_cards[record] : nullptr;
}

QString _DeployCardList::recordId(int record) const {
    return record >= 0 && record < m_cards.size() ? m_cards[record].config.id : QString();
}

QString _DeployCardList::toolTipFor(const HitResult &hit) const {
    if (hit.hit != Hit::action) return {};
    return tr_(hit.action == int(Action::edit) ? "dc_edit" : "dc_delete");
}

QRect _DeployCardList::dotRect(int row) const {
    const Card *card = cardOf(row);
    if (!card || !card->config.watchEnabled) return {};
    const DeployCardGeometry g = deployCardGeometry(cardRect(row));
    const QFontMetrics tfm(deployCardTitleFont());
    const int right = actionRect(row, int(Action::edit)).left() - 8;
    const QString alias = tfm.elidedText(card->config.alias, Qt::ElideRight, qMax(20, right - g.left - 20));
    const int x = g.left + tfm.horizontalAdvance(alias) + 8;
    return QRect(x, g.top + tfm.height() / 2 - 4, 8, 8);
}

QString _DeployCardList::dotToolTip(int row) const {
    const Card *card = cardOf(row);
    if (!card || !card->config.watchEnabled) return {};
    return DeployCenterRules::uptimeDot(card->uptime).toolTip;
}

bool _DeployCardList::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos().y());
        const QRect dot = dotRect(row);
        if (!dot.isEmpty() && dot.adjusted(-4, -4, 4, 4).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), dotToolTip(row), this, dot);
            return true;
        }
    }
    return SavedProfileList::event(event);
}

void _DeployCardList::paintCard(QPainter &p, int row, const QRect &r) const {
    const Card *card = cardOf(row);
    if (!card) return;
    const auto &c = AppTheme::colors();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.outlineVariant, 1));
    p.setBrush(c.surfaceContainerLow);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

    const DeployCardGeometry g = deployCardGeometry(r);
    const QColor tone(kDeployCenterTone);
    p.setPen(QPen(withOpacity(tone, 0.40), 1));
    p.setBrush(withOpacity(tone, 0.15));
    p.drawRoundedRect(QRectF(g.tile).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    drawIcon(p, QStringLiteral("rocket_launch"), tone, g.tile.adjusted(9, 9, -9, -9));

    const int right = actionRect(row, int(Action::edit)).left() - 8;
    const QFont title = deployCardTitleFont();
    const QFontMetrics tfm(title);
    const QFont small = AppTheme::font(AppTheme::TextRole::bodySmall);
    const QFontMetrics sfm(small);
    const QString alias = tfm.elidedText(card->config.alias, Qt::ElideRight, qMax(20, right - g.left - 20));
    p.setFont(title);
    p.setPen(c.onSurface);
    p.drawText(QRect(g.left, g.top, right - g.left, tfm.height()), Qt::AlignLeft | Qt::AlignVCenter, alias);
    if (card->config.watchEnabled) {
        const DeployCenterRules::DotLook dot = DeployCenterRules::uptimeDot(card->uptime);
        p.setPen(Qt::NoPen);
        p.setBrush(dot.color);
        p.drawEllipse(QRectF(dotRect(row)));
    }
    int y = g.top + tfm.height() + 3;
    p.setFont(small);
    p.setPen(card->profile ? c.onSurfaceVariant : c.error);
    p.drawText(QRect(g.left, y, right - g.left, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sfm.elidedText(DeployCenterRules::cardSubtitle(card->config, card->profile), Qt::ElideRight, right - g.left));
    y += sfm.height() + 3;
    if (card->lastRun) {
        const QColor dot = _statusDotColor(card->lastRun->status);
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.drawEllipse(QRectF(g.left, y + sfm.height() / 2.0 - 3.5, 7, 7));
        p.setPen(dot);
        p.drawText(QRect(g.left + 12, y, right - g.left - 12, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   _statusLabel(card->lastRun->status));
    }
    drawIcon(p, QStringLiteral("edit"), c.onSurfaceVariant, actionRect(row, int(Action::edit)).adjusted(7, 7, -7, -7));
    drawIcon(p, QStringLiteral("delete_outline"), c.error, actionRect(row, int(Action::remove)).adjusted(7, 7, -7, -7));
    p.restore();
}

QPixmap _DeployCardList::dragPicture(int, QPoint *hotSpot) const {
    *hotSpot = QPoint(0, 0);
    return {};
}

DeployCenterScreen::DeployCenterScreen(DeployCenterDeps deps, QWidget *parent) : QWidget(parent), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("deployCenterScreen"));
    if (!m_deps.edit.deploys) m_deps.edit.deploys = m_deps.deploys;
    if (!m_deps.edit.ssh) m_deps.edit.ssh = m_deps.ssh;
    if (!m_deps.run.deploys) m_deps.run.deploys = m_deps.deploys;
    if (!m_deps.run.notifyTargets) m_deps.run.notifyTargets = m_deps.notifyTargets;
    build();
    connect(&deploys(), &Store::changed, this, &DeployCenterScreen::rebuild);
    connect(&ssh(), &Store::changed, this, &DeployCenterScreen::rebuild);
    if (UptimeWatchProvider *u = uptime()) connect(u, &Store::changed, this, &DeployCenterScreen::rebuild);
    rebuild();
}

DeployProvider &DeployCenterScreen::deploys() const { return m_deps.deploys ? *m_deps.deploys : stores<DeployProvider>(); }
SshProfileProvider &DeployCenterScreen::ssh() const { return m_deps.ssh ? *m_deps.ssh : stores<SshProfileProvider>(); }
UptimeWatchProvider *DeployCenterScreen::uptime() const { return m_deps.uptime ? m_deps.uptime : &stores<UptimeWatchProvider>(); }

void DeployCenterScreen::build() {
    const auto &c = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *home = new QWidget;
    m_stack = new RouteStack(home, this);
    outer->addWidget(m_stack);
    auto *col = new QVBoxLayout(home);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("deployCenterBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    row->addWidget(Kit::iconTile(QStringLiteral("rocket_launch"), QColor(kDeployCenterTone), 18, 30, 8));
    QLabel *title = Kit::label(tr_("dc_title"), c.onSurface, 18, QFont::DemiBold);
    title->setObjectName(QStringLiteral("deployCenterTitle"));
    row->addWidget(title);
    row->addStretch(1);
    QPushButton *bell = Kit::iconButton(QStringLiteral("notifications"), c.onSurfaceVariant, tr_("dc_notif_tooltip"), 20);
    bell->setObjectName(QStringLiteral("deployCenterBell"));
    connect(bell, &QPushButton::clicked, this, &DeployCenterScreen::_openNotifications);
    row->addWidget(bell);
    m_add = Kit::pill(c.primary, QStringLiteral("add"), tr_("dc_target_deploy"), 0.14, 0.0);
    m_add->setObjectName(QStringLiteral("deployCenterAdd"));
    connect(m_add, &QPushButton::clicked, this, [this] { (void)_openEditor(std::nullopt); });
    row->addWidget(m_add);
    col->addWidget(bar);

    m_body = new QStackedWidget;
    m_body->addWidget(emptyState(QStringLiteral("lan"), "dc_no_ssh_title", "dc_no_ssh_body", false));
    m_body->addWidget(emptyState(QStringLiteral("rocket_launch"), "dc_empty_title", "dc_empty_body", true));
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("deployCardScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_list = new _DeployCardList;
    scroll->setWidget(m_list);
    m_body->addWidget(scroll);
    col->addWidget(m_body, 1);

    connect(m_list, &SavedProfileList::opened, this, [this](const QString &id) { (void)_openRun(id); });
    connect(m_list, &SavedProfileList::actionTriggered, this, [this](const QString &id, int action) {
        const auto card = cardById(id);
        if (!card) return;
        if (action == int(_DeployCardList::Action::edit))
            (void)_openEditor(card->config);
        else
            (void)_confirmDelete(card->config);
    });
}

QWidget *DeployCenterScreen::emptyState(const QString &icon, const char *title, const char *body, bool withButton) {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget;
    w->setObjectName(withButton ? QStringLiteral("deployCenterEmpty") : QStringLiteral("deployCenterNoSsh"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(12);
    col->addStretch(1);
    col->addWidget(Kit::iconLabel(icon, c.secondaryText, 56), 0, Qt::AlignHCenter);
    col->addWidget(Kit::label(tr_(title), c.onSurface, 18, QFont::Bold), 0, Qt::AlignHCenter);
    QLabel *text = Kit::label(tr_(body), c.secondaryText, Kit::pt(10));
    text->setObjectName(QStringLiteral("deployCenterEmptyBody"));
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text, 0, Qt::AlignHCenter);
    if (withButton) {
        QPushButton *create = Kit::filledButton(c.primary, QStringLiteral("add"), tr_("dc_create_target"));
        create->setObjectName(QStringLiteral("deployCenterCreate"));
        connect(create, &QPushButton::clicked, this, [this] { (void)_openEditor(std::nullopt); });
        col->addSpacing(6);
        col->addWidget(create, 0, Qt::AlignHCenter);
    }
    col->addStretch(2);
    return w;
}

int DeployCenterScreen::bodyState() const { return m_body->currentIndex(); }

void DeployCenterScreen::rebuild() {
    const QList<SshProfile> profiles = ssh().profiles();
    const QList<DeployConfig> configs = deploys().configs();
    m_add->setEnabled(!profiles.isEmpty());
    QList<_DeployCardList::Card> cards;
    UptimeWatchProvider *watch = uptime();
    for (const DeployConfig &cfg : configs) {
        _DeployCardList::Card card{cfg, std::nullopt, std::nullopt, std::nullopt};
        for (const SshProfile &p : profiles)
            if (p.id == cfg.sshProfileId) {
                card.profile = p;
                break;
            }
        const QList<DeployRun> runs = deploys().runsFor(cfg.id);
        if (!runs.isEmpty()) card.lastRun = runs.first();
        if (watch) card.uptime = watch->stateFor(cfg.id);
        cards << card;
    }
    m_list->setCards(cards);
    m_body->setCurrentIndex(profiles.isEmpty() ? 0 : configs.isEmpty() ? 1 : 2);
}

std::optional<_DeployCardList::Card> DeployCenterScreen::cardById(const QString &id) const {
    for (const _DeployCardList::Card &c : m_list->cards())
        if (c.config.id == id) return c;
    return std::nullopt;
}

DeployConfigEditScreen *DeployCenterScreen::_openEditor(const std::optional<DeployConfig> &target) {
    auto *editor = new DeployConfigEditScreen(target, m_deps.edit);
    m_stack->push(editor);
    return editor;
}

DeployRunScreen *DeployCenterScreen::_openRun(const QString &targetId) {
    const auto card = cardById(targetId);
    if (!card || !card->profile) return nullptr; // a target without its server cannot run
    auto *screen = new DeployRunScreen(card->config, *card->profile, m_deps.run);
    m_stack->push(screen);
    return screen;
}

QFuture<void> DeployCenterScreen::_confirmDelete(const DeployConfig &target) {
    ConfirmSpec spec;
    spec.title = tr_("dc_delete_target_q");
    spec.text = QLatin1Char('"') + target.alias + QStringLiteral("\" ") + tr_("dc_delete_target_body");
    spec.cancelText = tr_("dc_cancel");
    spec.confirmText = tr_("dc_delete");
    const QPointer<DeployCenterScreen> self(this);
    const QString id = target.id;
    auto promise = async::startedPromise<void>();
    askConfirm(this, spec).then(this, [self, id, promise](bool yes) {
        if (yes && self) (void)self->deploys().remove(id); // not awaited: the list follows the store
        promise->finish();
    });
    return promise->future();
}

void DeployCenterScreen::_openNotifications() {
    auto *sheet = new _NotifyTargetsSheet(this, m_deps.notifyTargets, m_deps.notify.value_or(NotifyEndpoints::installed()));
    sheet->open();
}

WF_TOOL_SCREEN(deploy_center, [](const ToolScreenContext &) -> QWidget * { return new DeployCenterScreen; });
