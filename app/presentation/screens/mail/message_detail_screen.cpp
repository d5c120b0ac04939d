#include "presentation/screens/mail/message_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/screens/mail/email_compose_screen.h"
#include "presentation/screens/mail/mail_page.h"
#include "presentation/screens/mail/mail_screen_rules.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/route_stack.h"

namespace mail_screens {

namespace {
QWidget *kv(const QString &label, const QString &value) {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget;
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 2, 0, 2);
    auto *key = Kit::label(label, c.onSurfaceVariant, 12, QFont::DemiBold);
    key->setFixedWidth(64);
    l->addWidget(key, 0, Qt::AlignTop);
    auto *v = Kit::paragraph(value, c.onSurface, 13);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(v, 1);
    return row;
}
} // namespace

MessageDetailScreen::MessageDetailScreen(EmailAccount account, MailMessage message, EmailService &service, QWidget *parent)
    : QWidget(parent), m_account(std::move(account)), m_message(std::move(message)), m_service(&service) {
    setObjectName(QStringLiteral("messageDetailScreen"));
    try {
        if (!m_message.raw.isEmpty()) m_content = MailMime::driver().read(m_message.raw);
    } catch (const std::exception &) {
        // Without the MIME module the headers still show; the body stays empty.
    }
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    build();
}

void MessageDetailScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    followTheme(this, event, m_dark, [this] {
        dropContent(m_page);
        build();
        m_page->show();
    });
}

void MessageDetailScreen::build() {
    const auto &c = AppTheme::colors();
    const PageContent frame = startContent(this, m_page, m_dark, QStringLiteral("messageBack"), QStringLiteral("Email"),
                                           [this] { Q_EMIT backRequested(); });
    QVBoxLayout *outer = frame.column;
    QHBoxLayout *bar = frame.bar;
    bar->addStretch(1);
    auto *replyButton = Kit::iconButton(QStringLiteral("reply"), c.onSurface, QStringLiteral("Reply"), 20);
    replyButton->setObjectName(QStringLiteral("messageReply"));
    connect(replyButton, &QPushButton::clicked, this, &MessageDetailScreen::reply);
    bar->addWidget(replyButton);
    auto *del = Kit::iconButton(QStringLiteral("delete_outline"), c.onSurface, tr_("emailinbox_delete"), 20);
    del->setObjectName(QStringLiteral("messageDelete"));
    connect(del, &QPushButton::clicked, this, [this] { (void)deleteMessage(); });
    bar->addWidget(del);

    const Kit::ScrollPage scroll = Kit::scrollPage(m_page, QStringLiteral("messageScroll"));
    auto *col = new QVBoxLayout(scroll.page);
    col->setContentsMargins(20, 8, 20, 20);
    col->setSpacing(6);
    auto *subject = Kit::paragraph(MailRules::subjectText(m_message.envelope.subject), c.onSurface, 20, QFont::Bold);
    subject->setObjectName(QStringLiteral("messageSubject"));
    subject->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(subject);
    col->addSpacing(6);
    col->addWidget(kv(tr_("emailinbox_from"), MailRules::fromValue(m_message.envelope.from)));
    col->addWidget(kv(tr_("emailinbox_to"), MailRules::toValue(m_message.envelope.to)));
    col->addWidget(kv(tr_("emailinbox_date"), MailRules::viewDate(m_message.envelope.date)));
    col->addSpacing(8);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("messageBodyBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral("QWidget#messageBodyBox { border: 1px solid %1; border-radius: 12px; }").arg(c.outlineVariant.name()));
    auto *bl = new QVBoxLayout(box);
    bl->setContentsMargins(14, 12, 14, 12);
    // Mail ends its lines with CR LF; one line break each on screen.
    const QString text = QString(bodyText()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    auto *body = new QLabel;
    body->setObjectName(QStringLiteral("messageBody"));
    body->setTextFormat(Qt::RichText);
    // 13 pt with a line height of 1.5; the text itself is escaped, never read as markup.
    body->setText(QStringLiteral("<div style=\"line-height:150%; white-space:pre-wrap;\">") +
                  (text.isEmpty() ? QStringLiteral("(empty body)") : text.toHtmlEscaped()) + QStringLiteral("</div>"));
    body->setFont(Kit::bodyFont(Kit::pt(13)));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurface.name()));
    bl->addWidget(body);
    col->addWidget(box);
    col->addStretch(1);
    outer->addWidget(scroll.area, 1);
}

QString MessageDetailScreen::bodyText() const {
    return MailRules::bodyText(m_content.plainText,
                               m_content.htmlText.isEmpty() ? std::nullopt : std::optional(m_content.htmlText));
}

QFuture<void> MessageDetailScreen::deleteMessage() {
    if (!m_service) return async::ready();
    const QPointer<MessageDetailScreen> self(this);
    const QFuture<void> done = m_service->deleteMessage(m_message);
    return async::ended(done).then(this, [self, done] {
        if (!self) return;
        if (const auto error = async::errorOf(done)) {
            FloatingMessage::show(self, tr_("emailinbox_delete_failed") + QStringLiteral(": ") + displayMessage(error), 5000,
                                  AppTheme::colors().error);
            return;
        }
        Q_EMIT self->closeRequested();
    });
}

void MessageDetailScreen::reply() {
    if (!m_service) return;
    RouteStack::pushFrom(this, new EmailComposeScreen(m_account, *m_service, ReplyTo{m_message, m_content}));
}

} // namespace mail_screens
