#include "presentation/screens/deploy_center/notify_targets_sheet.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/notify_target_provider.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/tap_row.h"
#include "presentation/widgets/kit/toggle_switch.h"

namespace {

constexpr qreal kNotifySheetHeight = 0.75;

QString notifyIconOf(NotifyPlatform p) {
    switch (p) {
    case NotifyPlatform::slack: return QStringLiteral("tag");
    case NotifyPlatform::discord: return QStringLiteral("forum");
    case NotifyPlatform::telegram: break;
    }
    return QStringLiteral("send");
}

QString notifyFieldCss() {
    const auto &c = AppTheme::colors();
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: 7px 10px;"
                          " lineedit-password-character: 8226; }"
                          "QLineEdit:focus { border-color: %4; }")
        .arg(AppTheme::css(c.inputFill), AppTheme::css(c.mainText), AppTheme::css(c.inputBorderEnabled), AppTheme::css(c.primary));
}

QLineEdit *notifyField(const char *name, bool masked) {
    auto *f = new QLineEdit;
    f->setObjectName(QString::fromLatin1(name));
    f->setStyleSheet(notifyFieldCss());
    if (masked) f->setEchoMode(QLineEdit::Password);
    return f;
}

QLabel *notifyCaption(const QString &text) {
    return Kit::label(text, AppTheme::colors().secondaryText, Kit::pt(9), QFont::DemiBold);
}

QLabel *notifyHint(const QString &text) {
    QLabel *l = Kit::label(text, AppTheme::colors().secondaryText, Kit::pt(8.5));
    l->setWordWrap(true);
    return l;
}

QString notifySubtitle(const NotifyTarget &t) {
    QStringList events;
    if (t.onSuccess) events << tr_("dc_success");
    if (t.onFailure) events << tr_("dc_failure");
    return NotifyPlatformX::displayName(t.platform) + QStringLiteral(" · ") + events.join(QStringLiteral(" + "));
}

} // namespace

_NotifyTargetsSheet::_NotifyTargetsSheet(QWidget *host, NotifyTargetProvider *store, NotifyEndpoints endpoints)
    : _DeploySheet(host, QStringLiteral("notifyTargetsSheet"), kNotifySheetHeight),
      m_store(store ? *store : stores<NotifyTargetProvider>()), m_endpoints(std::move(endpoints)) {
    const auto &c = AppTheme::colors();
    QVBoxLayout *outer = bodyLayout();

    auto *header = new QHBoxLayout;
    auto *bell = new QLabel;
    Kit::setIcon(bell, QStringLiteral("notifications_active"), c.primary, 22);
    header->addWidget(bell);
    header->addWidget(Kit::label(tr_("dc_notif_deploy_title"), c.onSurface, Kit::pt(13), QFont::Bold), 1);
    QPushButton *add = Kit::iconButton(QStringLiteral("add"), c.primary, tr_("dc_add"), 22);
    add->setObjectName(QStringLiteral("notifyAdd"));
    connect(add, &QPushButton::clicked, this, [this] { _showEdit(std::nullopt); });
    header->addWidget(add);
    outer->addLayout(header);
    QLabel *desc = Kit::label(tr_("dc_notif_deploy_desc"), c.secondaryText, Kit::pt(9.5));
    desc->setWordWrap(true);
    outer->addWidget(desc);

    auto *listHost = new QWidget;
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(0, 4, 0, 0);
    m_list->setSpacing(2);
    outer->addWidget(listHost);
    outer->addStretch(1);

    connect(&m_store, &Store::changed, this, &_NotifyTargetsSheet::rebuild);
    rebuild();
}

void _NotifyTargetsSheet::rebuild() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_list, Kit::ClearMode::Detach);
    const QList<NotifyTarget> targets = m_store.targets();
    if (targets.isEmpty()) {
        QLabel *none = Kit::label(tr_("dc_no_notif_target"), c.secondaryText, Kit::pt(10));
        none->setObjectName(QStringLiteral("notifyEmpty"));
        none->setAlignment(Qt::AlignCenter);
        m_list->addSpacing(12);
        m_list->addWidget(none);
        QPushButton *add = Kit::filledButton(c.primary, QStringLiteral("add"), tr_("dc_add_target"));
        add->setObjectName(QStringLiteral("notifyAddTarget"));
        connect(add, &QPushButton::clicked, this, [this] { _showEdit(std::nullopt); });
        m_list->addWidget(add, 0, Qt::AlignHCenter);
        m_list->addSpacing(12);
        return;
    }
    for (const NotifyTarget &t : targets) m_list->addWidget(row(t));
}

QWidget *_NotifyTargetsSheet::row(const NotifyTarget &target) {
    const auto &c = AppTheme::colors();
    auto *r = new Kit::TapRow([this, target] { _showEdit(target); });
    r->setObjectName(QStringLiteral("notifyRow_") + target.id);
    auto *h = new QHBoxLayout(r);
    h->setContentsMargins(8, 6, 4, 6);
    h->setSpacing(12);
    auto *icon = new QLabel;
    Kit::setIcon(icon, notifyIconOf(target.platform), c.primary, 22);
    h->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(Kit::label(target.label, c.onSurface, Kit::pt(10.5), QFont::DemiBold));
    QLabel *sub = Kit::label(notifySubtitle(target), c.secondaryText, Kit::pt(9));
    sub->setObjectName(QStringLiteral("notifySubtitle"));
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    auto *enabled = new ToggleSwitch(target.enabled);
    enabled->setObjectName(QStringLiteral("notifyEnabled"));
    connect(enabled, &ToggleSwitch::clicked, this, [this, target](bool on) {
        NotifyTarget changed = target;
        changed.enabled = on;
        (void)m_store.update(changed);
    });
    h->addWidget(enabled);
    QPushButton *del = Kit::iconButton(QStringLiteral("delete"), c.error, tr_("dc_delete"), 20);
    del->setObjectName(QStringLiteral("notifyDelete"));
    const QString id = target.id;
    connect(del, &QPushButton::clicked, this, [this, id] { (void)m_store.remove(id); });
    h->addWidget(del);
    return r;
}

_NotifyTargetDialog *_NotifyTargetsSheet::_showEdit(std::optional<NotifyTarget> target) {
    auto *dialog = new _NotifyTargetDialog(parentWidget(), m_store, std::move(target), m_endpoints);
    dialog->open();
    return dialog;
}

_NotifyTargetDialog::_NotifyTargetDialog(QWidget *host, NotifyTargetProvider &store, std::optional<NotifyTarget> existing,
                                         NotifyEndpoints endpoints)
    // The title reads existing before the member takes it over.
    : _DeployDialog(host, QStringLiteral("notifyTargetDialog"), 460, tr_(existing ? "dc_edit_target" : "dc_add_notif_target")),
      m_store(store), m_existing(std::move(existing)), m_endpoints(std::move(endpoints)) {
    const auto &c = AppTheme::colors();
    QVBoxLayout *col = bodyLayout();

    auto *segmentsRow = new QHBoxLayout;
    segmentsRow->setSpacing(0);
    m_segments = new QButtonGroup(this);
    m_segments->setExclusive(true);
    const QList<NotifyPlatform> platforms = NotifyPlatformX::all();
    for (int i = 0; i < platforms.size(); ++i) {
        auto *b = new QPushButton(NotifyPlatformX::displayName(platforms[i]));
        b->setObjectName(QStringLiteral("notifySegment_") + NotifyPlatformX::name(platforms[i]));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        // One outline around the three: the segments after the first draw no left edge.
        QString radius = i == 0 ? QStringLiteral("border-top-left-radius: 16px; border-bottom-left-radius: 16px;")
                                : QStringLiteral("border-left: none;");
        if (i == platforms.size() - 1) radius += QStringLiteral("border-top-right-radius: 16px; border-bottom-right-radius: 16px;");
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; padding: 6px 14px; color: %2; background: transparent; %3 }"
                                        "QPushButton:checked { background: %4; color: %5; }")
                             .arg(AppTheme::css(c.outline), AppTheme::css(c.onSurface), radius,
                                  AppTheme::css(c.primaryContainer), AppTheme::css(c.onPrimaryContainer)));
        m_segments->addButton(b, i);
        segmentsRow->addWidget(b, 1);
    }
    col->addLayout(segmentsRow);
    col->addSpacing(6);

    col->addWidget(notifyCaption(tr_("dc_label")));
    m_label = notifyField("notifyLabel", false);
    col->addWidget(m_label);

    m_telegramFields = new QWidget;
    auto *tg = new QVBoxLayout(m_telegramFields);
    tg->setContentsMargins(0, 4, 0, 0);
    tg->setSpacing(4);
    tg->addWidget(notifyCaption(QStringLiteral("Bot Token")));
    m_token = notifyField("notifyToken", true);
    tg->addWidget(m_token);
    tg->addWidget(notifyHint(QStringLiteral("@BotFather → /newbot → token")));
    tg->addSpacing(6);
    tg->addWidget(notifyCaption(QStringLiteral("Chat ID")));
    m_chat = notifyField("notifyChatId", false);
    tg->addWidget(m_chat);
    tg->addWidget(notifyHint(tr_("dc_chat_id_helper")));
    col->addWidget(m_telegramFields);

    m_webhookFields = new QWidget;
    auto *wh = new QVBoxLayout(m_webhookFields);
    wh->setContentsMargins(0, 4, 0, 0);
    wh->setSpacing(4);
    wh->addWidget(notifyCaption(QStringLiteral("Webhook URL")));
    m_webhook = notifyField("notifyWebhook", true);
    wh->addWidget(m_webhook);
    m_webhookHint = notifyHint(QString());
    wh->addWidget(m_webhookHint);
    col->addWidget(m_webhookFields);

    auto switchRow = [&](const char *key, ToggleSwitch *&toggle, bool on, const char *name) {
        auto *h = new QHBoxLayout;
        h->addWidget(Kit::label(tr_(key), c.onSurface, Kit::pt(10)), 1);
        toggle = new ToggleSwitch(on);
        toggle->setObjectName(QString::fromLatin1(name));
        h->addWidget(toggle);
        col->addLayout(h);
    };
    col->addSpacing(4);
    switchRow("dc_notif_on_success", m_onSuccess, m_existing ? m_existing->onSuccess : true, "notifyOnSuccess");
    switchRow("dc_notif_on_failure", m_onFailure, m_existing ? m_existing->onFailure : true, "notifyOnFailure");

    m_status = Kit::label(QString(), c.primary, Kit::pt(8.5));
    m_status->setObjectName(QStringLiteral("notifyStatus"));
    m_status->setWordWrap(true);
    m_status->hide();
    col->addWidget(m_status);

    col->addSpacing(8);
    auto *actions = new QHBoxLayout;
    m_test = Kit::textButton(tr_("dc_test"));
    m_test->setObjectName(QStringLiteral("notifyTest"));
    actions->addWidget(m_test);
    actions->addStretch(1);
    QPushButton *cancel = Kit::textButton(tr_("dc_cancel"));
    cancel->setObjectName(QStringLiteral("notifyCancel"));
    actions->addWidget(cancel);
    QPushButton *saveButton = Kit::filledButton(c.primary, QString(), tr_("dc_save"));
    saveButton->setObjectName(QStringLiteral("notifySave"));
    actions->addWidget(saveButton);
    col->addLayout(actions);

    if (m_existing) {
        m_platform = m_existing->platform;
        m_label->setText(m_existing->label);
        m_token->setText(m_existing->botToken);
        m_chat->setText(m_existing->chatId);
        m_webhook->setText(m_existing->webhookUrl);
    } else {
        m_label->setText(NotifyPlatformX::displayName(m_platform));
    }
    m_segments->button(int(m_platform))->setChecked(true);
    showPlatformFields();

    connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) { choosePlatform(NotifyPlatform(id)); });
    connect(m_test, &QPushButton::clicked, this, &_NotifyTargetDialog::test);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(saveButton, &QPushButton::clicked, this, &_NotifyTargetDialog::save);
}

void _NotifyTargetDialog::choosePlatform(NotifyPlatform platform) {
    const QString label = m_label->text();
    bool stock = label.isEmpty();
    for (NotifyPlatform p : NotifyPlatformX::all()) stock = stock || label == NotifyPlatformX::displayName(p);
    m_platform = platform;
    if (stock) m_label->setText(NotifyPlatformX::displayName(platform));
    m_segments->button(int(platform))->setChecked(true);
    showPlatformFields();
}

void _NotifyTargetDialog::showPlatformFields() {
    const bool telegram = m_platform == NotifyPlatform::telegram;
    m_telegramFields->setVisible(telegram);
    m_webhookFields->setVisible(!telegram);
    m_webhookHint->setText(tr_(m_platform == NotifyPlatform::slack ? "dc_webhook_hint_slack" : "dc_webhook_hint_discord"));
    relayout();
}

NotifyTarget _NotifyTargetDialog::targetFromForm() const {
    NotifyTarget t = m_existing ? *m_existing : NotifyTarget::create(m_platform);
    const QString label = m_label->text().trimmed();
    t.label = label.isEmpty() ? NotifyPlatformX::displayName(m_platform) : label;
    t.platform = m_platform;
    t.botToken = m_token->text().trimmed();
    t.chatId = m_chat->text().trimmed();
    t.webhookUrl = m_webhook->text().trimmed();
    t.onSuccess = m_onSuccess->isChecked();
    t.onFailure = m_onFailure->isChecked();
    return t;
}

void _NotifyTargetDialog::save() {
    const NotifyTarget t = targetFromForm();
    (void)(isNew() ? m_store.add(t) : m_store.update(t));
    close();
}

void _NotifyTargetDialog::test() {
    m_test->setEnabled(false);
    m_status->setText(tr_("dc_sending_test"));
    m_status->show();
    relayout();
    const QFuture<void> sent =
        NotifyService(m_endpoints).send(targetFromForm(), QStringLiteral("🔔 ") + tr_("dc_test_message"));
    QPointer<_NotifyTargetDialog> self(this);
    // On the application, not the dialog: a test that ends after the dialog closed shows nothing.
    async::ended(sent).then(QCoreApplication::instance(), [self, sent] {
        if (!self) return;
        const std::exception_ptr error = async::errorOf(sent);
        self->m_status->setText(error ? tr_("dc_failed") + QStringLiteral(": ") + exceptionText(error) : tr_("dc_test_sent"));
        self->m_test->setEnabled(true);
        self->relayout();
    });
}

QString _NotifyTargetDialog::statusText() const { return m_status->isVisible() || !m_status->text().isEmpty() ? m_status->text() : QString(); }
