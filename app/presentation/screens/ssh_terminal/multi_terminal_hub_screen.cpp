#include "presentation/screens/ssh_terminal/multi_terminal_hub_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/database_service.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_shell.h"
#include "domain/services/ssh/ssh_terminal_session.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_selection_controller.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/host_key_forget.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/terminal/terminal_look.h"
#include "presentation/widgets/terminal/terminal_view.h"

namespace {

QString addressOf(const ConnectionProfile &p) {
    if (p.engine == QLatin1String("SSH Only")) return p.host + QLatin1Char(':') + QString::number(p.port);
    const QString host = p.sshHost && !p.sshHost->isEmpty() ? *p.sshHost : p.host;
    return host + QLatin1Char(':') + QString::number(p.sshPort);
}

// The pages of one tab's view, by state.
struct HubView : QStackedWidget {
    using QStackedWidget::QStackedWidget;
    QWidget *connecting = nullptr;
    QLabel *connectingText = nullptr;
    QWidget *failed = nullptr;
    QLabel *failedTitle = nullptr;
    QLabel *failedText = nullptr;
    QPushButton *forgetKey = nullptr;
    TerminalView *terminal = nullptr;
};

} // namespace

QString MultiTerminalHubScreen::Tab::label() const {
    if (!profile.alias.isEmpty()) return profile.alias;
    if (profile.sshHost && !profile.sshHost->isEmpty()) return *profile.sshHost;
    return profile.host;
}

MultiTerminalHubScreen::MultiTerminalHubScreen(QList<ConnectionProfile> profiles, Connect connect, QWidget *parent)
    : QWidget(parent), m_profiles(std::move(profiles)), m_connect(connect ? std::move(connect) : Connect(&DatabaseService::getSshClient)) {
    setObjectName(QStringLiteral("multiTerminalHub"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#multiTerminalHub { background: black; }"));
    const auto &c = AppTheme::colors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("hubAppBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#hubAppBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(AppTheme::css(c.surface), AppTheme::css(c.outlineVariant)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 10, 4);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QString(), 20);
    back->setObjectName(QStringLiteral("hubBack"));
    QObject::connect(back, &QPushButton::clicked, this, &MultiTerminalHubScreen::backRequested);
    row->addWidget(back);
    auto *title = new QVBoxLayout;
    title->setSpacing(1);
    title->addWidget(Kit::caption(QStringLiteral("MULTI SSH TERMINAL"), c.primary, Kit::pt(8), QFont::Bold, 1.5));
    m_count = Kit::label(QString(), c.onSurface, Kit::pt(11), QFont::DemiBold, bar);
    m_count->setObjectName(QStringLiteral("hubCount"));
    title->addWidget(m_count);
    row->addLayout(title, 1);
    auto *add = Kit::iconButton(QStringLiteral("add"), c.primary, tr_("mtermhub_add_connection"), 20);
    add->setObjectName(QStringLiteral("hubAdd"));
    QObject::connect(add, &QPushButton::clicked, this, &MultiTerminalHubScreen::showAddProfileSheet);
    row->addWidget(add);
    column->addWidget(bar);

    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("hubTabStrip"));
    m_tabBar->setExpanding(false);
    m_tabBar->setTabsClosable(true);
    m_tabBar->setElideMode(Qt::ElideRight);
    m_tabBar->setDrawBase(false);
    m_tabBar->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_tabBar);
    m_stack = new QStackedWidget(this);
    m_empty = new QLabel(tr_("mtermhub_no_active_sessions"), m_stack);
    m_empty->setFont(AppTheme::monospaceFont(11));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);
    QObject::connect(m_tabBar, &QTabBar::currentChanged, this, [this](int i) {
        if (m_syncing || i < 0 || i >= m_tabs.size()) return;
        m_stack->setCurrentWidget(m_tabs[i]->view);
    });
    QObject::connect(m_tabBar, &QTabBar::tabCloseRequested, this, &MultiTerminalHubScreen::closeTab);

    for (const ConnectionProfile &p : std::as_const(m_profiles)) addProfile(p);
    rebuild();
}

MultiTerminalHubScreen::~MultiTerminalHubScreen() {
    m_gone = true;
    for (const auto &tab : std::as_const(m_tabs)) closeConnection(*tab);
}

void MultiTerminalHubScreen::closeConnection(Tab &tab) {
    ++tab.attempt; // a late answer of the running attempt closes its own client
    if (auto shell = std::exchange(tab.shell, nullptr)) shell->close().onFailed([] {});
    if (auto client = std::exchange(tab.client, nullptr)) client->close().onFailed([] {});
}

int MultiTerminalHubScreen::currentIndex() const { return m_tabBar->currentIndex(); }

void MultiTerminalHubScreen::addProfile(const ConnectionProfile &profile) {
    for (int i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i]->profile.id == profile.id) {
            m_tabBar->setCurrentIndex(i);
            return;
        }
    auto tab = std::make_shared<Tab>(profile);
    tab->terminal = new TerminalEmulator(80, 24, this);
    tab->view = buildView(tab);
    m_stack->addWidget(tab->view);
    m_tabs.append(tab);
    rebuild();
    m_tabBar->setCurrentIndex(int(m_tabs.size()) - 1);
    connectTab(tab);
}

void MultiTerminalHubScreen::connectTab(const std::shared_ptr<Tab> &tab) {
    closeConnection(*tab); // a Retry leaves no connection of the attempt before behind
    tab->connecting = true;
    tab->error.clear();
    tab->hostKeyChange.reset();
    refreshView(tab);
    const quint64 attempt = tab->attempt;
    QPointer<MultiTerminalHubScreen> self(this);
    std::weak_ptr<Tab> weak = tab;
    QFuture<std::shared_ptr<SshClient>> clientF;
    try {
        clientF = m_connect(tab->profile);
    } catch (...) {
        clientF = async::failed<std::shared_ptr<SshClient>>(QStringLiteral("connect"));
    }
    // Kept by the continuation until it ran, so a late answer can close it.
    auto decoders = std::make_shared<std::pair<QStringDecoder, QStringDecoder>>(QStringDecoder(QStringDecoder::Utf8),
                                                                              QStringDecoder(QStringDecoder::Utf8));
    auto fail = [self, weak, attempt](const QString &text) {
        auto t = weak.lock();
        if (!self || self->m_gone || !t || t->attempt != attempt) return;
        t->connecting = false;
        t->error = text;
        self->refreshView(t);
        self->rebuild();
    };
    async::ended(clientF).then(this, [self, weak, attempt, clientF, fail, decoders] {
        std::shared_ptr<SshClient> client;
        try {
            client = async::take(clientF);
        } catch (const SshHostKeyChanged &e) {
            if (auto t = weak.lock(); t && t->attempt == attempt) t->hostKeyChange = e.change();
            return fail(e.message());
        } catch (const AppException &e) {
            return fail(e.message());
        } catch (const std::exception &e) {
            return fail(QString::fromUtf8(e.what()));
        }
        auto t = weak.lock();
        if (!self || self->m_gone || !t || t->attempt != attempt) {
            if (client) client->close().onFailed([] {}); // nobody holds this attempt any more
            return;
        }
        if (!client)
            return fail(tr_("mtermhub_ssh_not_configured_for") + QStringLiteral(" \"") + t->label() + QStringLiteral("\"."));
        t->client = client;
        SshShellOptions options;
        options.columns = 80;
        options.rows = 24;
        options.receiver = self;
        TerminalEmulator *term = t->terminal;
        QPointer<TerminalEmulator> termP = term;
        options.onStdOut = [termP, decoders](const QByteArray &b) {
            if (termP) termP->feed(QString(decoders->first.decode(b)).toUtf8());
        };
        options.onStdErr = [termP, decoders](const QByteArray &b) {
            if (termP) termP->feed(QString(decoders->second.decode(b)).toUtf8());
        };
        // A shell that ran and ended leaves its screen for Retry with the reason, like a failed attempt.
        options.onEnded = [fail](int exitStatus, const QString &reason) { fail(SshTerminalSession::endText(exitStatus, reason)); };
        auto shellF = client->openShell(options);
        async::ended(shellF).then(self, [self, weak, attempt, shellF, fail, client] {
            std::shared_ptr<SshShell> shell;
            try {
                shell = async::take(shellF);
            } catch (const AppException &e) {
                return fail(e.message());
            } catch (const std::exception &e) {
                return fail(QString::fromUtf8(e.what()));
            }
            auto t = weak.lock();
            if (!self || self->m_gone || !t || t->attempt != attempt) {
                shell->close().onFailed([] {});
                client->close().onFailed([] {});
                return;
            }
            t->shell = shell;
            std::weak_ptr<SshShell> weakShell = shell;
            QObject::connect(t->terminal, &TerminalEmulator::outputReady, t->view, [weakShell](const QByteArray &bytes) {
                if (auto s = weakShell.lock()) s->write(bytes).onFailed([] {});
            });
            QObject::connect(t->terminal, &TerminalEmulator::sizeChanged, t->view, [weakShell](int columns, int rows) {
                if (auto s = weakShell.lock()) s->resize(columns, rows).onFailed([] {});
            });
            if (t->terminal->columns() != 80 || t->terminal->rows() != 24)
                shell->resize(t->terminal->columns(), t->terminal->rows()).onFailed([] {});
            t->connecting = false;
            self->refreshView(t);
            self->rebuild();
        });
    });
}

void MultiTerminalHubScreen::retry(int index) {
    if (index < 0 || index >= m_tabs.size()) return;
    const auto tab = m_tabs[index];
    if (tab->connecting || tab->error.isEmpty()) return;
    QObject::disconnect(tab->terminal, nullptr, tab->view, nullptr);
    connectTab(tab);
    rebuild();
}

void MultiTerminalHubScreen::closeTab(int index) {
    if (index < 0 || index >= m_tabs.size()) return;
    if (m_tabs.size() == 1) {
        Q_EMIT backRequested(); // the disposal closes it
        return;
    }
    const auto tab = m_tabs.takeAt(index);
    closeConnection(*tab);
    m_stack->removeWidget(tab->view);
    tab->view->deleteLater();
    tab->terminal->deleteLater();
    const int selected = m_tabBar->currentIndex();
    rebuild();
    if (selected >= m_tabs.size()) m_tabBar->setCurrentIndex(int(m_tabs.size()) - 1);
}

QList<ConnectionProfile> MultiTerminalHubScreen::candidates() const {
    QList<ConnectionProfile> out;
    for (const ConnectionProfile &p : m_profiles) {
        const bool open = std::any_of(m_tabs.begin(), m_tabs.end(), [&](const auto &t) { return t->profile.id == p.id; });
        const bool listed = std::any_of(out.begin(), out.end(), [&](const auto &q) { return q.id == p.id; });
        if (!open && !listed) out << p;
    }
    return out;
}

void MultiTerminalHubScreen::showAddProfileSheet() {
    const auto &c = AppTheme::colors();
    auto *sheet = new CardDialog(window(), 420, QStringLiteral("hubAddSheet"));
    sheet->setTitle(QStringLiteral("add"), tr_("mtermhub_add_connection"), c.primary);
    const auto list = candidates();
    if (list.isEmpty()) {
        auto *none = Kit::label(tr_("mtermhub_all_profiles_open"), c.onSurfaceVariant, Kit::pt(11), QFont::Normal, nullptr);
        none->setAlignment(Qt::AlignCenter);
        sheet->content()->addWidget(none);
    }
    QPointer<MultiTerminalHubScreen> self(this);
    for (const ConnectionProfile &p : list) {
        auto *rowButton = new QPushButton;
        rowButton->setObjectName(QStringLiteral("hubCandidate"));
        rowButton->setProperty("profileId", p.id);
        rowButton->setCursor(Qt::PointingHandCursor);
        rowButton->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px; border: none; border-radius: 8px; }"
                                                "QPushButton:hover { background: %1; }")
                                     .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.08))));
        auto *h = new QHBoxLayout(rowButton);
        h->setContentsMargins(8, 6, 8, 6);
        h->addWidget(Kit::iconTile(QStringLiteral("terminal"), c.primary, 18, 32, 8));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(Kit::label(p.alias.isEmpty() ? p.host : p.alias, c.onSurface, Kit::pt(11), QFont::DemiBold));
        texts->addWidget(Kit::label(addressOf(p), c.onSurfaceVariant, Kit::pt(9)));
        h->addLayout(texts, 1);
        h->addWidget(Kit::iconLabel(QStringLiteral("add"), c.primary, 18));
        rowButton->setMinimumHeight(52);
        QObject::connect(rowButton, &QPushButton::clicked, sheet, [self, sheet, p] {
            sheet->close();
            if (self) self->addProfile(p);
        });
        sheet->content()->addWidget(rowButton);
    }
    sheet->open();
}

QWidget *MultiTerminalHubScreen::buildView(const std::shared_ptr<Tab> &tab) {
    const auto &c = AppTheme::colors();
    auto *view = new HubView(m_stack);
    view->setObjectName(QStringLiteral("hubTabView"));
    QFont mono = TerminalLook::standard().font();
    mono.setPointSizeF(11);

    view->connecting = new QWidget(view);
    auto *cv = new QVBoxLayout(view->connecting);
    cv->addStretch(1);
    cv->addWidget(new BusySpinner(24, c.primary, view->connecting), 0, Qt::AlignHCenter);
    view->connectingText = Kit::label(QString(), QColor(0xCCCCCC), mono, view->connecting);
    view->connectingText->setObjectName(QStringLiteral("hubConnectingText"));
    cv->addWidget(view->connectingText, 0, Qt::AlignHCenter);
    cv->addStretch(1);
    view->addWidget(view->connecting);

    view->failed = new QWidget(view);
    auto *fv = new QVBoxLayout(view->failed);
    fv->setContentsMargins(24, 24, 24, 24);
    fv->setSpacing(10);
    fv->addStretch(1);
    fv->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 48, view->failed), 0, Qt::AlignHCenter);
    view->failedTitle = Kit::label(QString(), c.error, Kit::pt(13), QFont::Bold, view->failed);
    fv->addWidget(view->failedTitle, 0, Qt::AlignHCenter);
    view->failedText = Kit::label(QString(), QColor(0xEF4444), mono, view->failed);
    view->failedText->setObjectName(QStringLiteral("hubErrorText"));
    view->failedText->setAlignment(Qt::AlignCenter);
    view->failedText->setWordWrap(true);
    fv->addWidget(view->failedText);
    auto *retryButton = Kit::outlinedButton(c.primary, QStringLiteral("refresh"), QStringLiteral("Retry"), view->failed);
    retryButton->setObjectName(QStringLiteral("hubRetry"));
    std::weak_ptr<Tab> weak = tab;
    QObject::connect(retryButton, &QPushButton::clicked, this, [this, weak] {
        if (auto t = weak.lock()) retry(int(m_tabs.indexOf(t)));
    });
    fv->addWidget(retryButton, 0, Qt::AlignHCenter);
    view->forgetKey = HostKeyForget::button(view->failed);
    QObject::connect(view->forgetKey, &QPushButton::clicked, this, [this, weak] {
        auto t = weak.lock();
        if (!t || !t->hostKeyChange) return;
        QPointer<MultiTerminalHubScreen> self(this);
        HostKeyForget::confirmAndForget(this, *t->hostKeyChange).then(this, [self, weak](bool forgotten) {
            auto t = weak.lock();
            if (self && t && forgotten) self->retry(int(self->m_tabs.indexOf(t)));
        });
    });
    fv->addWidget(view->forgetKey, 0, Qt::AlignHCenter);
    fv->addStretch(1);
    view->addWidget(view->failed);

    auto *selection = new TerminalSelectionController(view);
    view->terminal = new TerminalView(tab->terminal, selection, view);
    view->terminal->setObjectName(QStringLiteral("hubTerminal"));
    view->terminal->setFocusPolicy(Qt::ClickFocus);
    view->addWidget(view->terminal);
    return view;
}

void MultiTerminalHubScreen::refreshView(const std::shared_ptr<Tab> &tab) {
    auto *view = static_cast<HubView *>(tab->view);
    if (tab->connecting) {
        view->connectingText->setText(tr_("mtermhub_connecting_to") + QLatin1Char(' ') + tab->label() + QStringLiteral("..."));
        view->setCurrentWidget(view->connecting);
    } else if (!tab->error.isEmpty()) {
        view->failedTitle->setText(QStringLiteral("SSH Error: ") + tab->label());
        view->failedText->setText(tab->error);
        view->forgetKey->setVisible(tab->hostKeyChange.has_value());
        view->setCurrentWidget(view->failed);
    } else
        view->setCurrentWidget(view->terminal);
}

void MultiTerminalHubScreen::rebuild() {
    const auto &c = AppTheme::colors();
    m_syncing = true;
    while (m_tabBar->count() > m_tabs.size()) m_tabBar->removeTab(m_tabBar->count() - 1);
    while (m_tabBar->count() < m_tabs.size()) m_tabBar->addTab(QString());
    for (int i = 0; i < m_tabs.size(); ++i) {
        const auto &t = m_tabs[i];
        m_tabBar->setTabText(i, t->label());
        const QString icon = t->connecting ? QStringLiteral("hourglass_empty")
                             : t->error.isEmpty() ? QStringLiteral("terminal")
                                                  : QStringLiteral("error");
        const QColor color = t->connecting ? c.onSurfaceVariant : t->error.isEmpty() ? c.secondary : c.error;
        m_tabBar->setTabIcon(i, MaterialIcons::icon(icon, color, 14));
    }
    m_syncing = false;
    m_tabBar->setVisible(!m_tabs.isEmpty());
    m_count->setText(trCount_(m_tabs.size(), "mtermhub_active_sessions"));
    const int i = m_tabBar->currentIndex();
    m_stack->setCurrentWidget(i >= 0 && i < m_tabs.size() ? m_tabs[i]->view : m_empty);
    Q_EMIT tabsChanged();
}
