#include "presentation/screens/shell/session_screens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/models/connection_profile.h"
#include "presentation/screens/explorer/database_explorer_screen.h"
#include "presentation/screens/shell/desktop_shell_model.h"

namespace {

// Placeholder: a saved profile's SSH session before the terminal exists.
class SessionPlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    SessionPlaceholderScreen(const ConnectionProfile &profile, const QString &kind, std::function<void()> onBack,
                             std::function<void()> onExit)
        : m_onBack(std::move(onBack)), m_onExit(std::move(onExit)) {
        setObjectName(kind == SessionTabs::kSsh ? QStringLiteral("sshSessionScreen") : QStringLiteral("dbSessionScreen"));
        setProperty("profileId", profile.id);
        const auto &c = AppTheme::colors();
        const auto style = SessionTabs::styleOf(kind, profile.engine);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(16, 12, 16, 16);
        auto *bar = new QHBoxLayout;
        auto *back = new QPushButton(MaterialIcons::icon(QStringLiteral("arrow_back"), c.onSurface, 18), QString(), this);
        back->setObjectName(QStringLiteral("sessionBack"));
        back->setFlat(true);
        back->setToolTip(QStringLiteral("Back"));
        connect(back, &QPushButton::clicked, this, [this] {
            if (m_onBack)
                m_onBack();
            else if (m_onExit)
                m_onExit();
            else
                Q_EMIT backRequested();
        });
        bar->addWidget(back);
        bar->addStretch(1);
        v->addLayout(bar);
        v->addStretch(1);
        auto *glyph = new QLabel(this);
        glyph->setPixmap(MaterialIcons::pixmap(style.second, style.first, 56, devicePixelRatioF()));
        glyph->setAlignment(Qt::AlignCenter);
        v->addWidget(glyph);
        auto *title = new QLabel(SessionTabs::labelOf(profile), this);
        title->setObjectName(QStringLiteral("sessionTitle"));
        QFont f = AppTheme::font(AppTheme::TextRole::headlineSmall);
        f.setBold(true);
        title->setFont(f);
        title->setAlignment(Qt::AlignCenter);
        v->addWidget(title);
        auto *sub = new QLabel(SessionTabs::subtitleOf(profile, kind), this);
        sub->setAlignment(Qt::AlignCenter);
        sub->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
        v->addWidget(sub);
        auto *note =
            new QLabel(kind == SessionTabs::kSsh ? QStringLiteral("Terminal SSH belum tersedia di versi ini.") : QString(), this);
        note->setAlignment(Qt::AlignCenter);
        note->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
        v->addWidget(note);
        v->addStretch(2);
    }

Q_SIGNALS:
    void backRequested();

private:
    std::function<void()> m_onBack, m_onExit;
};

} // namespace

QWidget *createDatabaseSessionScreen(const ConnectionProfile &profile, std::shared_ptr<BaseSession> session,
                                     std::function<void()> onExit) {
    auto *screen = new DatabaseExplorerScreen(profile, std::move(session), std::move(onExit));
    screen->setObjectName(QStringLiteral("dbSessionScreen"));
    return screen;
}

QWidget *createSshSessionScreen(const ConnectionProfile &profile, std::function<void()> onBack, std::function<void()> onExit) {
    return new SessionPlaceholderScreen(profile, SessionTabs::kSsh, std::move(onBack), std::move(onExit));
}

#include "session_screens.moc"
