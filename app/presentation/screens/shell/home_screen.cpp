#include "presentation/screens/shell/home_screen.h"

#include <QLabel>
#include <QResizeEvent>
#include <QSet>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "domain/models/connection_profile.h"
#include "domain/models/ssh_profile.h"
#include "platform/frame_marks.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/onboarding/onboarding_screen.h"
#include "presentation/screens/shell/desktop_home.h"
#include "presentation/screens/shell/narrow_home.h"
#include "presentation/screens/shell/session_screens.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/route_stack.h"
#include "presentation/widgets/unsaved_changes.h"

const QStringList &HomeScreen::compactToolIds() {
    static const QStringList ids = {
        "db",
        "ssh",
        "rest",
        "sftp",
        "schema",
        "datadiff",
        "graphql",
        "websocket",
        "local_terminal",
        "code_editor",
        "markdown",
        "json",
        "log_viewer",
        "docker_manager",
        "deploy_center",
        "git_client",
        "prompt_engineer",
        "object_storage",
        "tunnel",
        "code_review",
        "dep_audit",
        "db_monitor",
        "erd",
        "remote_desktop",
        "browser",
        "ai_assistant",
        "redis",
        "load_test",
        "streaming",
        "webhook",
        "focus",
        "diagram",
        "games",
        "learning",
    };
    return ids;
}

HomeScreen::HomeScreen(std::optional<QString> view, bool compact, std::optional<QString> profileId, QWidget *parent)
    : QWidget(parent), m_view(std::move(view)), m_compact(compact), m_profileId(std::move(profileId)) {
    setObjectName(QStringLiteral("homeScreen"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_holder = new QWidget;
    m_holder->setObjectName(QStringLiteral("homeLayoutHolder"));
    auto *hv = new QStackedLayout(m_holder);
    hv->setContentsMargins(0, 0, 0, 0);
    m_root = new RouteStack(m_holder, this);
    m_root->setObjectName(QStringLiteral("rootRouteStack"));
    v->addWidget(m_root);
    FrameMarks::watchFirstPaint(this, "home");

    if (m_compact && m_view) {
        const QString &id = *m_view;
        if ((id == QLatin1String("db_explorer") || id == QLatin1String("ssh_terminal")) && m_profileId) {
            setCurrent(new ProfileLoaderScreen(*m_profileId, id == QLatin1String("ssh_terminal")), Layout::profileLoader);
        } else if (compactToolIds().contains(id)) {
            ToolScreenContext ctx;
            ctx.host = ToolScreenContext::Host::compact;
            setCurrent(ToolScreens::create(id, ctx), Layout::compactTool);
        }
    }
}

DesktopHome *HomeScreen::desktop() const { return qobject_cast<DesktopHome *>(m_current); }
NarrowHome *HomeScreen::narrow() const { return qobject_cast<NarrowHome *>(m_current); }
DesktopHome *HomeScreen::keptDesktop() const { return m_desktop; }
NarrowHome *HomeScreen::keptNarrow() const { return m_narrow; }

void HomeScreen::discardAll() {
    QSet<QWidget *> gone;
    for (QWidget *w : {m_current, static_cast<QWidget *>(m_desktop.data()), static_cast<QWidget *>(m_narrow.data())})
        if (w) gone.insert(w);
    for (QWidget *w : gone) {
        m_holder->layout()->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    m_current = nullptr;
    m_desktop.clear();
    m_narrow.clear();
}

void HomeScreen::setCurrent(QWidget *widget, Layout layout) {
    discardAll();
    m_current = widget;
    m_layout = layout;
    if (!widget) return;
    m_holder->layout()->addWidget(widget);
    static_cast<QStackedLayout *>(m_holder->layout())->setCurrentWidget(widget);
}

void HomeScreen::showLayout(Layout layout) {
    if (m_layout != Layout::desktop && m_layout != Layout::narrow && m_current) {
        // Something else was shown (nothing yet, or the onboarding just ended).
        setCurrent(nullptr, Layout::none);
    }
    QWidget *widget = nullptr;
    if (layout == Layout::desktop) {
        if (!m_desktop) {
            m_desktop = new DesktopHome(m_view);
            m_holder->layout()->addWidget(m_desktop);
        }
        widget = m_desktop;
    } else {
        if (!m_narrow) {
            m_narrow = new NarrowHome;
            connect(m_narrow, &NarrowHome::replayOnboardingRequested, this, &HomeScreen::replayOnboarding);
            m_holder->layout()->addWidget(m_narrow);
        }
        widget = m_narrow;
    }
    m_current = widget;
    m_layout = layout;
    static_cast<QStackedLayout *>(m_holder->layout())->setCurrentWidget(widget);
}

void HomeScreen::replayOnboarding() {
    // The onboarding ends in fresh layouts: the tools' edits are settled before they go.
    Unsaved::Question q;
    q.message = tr_("unsaved_onboarding_message");
    Unsaved::settle(this, Unsaved::holders(this), q).then(this, [this](bool go) {
        if (go) startOnboarding();
    });
}

void HomeScreen::startOnboarding() {
    m_root->popToFirst();
    auto *onboarding = new OnboardingScreen;
    connect(onboarding, &OnboardingScreen::done, this, [this] {
        m_layout = Layout::none;
        chooseLayout();
    });
    setCurrent(onboarding, Layout::onboarding);
}

void HomeScreen::closeNarrowPages() {
    if (!m_root->canPop() || m_settlingNarrowPages) return;
    // A page too wide for a narrow window made it wide itself: that is no switch by the user.
    if (QWidget *top = m_root->top(); top && top->minimumSizeHint().width() >= kDesktopMinWidth) return;
    QList<QPointer<QWidget>> holders;
    for (int i = 0; i < m_root->count(); ++i)
        if (m_root->widget(i) != m_root->firstPage()) holders += Unsaved::holders(m_root->widget(i));
    Unsaved::Question q;
    q.message = tr_("home_narrow_pages_unsaved");
    m_settlingNarrowPages = true;
    QPointer<HomeScreen> self(this);
    Unsaved::settle(this, holders, q).then(this, [self](bool go) {
        if (!self) return;
        self->m_settlingNarrowPages = false;
        if (go && self->m_layout == Layout::desktop) self->m_root->popToFirst();
    });
}

void HomeScreen::chooseLayout() {
    if (m_layout == Layout::compactTool || m_layout == Layout::profileLoader || m_layout == Layout::onboarding) return;
    const bool desktopWidth = isDesktopWidth(width());
    if (desktopWidth && m_layout != Layout::desktop) {
        const bool wasNarrow = m_layout == Layout::narrow;
        showLayout(Layout::desktop);
        if (wasNarrow) closeNarrowPages();
    }
    else if (!desktopWidth && m_layout != Layout::narrow)
        showLayout(Layout::narrow);
}

void HomeScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (isVisible()) chooseLayout();
}

void HomeScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    chooseLayout();
}

// ---------------------------------------------------------------------------------------------

ProfileLoaderScreen::ProfileLoaderScreen(QString profileId, bool ssh, QWidget *parent)
    : QWidget(parent), m_profileId(std::move(profileId)), m_ssh(ssh) {
    setObjectName(QStringLiteral("profileLoader"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    connect(&stores<ConnectionProvider>(), &Store::changed, this, &ProfileLoaderScreen::rebuild);
    connect(&stores<SshProfileProvider>(), &Store::changed, this, &ProfileLoaderScreen::rebuild);
    rebuild();
}

void ProfileLoaderScreen::rebuild() {
    auto &connections = stores<ConnectionProvider>();
    State next = State::loading;
    std::optional<ConnectionProfile> found;
    auto &sshProfiles = stores<SshProfileProvider>();
    // An SSH window also waits for the SSH hosts, so a host is never reported missing early.
    if (connections.isLoaded() && (!m_ssh || sshProfiles.isLoaded())) {
        for (const ConnectionProfile &p : connections.profiles())
            if (p.id == m_profileId) {
                found = p;
                break;
            }
        if (!found && m_ssh) {
            for (const SshProfile &p : sshProfiles.profiles())
                if (p.id == m_profileId) {
                    found = p.toConnectionProfile();
                    break;
                }
        }
        next = found ? State::found : State::notFound;
    }
    // A profile already shown stays: a later notification must not tear down its session.
    if (m_state == State::found && next == State::found) return;
    if (m_content && next == m_state && next != State::found) return;
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_state = next;
    const auto &c = AppTheme::colors();
    switch (next) {
    case State::loading: {
        auto *page = new QWidget(this);
        page->setObjectName(QStringLiteral("profileLoading"));
        page->setAutoFillBackground(true);
        auto *pv = new QVBoxLayout(page);
        pv->addStretch();
        pv->addWidget(new BusySpinner(28, c.primary, page), 0, Qt::AlignCenter);
        pv->addStretch();
        m_content = page;
        break;
    }
    case State::found:
        m_content = m_ssh ? createSshSessionScreen(*found, {}, {}) : createDatabaseSessionScreen(*found, nullptr, {});
        break;
    case State::notFound: {
        auto *page = new QWidget(this);
        page->setObjectName(QStringLiteral("profileNotFound"));
        auto *pv = new QVBoxLayout(page);
        pv->addStretch();
        auto *icon = new QLabel(page);
        icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("error_outline"), c.error, 64, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        pv->addWidget(icon);
        auto *line = new QLabel(QStringLiteral("Connection profile not found"), page);
        line->setObjectName(QStringLiteral("notFoundText"));
        line->setAlignment(Qt::AlignCenter);
        line->setFont(AppTheme::font(AppTheme::TextRole::titleMedium));
        pv->addWidget(line);
        auto *id = new QLabel(m_profileId, page);
        id->setObjectName(QStringLiteral("notFoundId"));
        id->setAlignment(Qt::AlignCenter);
        id->setFont(AppTheme::monospaceFont(9));
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        pv->addWidget(id);
        pv->addStretch();
        m_content = page;
        break;
    }
    }
    layout()->addWidget(m_content);
}
