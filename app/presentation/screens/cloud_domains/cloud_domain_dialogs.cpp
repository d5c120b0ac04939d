// The dialogs of the cloud domains screen: add, edit and delete of a record; the add-account
// dialog, the credential form and the account delete confirmation.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>
#include <functional>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "presentation/screens/cloud_domains/cloud_domain_parts.h"
#include "presentation/screens/cloud_domains/cloud_domain_screen.h"
#include "presentation/screens/cloud_domains/cloud_provider_kinds.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

const QColor kRecordRed(0xEF4444);
const QColor kRecordGreen(0x16A34A);

QWidget *cddField(const QString &label, QWidget *field) {
    auto *box = new QWidget;
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    auto *caption = Kit::label(label, AppTheme::colors().secondaryText, 11, QFont::Medium);
    caption->setObjectName(field->objectName() + QStringLiteral("Label"));
    l->addWidget(caption);
    l->addWidget(field);
    return box;
}

QLineEdit *cddLine(const QString &name, const QString &text, const QString &hint) {
    auto *field = new QLineEdit(text);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    return field;
}

// The TTL as typed, 14400 when it is not a whole number.
qint64 cddTtl(const QString &text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : CloudDns::kDefaultTtl;
}

QString cddContentLabel(const QString &type) {
    return type == QLatin1String("A") || type == QLatin1String("AAAA") ? QStringLiteral("IP Address") : QStringLiteral("Content / Value");
}

QString cddContentHint(const QString &type) {
    if (type == QLatin1String("A")) return QStringLiteral("203.0.113.10");
    if (type == QLatin1String("AAAA")) return QStringLiteral("Value...");
    if (type == QLatin1String("CNAME")) return QStringLiteral("target.example.com.");
    if (type == QLatin1String("MX")) return QStringLiteral("mail.example.com.");
    if (type == QLatin1String("TXT")) return QStringLiteral("v=spf1 include:... ~all");
    return QStringLiteral("Value...");
}

// The Cancel and confirm pair of a dialog, with the busy look of the confirm button.
struct CddActions {
    QPushButton *cancel;
    QPushButton *confirm;
    BusySpinner *spinner;
    QString label;
    void setBusy(bool busy) const {
        cancel->setEnabled(!busy);
        confirm->setEnabled(!busy);
        confirm->setText(busy ? QString() : label);
        spinner->setVisible(busy);
        if (busy) spinner->move((confirm->width() - spinner->width()) / 2, (confirm->height() - spinner->height()) / 2);
    }
};

CddActions cddActions(CardDialog *dialog, const QString &confirmLabel, const QColor &color) {
    auto *cancel = Kit::textButton(tr_("clouddom_cancel"));
    cancel->setObjectName(QStringLiteral("cloudDialogCancel"));
    auto *confirm = Kit::filledButton(color, QString(), confirmLabel);
    confirm->setObjectName(QStringLiteral("cloudDialogConfirm"));
    confirm->setMinimumWidth(120);
    auto *spinner = new BusySpinner(16, Qt::white, confirm);
    spinner->setObjectName(QStringLiteral("cloudDialogSpinner"));
    spinner->hide();
    dialog->actions()->addStretch();
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(confirm);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    return {cancel, confirm, spinner, confirmLabel};
}

// The title in the text colour with its icon in `iconColor`.
void cddTitle(CardDialog *dialog, const QString &icon, const QString &title, const QColor &iconColor) {
    QHBoxLayout *row = dialog->setTitle(icon, title);
    if (auto *glyph = qobject_cast<QLabel *>(row->itemAt(0)->widget())) Kit::setIcon(glyph, icon, iconColor, 22);
}

QLabel *cddError(CardDialog *dialog) {
    auto *error = Kit::paragraph(QString(), kRecordRed, 11);
    error->setObjectName(QStringLiteral("cloudDialogError"));
    error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error->hide();
    dialog->content()->addWidget(error);
    return error;
}

// The end of an add or edit: success closes the dialog (when still open) and runs onSuccess,
// also after the dialog was dismissed; a failure shows in the dialog without "Exception: ",
// or nowhere once it is gone.
QFuture<bool> cddSettle(QObject *screen, QPointer<CardDialog> guard, QFuture<void> request, const CddActions &actions, QLabel *error,
                        std::function<void()> onSuccess) {
    actions.setBusy(true);
    error->hide();
    auto done = async::startedPromise<bool>();
    table_tools::onSettled(
        screen, request,
        [guard, done, onSuccess = std::move(onSuccess)] {
            if (guard) guard->close();
            onSuccess();
            done->addResult(true);
            done->finish();
        },
        [guard, error, actions, done](const QString &message) {
            if (guard) {
                actions.setBusy(false);
                error->setText(QString(message).remove(QStringLiteral("Exception: ")));
                error->show();
            }
            done->addResult(false);
            done->finish();
        });
    return done->future();
}

} // namespace

void CloudDomainScreen::_showAddRecordDialog() {
    if (!m_selectedProvider || !m_selectedDomain) return;
    const CloudProviderModel account = *m_selectedProvider;
    const DomainItem domain = *m_selectedDomain;
    const AppTheme::ColorScheme &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 400, QStringLiteral("cloudAddRecordDialog"));
    dialog->setTitle(QStringLiteral("add_circle"), QStringLiteral("Add DNS Record"), c.primary);
    dialog->addTintedBox(domain.name, c.primary, QStringLiteral("public"));
    auto *type = new QComboBox;
    type->setObjectName(QStringLiteral("cloudRecordType"));
    type->addItems({"A", "AAAA", "CNAME", "MX", "TXT", "NS", "CAA"});
    dialog->content()->addWidget(cddField(QStringLiteral("Record Type"), type));
    auto *name = cddLine(QStringLiteral("cloudRecordName"), QStringLiteral("@"), tr_("clouddom_name_host_hint"));
    dialog->content()->addWidget(cddField(QStringLiteral("Name / Host"), name));
    auto *content = cddLine(QStringLiteral("cloudRecordContent"), QString(), cddContentHint(QStringLiteral("A")));
    QWidget *contentBox = cddField(cddContentLabel(QStringLiteral("A")), content);
    dialog->content()->addWidget(contentBox);
    auto *contentLabel = contentBox->findChild<QLabel *>(QStringLiteral("cloudRecordContentLabel"));
    connect(type, &QComboBox::currentTextChanged, content, [content, contentLabel](const QString &t) {
        contentLabel->setText(cddContentLabel(t));
        content->setPlaceholderText(cddContentHint(t));
    });
    auto *ttl = cddLine(QStringLiteral("cloudRecordTtl"), QStringLiteral("14400"), tr_("clouddom_ttl_hint"));
    ttl->setInputMethodHints(Qt::ImhDigitsOnly);
    dialog->content()->addWidget(cddField(QStringLiteral("TTL (seconds)"), ttl));
    QLabel *error = cddError(dialog);
    const CddActions actions = cddActions(dialog, tr_("clouddom_save_record"), c.primary);

    QPointer<CardDialog> guard(dialog);
    auto confirm = [this, guard, account, domain, type, name, content, ttl, error, actions]() -> QFuture<bool> {
        const QString value = content->text().trimmed();
        if (value.isEmpty()) {
            error->setText(tr_("clouddom_content_required"));
            error->show();
            return async::ready(false);
        }
        const QString recordType = type->currentText();
        return cddSettle(this, guard, m_api.addRecord(account, domain, value, name->text().trimmed(), recordType, cddTtl(ttl->text())), actions,
                         error, [this, recordType] {
                             _loadDns();
                             showMessage(QStringLiteral("✅ DNS record ") + recordType + QLatin1Char(' ') + tr_("clouddom_dns_added_suffix"),
                                         kRecordGreen);
                         });
    };
    connect(actions.confirm, &QPushButton::clicked, this, [confirm] { confirm(); });
    trackDialog(dialog, QStringLiteral("Add DNS Record · ") + domain.name, [content] { return !content->text().trimmed().isEmpty(); }, confirm);
    dialog->open();
    content->setFocus();
}

void CloudDomainScreen::_showEditRecordDialog(const DnsEntry &entry) {
    if (!m_selectedProvider || !m_selectedDomain) return;
    const CloudProviderModel account = *m_selectedProvider;
    const DomainItem domain = *m_selectedDomain;
    const QList<DnsEntry> listed = m_dnsEntries;
    const AppTheme::ColorScheme &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 400, QStringLiteral("cloudEditRecordDialog"));
    dialog->setTitle(QStringLiteral("edit"), QStringLiteral("Edit DNS Record"), c.primary);
    auto *name = cddLine(QStringLiteral("cloudRecordName"), entry.name, tr_("clouddom_name_host_hint"));
    dialog->content()->addWidget(cddField(QStringLiteral("Name / Host"), name));
    auto *content = cddLine(QStringLiteral("cloudRecordContent"), entry.content, QString());
    dialog->content()->addWidget(cddField(QStringLiteral("Content / Value"), content));
    auto *ttl = cddLine(QStringLiteral("cloudRecordTtl"), QString::number(entry.ttl), tr_("clouddom_ttl_hint"));
    ttl->setInputMethodHints(Qt::ImhDigitsOnly);
    dialog->content()->addWidget(cddField(QStringLiteral("TTL (seconds)"), ttl));
    QLabel *error = cddError(dialog);
    const CddActions actions = cddActions(dialog, tr_("clouddom_save_changes"), c.primary);

    QPointer<CardDialog> guard(dialog);
    auto confirm = [this, guard, account, domain, listed, entry, name, content, ttl, error, actions]() -> QFuture<bool> {
        const QString value = content->text().trimmed();
        if (value.isEmpty()) {
            error->setText(tr_("clouddom_content_empty"));
            error->show();
            return async::ready(false);
        }
        return cddSettle(this, guard, m_api.editRecord(account, domain, entry, value, name->text().trimmed(), cddTtl(ttl->text()), entry.type, listed),
                         actions, error, [this] {
                             _loadDns();
                             showMessage(tr_("clouddom_record_edited"), kRecordGreen);
                         });
    };
    connect(actions.confirm, &QPushButton::clicked, this, [confirm] { confirm(); });
    trackDialog(
        dialog, QStringLiteral("Edit DNS Record · ") + domain.name,
        [entry, name, content, ttl] { return name->text() != entry.name || content->text() != entry.content || ttl->text() != QString::number(entry.ttl); },
        confirm);
    dialog->open();
    content->setFocus();
}

void CloudDomainScreen::_confirmDeleteRecord(const DnsEntry &entry) {
    if (!m_selectedProvider || !m_selectedDomain) return;
    const CloudProviderModel account = *m_selectedProvider;
    const DomainItem domain = *m_selectedDomain;
    const QList<DnsEntry> listed = m_dnsEntries;
    auto *dialog = new CardDialog(this, 400, QStringLiteral("cloudDeleteRecordDialog"));
    dialog->setTitle(QStringLiteral("delete_outline"), tr_("clouddom_delete_record_q"), kRecordRed);
    dialog->content()->addWidget(Kit::paragraph(tr_("clouddom_delete_record_confirm"), AppTheme::colors().mainText, 12));
    auto *record = Kit::label(entry.type + QLatin1Char(' ') + entry.name + QStringLiteral(" -> ") + entry.content, kRecordRed,
                              AppTheme::monospaceFont(9));
    record->setObjectName(QStringLiteral("cloudDeleteRecordText"));
    record->setWordWrap(true);
    QColor faint = kRecordRed;
    faint.setAlphaF(0.08);
    record->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 8px; color: %2; }")
                              .arg(AppTheme::css(faint), AppTheme::css(kRecordRed)));
    dialog->content()->addWidget(record);
    QLabel *error = cddError(dialog);
    const CddActions actions = cddActions(dialog, tr_("clouddom_yes_delete"), kRecordRed);

    QPointer<CardDialog> guard(dialog);
    connect(actions.confirm, &QPushButton::clicked, this, [this, guard, account, domain, entry, listed, error, actions] {
        actions.setBusy(true);
        error->hide();
        table_tools::onSettled(
            this, m_api.deleteRecord(account, domain, entry, listed),
            [this, guard] {
                if (guard) guard->close();
                _loadDns();
                showMessage(tr_("clouddom_record_deleted"), kRecordRed);
            },
            [guard, error, actions](const QString &message) {
                if (!guard) return;
                actions.setBusy(false);
                error->setText(QStringLiteral("Exception: ") + message); // whole, as the client raised it
                error->show();
            });
    });
    dialog->open();
}

void CloudDomainScreen::_showAddProvider() {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 400, QStringLiteral("cloudAddAccountDialog"));
    cddTitle(dialog, QStringLiteral("cloud_done"), tr_("clouddom_add_cloud_account"), QColor(0x6366F1));
    dialog->content()->addWidget(Kit::label(tr_("clouddom_choose_vendor"), c.secondaryText, 12));
    dialog->content()->addSpacing(8);
    QPointer<CardDialog> guard(dialog);
    for (const CloudKinds::Kind &kind : CloudKinds::all()) {
        const QString type = kind.type;
        auto *tile = new CloudVendorTile(kind.logo, kind.label, kind.color, [this, guard, type] {
            if (guard) guard->close();
            _showApiKeyForm(type);
        });
        tile->setProperty("kind", type);
        dialog->content()->addWidget(tile);
    }
    auto *cancel = Kit::textButton(tr_("clouddom_cancel"));
    cancel->setObjectName(QStringLiteral("cloudDialogCancel"));
    dialog->actions()->addStretch();
    dialog->actions()->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    dialog->open();
}

void CloudDomainScreen::_showApiKeyForm(const QString &type) {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    const QColor color = CloudKinds::color(type);
    const bool godaddy = type == QLatin1String("godaddy");
    const QString prefill = QStringLiteral("My ") + CloudKinds::label(type) + QStringLiteral(" Account");
    auto *dialog = new CardDialog(this, 420, QStringLiteral("cloudApiKeyForm"));
    dialog->setEnterConfirms(false);
    cddTitle(dialog, QStringLiteral("key"), tr_("clouddom_input_api_key"), color);
    auto *kind = Kit::badge(CloudKinds::label(type), color, 12, QFont::Bold, {.tint = 0.10, .radius = 6, .padY = 4, .padX = 10});
    kind->setObjectName(QStringLiteral("cloudKindBadge"));
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(kind);
    kindRow->addStretch();
    dialog->content()->addLayout(kindRow);
    dialog->content()->addSpacing(8);
    auto *label = cddLine(QStringLiteral("cloudAccountLabel"), prefill, QString());
    dialog->content()->addWidget(cddField(tr_("clouddom_account_label"), label));
    auto *credential = new QPlainTextEdit;
    credential->setObjectName(QStringLiteral("cloudCredential"));
    credential->setPlaceholderText(godaddy ? QStringLiteral("key_xxxxxx:secret_xxxxxx") : tr_("clouddom_paste_token_hint"));
    credential->setFixedHeight(QFontMetrics(credential->font()).lineSpacing() * 3 + 16);
    dialog->content()->addWidget(cddField(godaddy ? QStringLiteral("API Key:Secret (format key:secret)") : QStringLiteral("Bearer Token"), credential));
    if (!CloudKinds::tip(type).isEmpty()) dialog->content()->addWidget(cloudInfoChip(CloudKinds::tip(type)));
    auto *cancel = Kit::textButton(tr_("clouddom_cancel"));
    cancel->setObjectName(QStringLiteral("cloudDialogCancel"));
    auto *save = Kit::filledButton(color, QString(), tr_("clouddom_save"));
    save->setObjectName(QStringLiteral("cloudDialogConfirm"));
    dialog->actions()->addStretch();
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(save);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    Q_UNUSED(c)

    QPointer<CardDialog> guard(dialog);
    QPointer<CloudDomainScreen> self(this);
    auto confirm = [self, guard, type, label, credential]() -> QFuture<bool> {
        if (!guard) return async::ready(false);
        const QString key = credential->toPlainText().trimmed();
        if (key.isEmpty()) return async::ready(false); // refused silently
        const QString name = label->text().trimmed();
        guard->close();
        if (!self) return async::ready(false);
        self->m_stored.append({QUuid::createUuid().toString(QUuid::WithoutBraces), name, type, key});
        self->m_providers = self->m_stored.accounts();
        self->rebuild();
        (void)self->_save();
        return async::ready(true);
    };
    connect(save, &QPushButton::clicked, dialog, [confirm] { confirm(); });
    trackDialog(dialog, tr_("clouddom_add_cloud_account") + QStringLiteral(" · ") + CloudKinds::label(type),
                [label, credential, prefill] { return label->text() != prefill || !credential->toPlainText().isEmpty(); }, confirm);
    dialog->open();
    credential->setFocus();
}

void CloudDomainScreen::_deleteProvider(const CloudProviderModel &account) {
    auto *dialog = new CardDialog(this, 380, QStringLiteral("cloudDeleteAccountDialog"));
    dialog->setTitle(QString(), tr_("clouddom_delete_account_q"));
    auto *text = Kit::paragraph(tr_("clouddom_delete_account_confirm") + QStringLiteral(" \"") + account.name + QStringLiteral("\"?"),
                                AppTheme::colors().mainText, 12);
    text->setObjectName(QStringLiteral("cloudDeleteAccountText"));
    dialog->content()->addWidget(text);
    auto *cancel = Kit::textButton(tr_("clouddom_cancel"));
    cancel->setObjectName(QStringLiteral("cloudDialogCancel"));
    auto *remove = Kit::textButton(tr_("clouddom_delete"));
    remove->setObjectName(QStringLiteral("cloudDialogConfirm"));
    remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(AppTheme::css(kRecordRed)));
    dialog->actions()->addStretch();
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(remove);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    QPointer<CardDialog> guard(dialog);
    QPointer<CloudDomainScreen> self(this);
    CloudStoredAccounts snapshot = m_stored; // written even when the screen has gone by then
    connect(remove, &QPushButton::clicked, dialog, [self, guard, account, snapshot]() mutable {
        if (guard) guard->close();
        if (!self) {
            snapshot.removeId(account.id);
            (void)CloudAccountStore::save(snapshot);
            return;
        }
        self->m_stored.removeId(account.id);
        self->m_providers = self->m_stored.accounts();
        if (self->m_selectedProvider && self->m_selectedProvider->id == account.id) {
            self->m_selectedProvider.reset();
            self->m_selectedDomain.reset();
            self->m_domains.clear();
            self->m_dnsEntries.clear();
            ++self->m_domainGeneration;
            ++self->m_dnsGeneration;
            self->m_loadingDomains = self->m_loadingDns = false;
            self->m_domainError.reset();
            self->m_dnsError.reset();
        }
        self->rebuild();
        (void)self->_save();
    });
    dialog->open();
}

QFuture<void> CloudDomainScreen::_save() { return CloudAccountStore::save(m_stored); }
