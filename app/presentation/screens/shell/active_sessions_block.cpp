#include "presentation/screens/shell/active_sessions_block.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/log.h"
#include "core/utils/store_registry.h"
#include "domain/models/connection_profile.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/screens/vibe_session/vibe_session_screen.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/shell/home_cards.h"
#include "presentation/screens/shell/session_screens.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/route_stack.h"

namespace {

QString titleOf(const ConnectionProfile &p) { return p.alias.isEmpty() ? p.host : p.alias; }
} // namespace

namespace LiveCards {

QString vibeSubtitle(const QString &error, bool connecting, bool connected, const QString &user, const QString &host) {
    if (!error.isEmpty() && !connected) return QStringLiteral("Vibe · Error");
    if (connecting) return QStringLiteral("Vibe · Connecting…");
    if (connected) return QStringLiteral("Vibe · %1@%2").arg(user, host);
    return QStringLiteral("Vibe · Disconnected");
}

QString dbSubtitle(const QString &engine, const std::optional<QString> &schema) {
    if (schema && !schema->isEmpty()) return engine + QStringLiteral(" · ") + *schema;
    return engine;
}

QString sshSubtitle(int connected, int tabs) { return QStringLiteral("SSH · %1/%2 tab connected").arg(connected).arg(tabs); }

QWidget *safeCard(const std::function<QWidget *()> &builder, QWidget *parent) {
    try {
        QWidget *card = builder();
        if (!card) return nullptr;
        card->setParent(parent);
        card->setMaximumHeight(88);
        return card;
    } catch (const std::exception &e) {
        wfLog("Home") << "💥 _SafeCard builder threw: " << e.what();
    } catch (...) {
        wfLog("Home") << "💥 _SafeCard builder threw: unknown error";
    }
    return nullptr;
}

} // namespace LiveCards

ActiveSessionRow::ActiveSessionRow(QColor accent, QString icon, QString title, QString subtitle, std::function<void()> onOpen,
                                   std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_subtitle(std::move(subtitle)), m_onOpen(std::move(onOpen)),
      m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("activeSessionRow"));
    setAttribute(Qt::WA_StyledBackground, true);
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#activeSessionRow { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(AppTheme::css(AppTheme::withOpacity(accent, c.dark ? 0.08 : 0.05)),
                           AppTheme::css(AppTheme::withOpacity(accent, 0.45))));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(10, 8, 8, 8);
    h->setSpacing(10);
    auto *tile = new QLabel(this);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(MaterialIcons::pixmap(icon, accent, 20, devicePixelRatioF()));
    tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px;").arg(AppTheme::css(AppTheme::withOpacity(accent, 0.15))));
    h->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *t = Kit::label(m_title, c.onSurface, Kit::pt(9.5), 600, this);
    t->setObjectName(QStringLiteral("sessionCardTitle"));
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *s = Kit::label(m_subtitle, c.onSurfaceVariant, Kit::pt(8), 400, this);
    s->setObjectName(QStringLiteral("sessionCardSubtitle"));
    s->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(t);
    texts->addWidget(s);
    h->addLayout(texts, 1);
    auto *resume = new QPushButton(QStringLiteral("RESUME"), this);
    resume->setObjectName(QStringLiteral("sessionResume"));
    resume->setCursor(Qt::PointingHandCursor);
    resume->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px; padding: 5px 10px; "
                       "font-weight: 700; font-size: 7.5pt; letter-spacing: 1px; }")
            .arg(AppTheme::css(accent), AppTheme::css(AppTheme::withOpacity(accent, 0.14))));
    connect(resume, &QPushButton::clicked, this, &ActiveSessionRow::resume);
    h->addWidget(resume);
    auto *power = new QToolButton(this);
    power->setObjectName(QStringLiteral("sessionClose"));
    power->setAutoRaise(true);
    power->setCursor(Qt::PointingHandCursor);
    power->setIcon(MaterialIcons::icon(QStringLiteral("power_settings_new"), c.error, 18));
    power->setToolTip(QStringLiteral("Disconnect"));
    connect(power, &QToolButton::clicked, this, &ActiveSessionRow::closeSession);
    h->addWidget(power);
}

void ActiveSessionRow::resume() {
    if (m_onOpen) m_onOpen();
}
void ActiveSessionRow::closeSession() {
    if (m_onClose) m_onClose();
}

// ---------------------------------------------------------------------------------------------

ActiveSessionsBlock::ActiveSessionsBlock(int paddingH, QWidget *parent) : QWidget(parent), m_paddingH(paddingH) {
    setObjectName(QStringLiteral("activeSessionsBlock"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    connect(&stores<ActiveSessionProvider>(), &Store::changed, this, &ActiveSessionsBlock::rebuild);
    rebuild();
}

QList<ActiveSessionRow *> ActiveSessionsBlock::cards() const {
    return m_content ? m_content->findChildren<ActiveSessionRow *>() : QList<ActiveSessionRow *>{};
}

void ActiveSessionsBlock::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) HomeCards::refreshLater(this, m_queued, [this] { rebuild(); });
}

void ActiveSessionsBlock::rebuild() {
    auto &registry = stores<ActiveSessionProvider>();
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    struct Entry {
        QString key;
        std::function<QWidget *()> builder;
    };
    QList<Entry> entries;
    QPointer<ActiveSessionsBlock> self(this);
    auto push = [self](QWidget *screen) {
        if (self)
            RouteStack::pushFrom(self, screen);
        else
            delete screen;
    };
    for (const ActiveDbSession &s : registry.sessions()) {
        entries.append({QStringLiteral("db_") + s.profile.id, [s, push] {
                            const ConnectionProfile p = s.profile;
                            const auto session = s.session;
                            return new ActiveSessionRow(
                                AccentColors::kGreen, QStringLiteral("storage"), titleOf(p), LiveCards::dbSubtitle(p.engine, s.selectedSchema),
                                [p, session, push] { push(createDatabaseSessionScreen(p, session, {})); },
                                [id = p.id] { stores<ActiveSessionProvider>().removeSession(id); });
                        }});
    }
    for (const QString &id : registry.activeSshProfileIds()) {
        const auto tabs = registry.getSshTabs(id);
        if (!tabs || tabs->isEmpty()) continue;
        const auto list = *tabs;
        entries.append({QStringLiteral("ssh_") + id, [id, list, push] {
                            const ConnectionProfile p = list.first()->profile();
                            int connected = 0;
                            for (const auto &t : list)
                                if (t && t->isConnected()) ++connected;
                            const auto &c = AppTheme::colors();
                            return new ActiveSessionRow(
                                c.tertiary.isValid() ? c.tertiary : c.secondary, QStringLiteral("terminal"), titleOf(p),
                                LiveCards::sshSubtitle(connected, int(list.size())),
                                [p, push] { push(createSshSessionScreen(p, {}, {})); },
                                [id] { stores<ActiveSessionProvider>().removeSshSession(id); });
                        }});
    }
    const auto saved = stores<ConnectionProvider>().profiles();
    for (const QString &id : registry.activeSftpProfileIds()) {
        std::optional<ConnectionProfile> profile;
        for (const ConnectionProfile &p : saved)
            if (p.id == id) profile = p;
        if (!profile) continue;
        entries.append({QStringLiteral("sftp_") + id, [p = *profile, push] {
                            return new ActiveSessionRow(
                                AccentColors::kGreen, QStringLiteral("folder_copy"), titleOf(p), QStringLiteral("SFTP · Terhubung"),
                                [push] {
                                    ToolScreenContext ctx;
                                    ctx.host = ToolScreenContext::Host::page;
                                    push(ToolScreens::create(QStringLiteral("sftp"), ctx));
                                },
                                [id = p.id] { stores<ActiveSessionProvider>().removeSftpSession(id); });
                        }});
    }
    for (const auto &vibe : registry.vibeSessions()) {
        if (!vibe) continue;
        const QString id = vibe->profileId();
        std::weak_ptr<VibeRuntimeSession> weak = vibe;
        entries.append({QStringLiteral("vibe_") + id, [id, weak, push] {
                            const auto session = weak.lock();
                            const QString alias = session ? session->profile()->alias : QString();
                            const SshProfile host = session ? session->sshProfile() : SshProfile();
                            return new ActiveSessionRow(
                                QColor(0x8B5CF6), QStringLiteral("auto_awesome_motion"),
                                alias.isEmpty() ? QStringLiteral("(tanpa nama)") : alias,
                                session ? LiveCards::vibeSubtitle(session->error(), session->isConnecting(), session->isConnected(),
                                                                  host.username, host.host)
                                        : LiveCards::vibeSubtitle({}, false, false, {}, {}),
                                [weak, push] {
                                    if (const auto s = weak.lock()) push(new VibeSessionScreen(s->profile(), s->sshProfile()));
                                },
                                [id] { stores<ActiveSessionProvider>().removeVibeSession(id); });
                        }});
    }
    m_keys.clear();
    if (entries.isEmpty()) {
        setVisible(false);
        return;
    }
    const auto &c = AppTheme::colors();
    auto *content = new QWidget(this);
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(m_paddingH, 16, m_paddingH, 0);
    v->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *dot = new QLabel(content);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(AppTheme::css(AccentColors::kGreen)));
    header->addWidget(dot);
    header->addWidget(Kit::caption(QStringLiteral("ACTIVE SESSIONS"), AccentColors::kGreen, Kit::pt(7.5), 800, 1.4, content));
    auto *badge = Kit::label(QString::number(entries.size()), AccentColors::kGreen, Kit::pt(7.5), 800, content);
    badge->setObjectName(QStringLiteral("activeSessionsCount"));
    badge->setStyleSheet(badge->styleSheet() + QStringLiteral("background: %1; border-radius: 8px; padding: 1px 7px;")
                                                   .arg(AppTheme::css(AppTheme::withOpacity(AccentColors::kGreen, 0.15))));
    header->addWidget(badge);
    header->addStretch(1);
    v->addLayout(header);
    v->addSpacing(2);
    for (const Entry &e : entries) {
        if (QWidget *card = LiveCards::safeCard(e.builder, content)) {
            card->setProperty("sessionKey", e.key);
            v->addWidget(card);
            m_keys << e.key;
        }
    }
    layout()->addWidget(content);
    m_content = content;
    setVisible(true);
    Q_UNUSED(c);
}

// ---------------------------------------------------------------------------------------------

RecentSshStrip::RecentSshStrip(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("recentSshStrip"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    connect(&stores<ActiveSessionProvider>(), &Store::changed, this, &RecentSshStrip::rebuild);
    rebuild();
}

QStringList RecentSshStrip::chipLabels() const {
    QStringList out;
    for (const ConnectionProfile &p : stores<ActiveSessionProvider>().recentSsh()) out << titleOf(p);
    return out;
}

void RecentSshStrip::tapChip(int position) {
    auto &registry = stores<ActiveSessionProvider>();
    const auto recent = registry.recentSsh();
    if (position < 0 || position >= recent.size()) return;
    const ConnectionProfile p = recent[position];
    registry.addRecentSsh(p);
    RouteStack::pushFrom(this, createSshSessionScreen(p, {}, {}));
}

void RecentSshStrip::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) HomeCards::refreshLater(this, m_queued, [this] { rebuild(); });
}

void RecentSshStrip::rebuild() {
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    const auto recent = stores<ActiveSessionProvider>().recentSsh();
    if (recent.isEmpty()) {
        setVisible(false);
        return;
    }
    const auto &c = AppTheme::colors();
    const QColor tint = c.tertiary.isValid() ? c.tertiary : c.secondary;
    auto *content = new QWidget(this);
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(20, 20, 20, 0);
    v->setSpacing(10);
    v->addWidget(Kit::caption(QStringLiteral("RECENT SSH"), c.onSurfaceVariant, Kit::pt(7.5), 800, 1.4, content));
    auto *scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(40);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *row = new QWidget;
    row->setAutoFillBackground(false);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    for (int i = 0; i < recent.size(); ++i) {
        auto *chip =
            new QPushButton(MaterialIcons::icon(QStringLiteral("terminal"), tint, 14), Kit::buttonText(titleOf(recent[i])), row);
        chip->setObjectName(QStringLiteral("recentSshChip"));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: %1; border: 1px solid %2; border-radius: 16px; padding: 6px 12px; color: %3; }")
                .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant), AppTheme::css(c.onSurface)));
        connect(chip, &QPushButton::clicked, this, [this, i] {
            QMetaObject::invokeMethod(
                this, [this, i] { tapChip(i); }, Qt::QueuedConnection);
        });
        h->addWidget(chip);
    }
    h->addStretch(1);
    scroll->setWidget(row);
    row->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    v->addWidget(scroll);
    layout()->addWidget(content);
    m_content = content;
    setVisible(true);
}
