#include "presentation/screens/mail/email_inbox_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/screens/mail/email_compose_screen.h"
#include "presentation/screens/mail/mail_page.h"
#include "presentation/screens/mail/mail_screen_rules.h"
#include "presentation/screens/mail/message_detail_screen.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_button.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/route_stack.h"

using AppTheme::withOpacity;

namespace mail_screens {

// One message of the list: the avatar, the sender with the date, the subject, the unread dot.
class MessageRow : public Kit::LayoutButton {
public:
    explicit MessageRow(const MailMessage &m) {
        const auto &c = AppTheme::colors();
        setObjectName(QStringLiteral("messageRow"));
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; background: transparent; }"
                                     "QPushButton:hover { background: %1; }")
                          .arg(withOpacity(c.onSurface, 0.04).name(QColor::HexArgb)));
        const QString sender = MailRules::senderText(m.envelope.from);
        m_color = MailRules::_avatarColor(sender);
        const bool unread = MailRules::isUnread(m.flags);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(12);
        m_avatar = Kit::label(MailRules::avatarInitial(sender), Qt::white, 15, QFont::DemiBold);
        m_avatar->setObjectName(QStringLiteral("messageAvatar"));
        m_avatar->setFixedSize(36, 36);
        m_avatar->setAlignment(Qt::AlignCenter);
        m_avatar->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 18px;").arg(m_color.name()));
        row->addWidget(m_avatar, 0, Qt::AlignTop);
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        auto *top = new QHBoxLayout;
        auto *from = Kit::styled(new ElidedLabel(sender), c.onSurface, 14, unread ? 700 : 500);
        from->setObjectName(QStringLiteral("messageSender"));
        top->addWidget(from, 1);
        auto *date = Kit::label(MailRules::rowDate(m.envelope.date), c.onSurfaceVariant, 11);
        date->setObjectName(QStringLiteral("messageDate"));
        top->addWidget(date);
        col->addLayout(top);
        auto *subject =
            Kit::styled(new ElidedLabel(MailRules::subjectText(m.envelope.subject)), c.onSurface, 13, unread ? 600 : 400);
        subject->setObjectName(QStringLiteral("messageSubject"));
        col->addWidget(subject);
        row->addLayout(col, 1);
        if (unread) {
            auto *dot = new QLabel;
            dot->setObjectName(QStringLiteral("unreadDot"));
            dot->setFixedSize(8, 8);
            dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(c.primary.name()));
            row->addWidget(dot, 0, Qt::AlignVCenter);
        }
        for (QWidget *w : findChildren<QWidget *>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QColor avatarColor() const { return m_color; }

private:
    QLabel *m_avatar;
    QColor m_color;
};

// A scrolling column (name) for folder tiles or message rows; *list is the page they go on.
QScrollArea *scrollColumn(const QString &name, QWidget **list) {
    const Kit::ScrollPage scroll = Kit::scrollPage(nullptr, name);
    *list = scroll.page;
    new QVBoxLayout(*list);
    return scroll.area;
}

QPushButton *folderTile(const QString &icon, const QString &label, bool selected) {
    const auto &c = AppTheme::colors();
    auto *b = new Kit::LayoutButton;
    b->setObjectName(QStringLiteral("folderTile"));
    b->setProperty("folderLabel", label);
    b->setProperty("selected", selected);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 10px; background: %1; }"
                                    "QPushButton:hover { background: %2; }")
                         .arg(selected ? withOpacity(c.primary, 0.15).name(QColor::HexArgb) : QStringLiteral("transparent"),
                              withOpacity(c.primary, selected ? 0.18 : 0.06).name(QColor::HexArgb)));
    auto *l = new QHBoxLayout(b);
    l->setContentsMargins(12, 8, 12, 8);
    l->setSpacing(12);
    const QColor ink = selected ? c.primary : c.onSurfaceVariant;
    l->addWidget(Kit::iconLabel(icon, ink, 18));
    auto *text =
        Kit::styled(new ElidedLabel(label), selected ? c.primary : c.onSurface, 13, selected ? QFont::Bold : QFont::Normal);
    l->addWidget(text, 1);
    for (QWidget *w : b->findChildren<QWidget *>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return b;
}

} // namespace mail_screens

using namespace mail_screens;

EmailInboxScreen::EmailInboxScreen(EmailAccount account, QWidget *parent)
    : QWidget(parent), m_account(std::move(account)), m_service(new EmailService(this)) {
    setObjectName(QStringLiteral("emailInboxScreen"));
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    build();
    connect(m_service, &EmailService::connectionLost, this, [this](const QString &why) {
        // Whatever load runs now fails with the same reason; the view shows it at once.
        ++m_load;
        m_loading = false;
        m_error = why;
        redraw();
    });
    redraw();
    (void)_connect();
}

EmailInboxScreen::~EmailInboxScreen() {
    ++m_load;
    // The service is a child; its client ends the connection as it goes.
    EmailService *service = m_service;
    service->setParent(nullptr);
    QObject::disconnect(service, nullptr, this, nullptr);
    async::ended(service->disconnect()).then(service, [service] { service->deleteLater(); });
}

RouteStack *EmailInboxScreen::stack() const { return RouteStack::nearest(const_cast<EmailInboxScreen *>(this)); }

void EmailInboxScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    followTheme(this, event, m_dark, [this] {
        m_drawer->removeEventFilter(this);
        dropContent(m_content);
        build();
        redraw();
        m_content->show();
    });
}

void EmailInboxScreen::build() {
    const auto &c = AppTheme::colors();
    const PageContent frame =
        startContent(this, m_content, m_dark, QStringLiteral("inboxBack"), QString(), [this] { Q_EMIT backRequested(); });
    frame.title->hide(); // the account and the folder, on two lines after the menu button
    QVBoxLayout *outer = frame.column;
    QHBoxLayout *bar = frame.bar;
    m_menu = Kit::iconButton(QStringLiteral("menu"), c.onSurface, QString(), 20);
    m_menu->setObjectName(QStringLiteral("inboxMenu"));
    connect(m_menu, &QPushButton::clicked, this, [this] { setDrawerOpen(true); });
    bar->addWidget(m_menu);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = Kit::styled(new ElidedLabel(MailRules::accountTitle(m_account)), c.onSurface, 16, QFont::DemiBold);
    titles->addWidget(title);
    m_subtitle = Kit::label(QStringLiteral("INBOX"), c.onSurfaceVariant, 11);
    m_subtitle->setObjectName(QStringLiteral("inboxSubtitle"));
    titles->addWidget(m_subtitle);
    bar->addLayout(titles, 1);
    m_refreshButton = Kit::iconButton(QStringLiteral("refresh"), c.onSurface, QStringLiteral("Refresh (F5)"), 20);
    m_refreshButton->setObjectName(QStringLiteral("inboxRefresh"));
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { (void)_refresh(); });
    // The pull-down of a touch list, as a key.
    auto *f5 = new QShortcut(QKeySequence::Refresh, m_content);
    connect(f5, &QShortcut::activated, this, [this] {
        if (!m_loading) (void)_refresh();
    });
    bar->addWidget(m_refreshButton);
    outer->addWidget(Kit::divider());

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_sidebar = scrollColumn(QStringLiteral("folderSidebar"), &m_sidebarList);
    m_sidebar->setObjectName(QStringLiteral("folderSidebar"));
    m_sidebar->setFixedWidth(kSidebarWidth);
    body->addWidget(m_sidebar);
    m_sideLine = Kit::divider(nullptr, QColor(), Qt::Vertical);
    body->addWidget(m_sideLine);

    m_area = new QStackedWidget;
    auto *progress = new QWidget;
    auto *pl = new QVBoxLayout(progress);
    pl->addWidget(new BusySpinner(28, c.primary), 0, Qt::AlignCenter);
    m_area->addWidget(progress);
    auto *errorView = new QWidget;
    errorView->setObjectName(QStringLiteral("inboxErrorView"));
    auto *el = new QVBoxLayout(errorView);
    el->addStretch(1);
    el->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 40), 0, Qt::AlignHCenter);
    el->addWidget(Kit::label(tr_("emailinbox_connect_failed"), c.onSurface, 16, QFont::DemiBold), 0, Qt::AlignHCenter);
    m_errorText = Kit::paragraph(QString(), c.onSurfaceVariant, 12);
    m_errorText->setFont(AppTheme::monospaceFont(9));
    m_errorText->setObjectName(QStringLiteral("inboxErrorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    el->addWidget(m_errorText);
    auto *retry = Kit::filledButton(c.primary, QStringLiteral("refresh"), tr_("emailinbox_retry"));
    retry->setObjectName(QStringLiteral("inboxRetry"));
    connect(retry, &QPushButton::clicked, this, [this] { (void)_connect(); });
    el->addWidget(retry, 0, Qt::AlignHCenter);
    el->addStretch(2);
    m_area->addWidget(errorView);
    auto *empty = Kit::label(tr_("emailinbox_empty_folder"), c.onSurfaceVariant, 14);
    empty->setObjectName(QStringLiteral("inboxEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    m_area->addWidget(empty);
    m_area->addWidget(scrollColumn(QStringLiteral("inboxList"), &m_rows));
    m_rows->setObjectName(QStringLiteral("inboxRows"));
    body->addWidget(m_area, 1);
    outer->addLayout(body, 1);

    m_fab = Kit::filledButton(c.primary, QStringLiteral("edit"), QString(), m_content);
    m_fab->setObjectName(QStringLiteral("inboxComposeFab"));
    m_fab->setToolTip(tr_("emailinbox_compose"));
    m_fab->setFixedSize(52, 52);
    connect(m_fab, &QPushButton::clicked, this, &EmailInboxScreen::_openCompose);

    // The drawer: a scrim over the screen with the sidebar's column at its left.
    m_drawer = new QWidget(m_content);
    m_drawer->setObjectName(QStringLiteral("inboxDrawer"));
    m_drawer->setAttribute(Qt::WA_StyledBackground);
    m_drawer->setStyleSheet(QStringLiteral("QWidget#inboxDrawer { background: rgba(0,0,0,90); }"));
    m_drawerPanel = scrollColumn(QStringLiteral("inboxDrawerPanel"), &m_drawerList);
    m_drawerPanel->setParent(m_drawer);
    m_drawerPanel->setObjectName(QStringLiteral("inboxDrawerPanel"));
    m_drawerList->setObjectName(QStringLiteral("inboxDrawerList"));
    m_drawerList->setAttribute(Qt::WA_StyledBackground);
    m_drawerList->setStyleSheet(QStringLiteral("QWidget#inboxDrawerList { background: %1; }").arg(c.surface.name()));
    m_drawer->installEventFilter(this);
    m_drawer->hide();
}

void EmailInboxScreen::fillSidebar(QVBoxLayout *into, bool inDrawer) {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(into);
    into->setContentsMargins(12, 12, 12, 12);
    into->setSpacing(2);
    auto *compose = Kit::filledButton(c.primary, QStringLiteral("edit"), tr_("emailinbox_compose"));
    compose->setObjectName(QStringLiteral("sidebarCompose"));
    compose->setMinimumHeight(44);
    connect(compose, &QPushButton::clicked, this, [this, inDrawer] {
        if (inDrawer) setDrawerOpen(false);
        _openCompose();
    });
    into->addWidget(compose);
    into->addSpacing(10);
    const MailRules::FolderSections sections = MailRules::folderSections(m_mailboxes);
    const auto tile = [&](const MailMailbox &m, const QString &icon, const QString &label) {
        const bool selected = m_current && m_current->path == m.path;
        QPushButton *b = folderTile(icon, label, selected);
        connect(b, &QPushButton::clicked, this, [this, m, inDrawer] {
            if (inDrawer) setDrawerOpen(false);
            (void)_switchMailbox(m);
        });
        into->addWidget(b);
    };
    for (const MailRules::FolderEntry &e : sections.special) tile(e.mailbox, e.icon, e.label);
    if (!sections.others.isEmpty()) {
        into->addSpacing(8);
        auto *h = Kit::label(QStringLiteral("Labels"), c.onSurfaceVariant, 11, QFont::DemiBold);
        h->setObjectName(QStringLiteral("labelsHeading"));
        h->setContentsMargins(12, 0, 0, 4);
        into->addWidget(h);
        for (const MailMailbox &m : sections.others) tile(m, QStringLiteral("label_outline"), m.name);
    }
    into->addStretch(1);
}

void EmailInboxScreen::redraw() {
    m_subtitle->setText(MailRules::_folderLabel(m_current).value_or(QStringLiteral("INBOX")));
    m_refreshButton->setEnabled(!m_loading);
    fillSidebar(static_cast<QVBoxLayout *>(m_sidebarList->layout()), false);
    fillSidebar(static_cast<QVBoxLayout *>(m_drawerList->layout()), true);
    if (m_loading)
        m_area->setCurrentIndex(0);
    else if (m_error) {
        m_errorText->setText(*m_error);
        m_area->setCurrentIndex(1);
    } else if (m_messages.isEmpty())
        m_area->setCurrentIndex(2);
    else
        m_area->setCurrentIndex(3);
    auto *rows = static_cast<QVBoxLayout *>(m_rows->layout());
    Kit::clearLayout(rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    if (!m_loading && !m_error) {
        for (qsizetype i = m_messages.size() - 1; i >= 0; --i) {
            const MailMessage m = m_messages[i];
            auto *row = new MessageRow(m);
            connect(row, &QPushButton::clicked, this, [this, m] { (void)_openMessage(m); });
            rows->addWidget(row);
            if (i > 0) rows->addWidget(Kit::divider());
        }
    }
    rows->addStretch(1);
    updateLayoutChoice();
}

void EmailInboxScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateLayoutChoice();
}

void EmailInboxScreen::updateLayoutChoice() {
    m_wide = width() >= kWideFrom;
    m_sidebar->setVisible(m_wide);
    m_sideLine->setVisible(m_wide);
    m_menu->setVisible(!m_wide);
    m_fab->setVisible(!m_wide);
    m_fab->move(width() - m_fab->width() - 20, height() - m_fab->height() - 20);
    m_fab->raise();
    if (m_wide) setDrawerOpen(false);
    m_drawer->setGeometry(rect());
    m_drawerPanel->setGeometry(0, 0, qMin(kSidebarWidth + 40, width() - 56), height());
}

bool EmailInboxScreen::eventFilter(QObject *watched, QEvent *event) {
    // A press on the scrim beside the drawer closes it.
    if (watched == m_drawer && event->type() == QEvent::MouseButtonPress) {
        const auto *me = static_cast<QMouseEvent *>(event);
        if (!m_drawerPanel->geometry().contains(me->position().toPoint())) setDrawerOpen(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EmailInboxScreen::setDrawerOpen(bool open) {
    m_drawer->setVisible(open && !m_wide);
    if (m_drawer->isVisible()) m_drawer->raise();
}

QString EmailInboxScreen::failureText(std::exception_ptr error) const {
    // After a dropped connection every call fails as not connected; the drop's reason says more.
    if (!m_service->isConnected() && !m_service->connectionLostReason().isEmpty()) return m_service->connectionLostReason();
    return displayMessage(error);
}

int EmailInboxScreen::startLoad() {
    m_loading = true;
    m_error.reset();
    return ++m_load;
}

QFuture<void> EmailInboxScreen::_connect() {
    const int load = startLoad();
    redraw();
    const QPointer<EmailInboxScreen> self(this);
    auto promise = async::startedPromise<void>();
    const auto fail = [self, load, promise](std::exception_ptr error) {
        if (self && self->isCurrentLoad(load)) {
            self->m_loading = false;
            self->m_error = displayMessage(error);
            self->redraw();
        }
        promise->finish();
    };
    const auto alive = [self, load] { return self && self->isCurrentLoad(load); };
    const QFuture<void> connected = m_service->connect(m_account);
    async::ended(connected).then(this, [=] {
        if (!alive()) return promise->finish();
        if (const auto e = async::errorOf(connected)) return fail(e);
        const auto listed = self->m_service->listMailboxes();
        async::ended(listed).then(self.data(), [=] {
            if (!alive()) return promise->finish();
            if (const auto e = async::errorOf(listed)) return fail(e);
            self->m_mailboxes = listed.result();
            const auto inbox = self->m_service->selectInbox();
            async::ended(inbox).then(self.data(), [=] {
                if (!alive()) return promise->finish();
                if (const auto e = async::errorOf(inbox)) return fail(e);
                self->m_current = inbox.result();
                const auto fetched = self->m_service->fetchMessages();
                async::ended(fetched).then(self.data(), [=] {
                    if (!alive()) return promise->finish();
                    if (const auto e = async::errorOf(fetched)) return fail(e);
                    self->m_messages = fetched.result();
                    self->m_loading = false;
                    self->redraw();
                    promise->finish();
                });
            });
        });
    });
    return promise->future();
}

QFuture<void> EmailInboxScreen::_refresh() {
    if (!m_current) return _connect();
    const int load = startLoad();
    redraw();
    const QPointer<EmailInboxScreen> self(this);
    const QFuture<QList<MailMessage>> fetched = m_service->fetchMessages(*m_current);
    return async::ended(fetched).then(this, [self, load, fetched] {
        if (!self || !self->isCurrentLoad(load)) return;
        self->m_loading = false;
        if (const auto e = async::errorOf(fetched))
            self->m_error = self->failureText(e);
        else
            self->m_messages = fetched.result();
        self->redraw();
    });
}

QFuture<void> EmailInboxScreen::_switchMailbox(const MailMailbox &mailbox) {
    if (m_current && m_current->path == mailbox.path) return async::ready();
    const int load = startLoad();
    m_current = mailbox;
    m_messages.clear();
    redraw();
    const QPointer<EmailInboxScreen> self(this);
    auto promise = async::startedPromise<void>();
    const QFuture<MailMailbox> selected = m_service->selectMailboxByPath(mailbox.path);
    async::ended(selected).then(this, [self, load, selected, mailbox, promise] {
        if (!self || !self->isCurrentLoad(load)) return promise->finish();
        const auto finish = [self, load, promise](std::optional<QList<MailMessage>> list, std::exception_ptr e) {
            if (self && self->isCurrentLoad(load)) {
                self->m_loading = false;
                if (e)
                    self->m_error = self->failureText(e);
                else
                    self->m_messages = *list;
                self->redraw();
            }
            promise->finish();
        };
        if (const auto e = async::errorOf(selected)) return finish(std::nullopt, e);
        const QFuture<QList<MailMessage>> fetched = self->m_service->fetchMessages(mailbox);
        async::ended(fetched).then(self.data(), [fetched, finish] {
            if (const auto e = async::errorOf(fetched)) return finish(std::nullopt, e);
            finish(fetched.result(), nullptr);
        });
    });
    return promise->future();
}

QFuture<void> EmailInboxScreen::_openMessage(const MailMessage &message) {
    const QPointer<EmailInboxScreen> self(this);
    auto promise = async::startedPromise<void>();
    const QFuture<MailMessage> full = m_service->fetchMessageContents(message);
    async::ended(full).then(this, [self, full, promise] {
        // A failure to fetch the contents opens nothing.
        if (!self || async::errorOf(full)) return promise->finish();
        const MailMessage m = full.result();
        async::ended(self->m_service->markAsSeen(m)).then(self.data(), [self, m, promise] {
            RouteStack *stack = self->stack();
            if (!stack || !self->isVisible()) return promise->finish();
            stack->push(new MessageDetailScreen(self->m_account, m, *self->m_service), [self] {
                if (self) (void)self->_refresh();
            });
            promise->finish();
        });
    });
    return promise->future();
}

void EmailInboxScreen::_openCompose() {
    if (RouteStack *s = stack()) s->push(new EmailComposeScreen(m_account, *m_service));
}
