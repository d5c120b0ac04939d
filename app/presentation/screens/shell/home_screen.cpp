#include "presentation/screens/shell/home_screen.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "domain/models/connection_profile.h"
#include "domain/models/ssh_profile.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/onboarding/onboarding_screen.h"
#include "presentation/screens/shell/desktop_home.h"
#include "presentation/screens/shell/narrow_home.h"
#include "presentation/screens/shell/session_screens.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/route_stack.h"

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
    auto *hv = new QVBoxLayout(m_holder);
    hv->setContentsMargins(0, 0, 0, 0);
    m_root = new RouteStack(m_holder, this);
    m_root->setObjectName(QStringLiteral("rootRouteStack"));
    v->addWidget(m_root);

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

void HomeScreen::setCurrent(QWidget *widget, Layout layout) {
    if (m_current) {
        m_holder->layout()->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = widget;
    m_layout = layout;
    m_holder->layout()->addWidget(widget);
    widget->show();
}

void HomeScreen::replayOnboarding() {
    m_root->popToFirst();
    auto *onboarding = new OnboardingScreen;
    connect(onboarding, &OnboardingScreen::done, this, [this] {
        m_layout = Layout::none;
        chooseLayout();
    });
    setCurrent(onboarding, Layout::onboarding);
}

void HomeScreen::chooseLayout() {
    if (m_layout == Layout::compactTool || m_layout == Layout::profileLoader || m_layout == Layout::onboarding) return;
    const bool desktopWidth = isDesktopWidth(width());
    if (desktopWidth && m_layout != Layout::desktop)
        setCurrent(new DesktopHome(m_view), Layout::desktop);
    else if (!desktopWidth && m_layout != Layout::narrow) {
        auto *narrow = new NarrowHome;
        connect(narrow, &NarrowHome::replayOnboardingRequested, this, &HomeScreen::replayOnboarding);
        setCurrent(narrow, Layout::narrow);
    }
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
