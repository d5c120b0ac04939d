#include "presentation/screens/mail/email_accounts_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/email_account_provider.h"
#include "presentation/screens/mail/add_email_account_screen.h"
#include "presentation/screens/mail/email_inbox_screen.h"
#include "presentation/screens/mail/mail_account_list.h"
#include "presentation/screens/mail/mail_page.h"
#include "presentation/screens/mail/mail_screen_rules.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/route_stack.h"

namespace mail_screens {

// The square with the primary-to-secondary gradient and the white unread-mail icon.
class GradientTile : public QWidget {
public:
    GradientTile(int size, QWidget *parent = nullptr) : QWidget(parent), m_size(size) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, m_size, m_size);
        g.setColorAt(0, c.primary);
        g.setColorAt(1, c.secondary);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(rect(), m_size * 0.28, m_size * 0.28);
    }

private:
    int m_size;
};

QWidget *gradientTile(int size, QWidget *parent) {
    auto *tile = new GradientTile(size, parent);
    auto *l = new QHBoxLayout(tile);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Kit::iconLabel(QStringLiteral("mark_email_unread"), Qt::white, size * 4 / 7), 0, Qt::AlignCenter);
    return tile;
}

} // namespace mail_screens

using namespace mail_screens;

EmailAccountsScreen::EmailAccountsScreen(QWidget *parent) : EmailAccountsScreen(stores<EmailAccountProvider>(), parent) {}

EmailAccountsScreen::EmailAccountsScreen(EmailAccountProvider &store, QWidget *parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("emailAccountsScreen"));
    build();
    connect(&m_store, &Store::changed, this, &EmailAccountsScreen::rebuild);
    rebuild();
}

void EmailAccountsScreen::build() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_home = new QWidget;
    new QVBoxLayout(m_home);
    m_home->layout()->setContentsMargins(0, 0, 0, 0);
    m_stack = new RouteStack(m_home, this);
    outer->addWidget(m_stack);
    buildHome();
}

void EmailAccountsScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    followTheme(this, event, m_dark, [this] {
        dropContent(m_content);
        buildHome();
        rebuild();
        m_content->show();
    });
}

void EmailAccountsScreen::buildHome() {
    const auto &c = AppTheme::colors();
    m_dark = AppTheme::isDark();
    m_content = new QWidget(m_home);
    m_home->layout()->addWidget(m_content);
    auto *col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("emailAccountsBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    row->addWidget(gradientTile(28, bar));
    row->addWidget(Kit::label(QStringLiteral("Email"), c.onSurface, 18, QFont::DemiBold));
    row->addStretch(1);
    auto *add = Kit::pill(c.primary, QStringLiteral("add"), tr_("emailacc_add_account"), 0.14, 0.0);
    add->setObjectName(QStringLiteral("emailacc_add_account"));
    connect(add, &QPushButton::clicked, this, [this] { (void)_openAdd(); });
    row->addWidget(add);
    col->addWidget(bar);

    m_body = new QStackedWidget;
    m_body->addWidget(emptyState());
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_list = new AccountCardList;
    scroll->setWidget(m_list);
    m_body->addWidget(scroll);
    col->addWidget(m_body, 1);

    connect(m_list, &SavedProfileList::opened, this, [this](const QString &id) {
        if (const auto a = accountById(id)) _openInbox(*a);
    });
    connect(m_list, &SavedProfileList::actionTriggered, this, [this](const QString &id, int action) {
        const auto a = accountById(id);
        if (!a) return;
        if (action == int(AccountCardList::Action::edit))
            (void)_openAdd(*a);
        else
            (void)_confirmDelete(*a);
    });
}

QWidget *EmailAccountsScreen::emptyState() {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("emailAccountsEmpty"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(14);
    col->addStretch(1);
    col->addWidget(gradientTile(72, w), 0, Qt::AlignHCenter);
    auto *title = Kit::label(tr_("emailacc_empty_title"), c.onSurface, 18, QFont::Bold);
    col->addWidget(title, 0, Qt::AlignHCenter);
    auto *desc = Kit::paragraph(tr_("emailacc_empty_desc"), c.onSurfaceVariant, 13);
    desc->setAlignment(Qt::AlignCenter);
    desc->setFixedWidth(420);
    desc->setMinimumHeight(desc->heightForWidth(420)); // laid out centred, it gets no height for its width
    col->addWidget(desc, 0, Qt::AlignHCenter);
    auto *first = Kit::filledButton(c.primary, QStringLiteral("add"), tr_("emailacc_add_first"));
    first->setObjectName(QStringLiteral("emailacc_add_first"));
    connect(first, &QPushButton::clicked, this, [this] { (void)_openAdd(); });
    col->addWidget(first, 0, Qt::AlignHCenter);
    col->addStretch(2);
    return w;
}

void EmailAccountsScreen::rebuild() {
    const QList<EmailAccount> accounts = m_store.accounts();
    m_list->setAccounts(accounts);
    m_body->setCurrentIndex(accounts.isEmpty() ? 0 : 1);
}

std::optional<EmailAccount> EmailAccountsScreen::accountById(const QString &id) const {
    for (const EmailAccount &a : m_list->accounts())
        if (a.id == id) return a;
    return std::nullopt;
}

QFuture<void> EmailAccountsScreen::_openAdd(const std::optional<EmailAccount> &existing) {
    auto promise = async::startedPromise<void>();
    m_stack->push(new AddEmailAccountScreen(m_store, existing), [promise] { promise->finish(); });
    return promise->future();
}

void EmailAccountsScreen::_openInbox(const EmailAccount &account) {
    (void)m_store.markUsed(account.id);
    m_stack->push(new EmailInboxScreen(account));
}

QFuture<void> EmailAccountsScreen::_confirmDelete(const EmailAccount &account) {
    ConfirmSpec spec;
    spec.title = tr_("emailacc_delete_title");
    spec.text = MailRules::deleteQuestion(account, tr_("emailacc_delete_confirm"));
    spec.cancelText = tr_("emailacc_cancel");
    spec.confirmText = tr_("emailacc_delete");
    const QPointer<EmailAccountsScreen> self(this);
    const QString id = account.id;
    auto promise = async::startedPromise<void>();
    askConfirm(this, spec).then(this, [self, id, promise](bool yes) {
        // Only while the screen is still shown: a page over it, or a closed tab, removes nothing.
        if (!yes || !self || !self->isVisible() || self->m_stack->canPop()) {
            promise->finish();
            return;
        }
        const QFuture<void> removed = self->m_store.remove(id);
        async::ended(removed).then(qApp, [self, removed, promise] {
            if (const auto error = async::errorOf(removed); error && self)
                FloatingMessage::show(self, displayMessage(error), 5000, AppTheme::colors().error);
            promise->finish();
        });
    });
    return promise->future();
}

WF_TOOL_SCREEN(email, [](const ToolScreenContext &) -> QWidget * { return new EmailAccountsScreen; });
