#include "presentation/screens/mail/add_email_account_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/mail/email_service.h"
#include "presentation/providers/email_account_provider.h"
#include "presentation/screens/mail/mail_page.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/kit/toggle_switch.h"

using AppTheme::withOpacity;

namespace {

QLabel *sectionLabel(const QString &text) { return Kit::label(text, AppTheme::colors().onSurfaceVariant, 12, QFont::DemiBold); }

// A chip or segment that shows its checked state in the primary colour.
void markCheckable(QPushButton *b) {
    const QColor p = AppTheme::colors().primary;
    b->setCheckable(true);
    b->setStyleSheet(b->styleSheet() + QStringLiteral(" QPushButton:checked { background: %1; border: 1px solid %2; }")
                                           .arg(withOpacity(p, 0.18).name(QColor::HexArgb), p.name()));
}

QWidget *tintedBox(const QColor &fill, const QColor &border, QWidget *parent = nullptr) {
    auto *box = new QWidget(parent);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(QStringLiteral("tinted"), fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    box->setObjectName(QStringLiteral("tinted"));
    return box;
}

} // namespace

AddEmailAccountScreen::AddEmailAccountScreen(EmailAccountProvider &store, std::optional<EmailAccount> existing, QWidget *parent)
    : QWidget(parent), m_store(store), m_existing(std::move(existing)), m_opened(MailRules::AccountForm::from(m_existing)) {
    setObjectName(QStringLiteral("addEmailAccountScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    build();
    setForm(m_opened);
}

void AddEmailAccountScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The same form drawn again in the new colours.
    mail_screens::followTheme(this, event, m_dark, [this] {
        const MailRules::AccountForm kept = form();
        mail_screens::dropContent(m_content);
        m_fields.clear();
        m_errors.clear();
        m_chips.clear();
        m_modes.clear();
        build();
        setForm(kept);
        m_content->show();
    });
}

QLineEdit *AddEmailAccountScreen::field(const QString &name, const QString &hint) {
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setPlaceholderText(hint);
    e->setClearButtonEnabled(false);
    m_fields.insert(name, e);
    return e;
}

QLabel *AddEmailAccountScreen::errorLabel(const QString &name) {
    auto *l = Kit::label(QString(), AppTheme::colors().error, 11);
    l->setObjectName(name + QStringLiteral("Error"));
    l->hide();
    m_errors.insert(name, l);
    return l;
}

void AddEmailAccountScreen::build() {
    const auto &c = AppTheme::colors();
    const mail_screens::PageContent frame =
        mail_screens::startContent(this, m_content, m_dark, QStringLiteral("addEmailBack"),
                                   m_existing ? QStringLiteral("Edit Email Account") : tr_("addemail_add_title"),
                                   [this] { Unsaved::leaveAsking(this, [this] { Q_EMIT backRequested(); }); });
    QVBoxLayout *outer = frame.column;
    QHBoxLayout *bar = frame.bar;
    bar->addStretch(1);
    m_testSpinner = new BusySpinner(14, c.primary);
    m_testSpinner->hide();
    bar->addWidget(m_testSpinner);
    m_test = Kit::textButton(QStringLiteral("Test"));
    m_test->setObjectName(QStringLiteral("addEmailTest"));
    Kit::setButtonIcon(m_test, QStringLiteral("network_check"), c.primary);
    connect(m_test, &QPushButton::clicked, this, [this] { (void)_testConnection(); });
    bar->addWidget(m_test);
    auto *save =
        Kit::filledButton(c.primary, QStringLiteral("save"), m_existing ? QStringLiteral("Update") : tr_("addemail_save"));
    save->setObjectName(QStringLiteral("addEmailSave"));
    connect(save, &QPushButton::clicked, this, [this] { (void)_save(); });
    bar->addWidget(save);

    const Kit::ScrollPage scroll = Kit::scrollPage(m_content, QStringLiteral("addEmailForm"));
    auto *col = new QVBoxLayout(scroll.page);
    col->setContentsMargins(20, 12, 20, 24);
    col->setSpacing(8);
    outer->addWidget(scroll.area, 1);

    col->addWidget(sectionLabel(QStringLiteral("Provider")));
    auto *chipRow = new QWidget;
    auto *chips = new FlowLayout(chipRow, 8);
    for (EmailProvider p : EmailProviders::all()) {
        auto *chip = Kit::pill(c.primary, QString(), EmailProviders::info(p).label, 0.0, 0.4);
        chip->setObjectName(QStringLiteral("providerChip_") + EmailProviders::info(p).id);
        markCheckable(chip);
        connect(chip, &QPushButton::clicked, this, [this, p] { _onProviderChanged(p); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    col->addWidget(chipRow);

    m_modeBox = new QWidget;
    auto *modeCol = new QVBoxLayout(m_modeBox);
    modeCol->setContentsMargins(0, 6, 0, 0);
    modeCol->addWidget(sectionLabel(tr_("addemail_auth_mode")));
    auto *modeRow = new QHBoxLayout;
    modeRow->setSpacing(0);
    for (EmailAuthMode m : EmailAuthModes::all()) {
        auto *b = Kit::pill(c.primary, QString(), EmailAuthModes::label(m), 0.0, 0.4);
        b->setObjectName(QStringLiteral("authMode_") + EmailAuthModes::id(m));
        markCheckable(b);
        connect(b, &QPushButton::clicked, this, [this, m] {
            m_authMode = m;
            refresh();
        });
        modeRow->addWidget(b);
        m_modes << b;
    }
    modeRow->addStretch(1);
    modeCol->addLayout(modeRow);
    col->addWidget(m_modeBox);

    col->addSpacing(6);
    col->addWidget(sectionLabel(tr_("addemail_account_detail")));
    col->addWidget(field(QStringLiteral("alias"), tr_("addemail_alias_hint")));
    col->addWidget(field(QStringLiteral("email"), tr_("addemail_email_address")));
    col->addWidget(errorLabel(QStringLiteral("email")));
    col->addWidget(field(QStringLiteral("displayName"), tr_("addemail_sender_name")));

    m_passwordBox = new QWidget;
    auto *pw = new QVBoxLayout(m_passwordBox);
    pw->setContentsMargins(0, 6, 0, 0);
    m_passwordHeading = sectionLabel(QString());
    pw->addWidget(m_passwordHeading);
    auto *pwRow = new QHBoxLayout;
    auto *password = field(QStringLiteral("password"), QString());
    password->setEchoMode(QLineEdit::Password);
    pwRow->addWidget(password, 1);
    m_eye = Kit::iconButton(QStringLiteral("visibility"), c.onSurfaceVariant, QString(), 18);
    m_eye->setObjectName(QStringLiteral("passwordEye"));
    connect(m_eye, &QPushButton::clicked, this, [this, password] {
        const bool show = password->echoMode() == QLineEdit::Password;
        password->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
        Kit::setButtonIcon(m_eye, show ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                           AppTheme::colors().onSurfaceVariant, 18);
    });
    pwRow->addWidget(m_eye);
    pw->addLayout(pwRow);
    pw->addWidget(errorLabel(QStringLiteral("password")));
    auto *note = Kit::paragraph(tr_("addemail_gmail_app_password_hint"), c.onSurfaceVariant, 11);
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    note->setObjectName(QStringLiteral("gmailNote"));
    m_gmailNote = note;
    pw->addWidget(note);
    col->addWidget(m_passwordBox);

    m_oauthBox = tintedBox(withOpacity(c.primary, 0.08), withOpacity(c.primary, 0.3));
    auto *oauth = new QHBoxLayout(m_oauthBox);
    oauth->setContentsMargins(12, 10, 12, 10);
    oauth->addWidget(Kit::iconLabel(QStringLiteral("info_outline"), c.primary, 18), 0, Qt::AlignTop);
    oauth->addWidget(Kit::paragraph(tr_("addemail_oauth_info"), c.onSurface, 12), 1);
    col->addWidget(m_oauthBox);

    m_customBox = new QWidget;
    auto *custom = new QVBoxLayout(m_customBox);
    custom->setContentsMargins(0, 6, 0, 0);
    const auto serverRow = [&](const QString &heading, const QString &host, const QString &hostHint, const QString &port,
                               const QString &portHint) {
        custom->addWidget(sectionLabel(heading));
        auto *row = new QHBoxLayout;
        auto *h = new QVBoxLayout;
        h->addWidget(field(host, hostHint));
        h->addWidget(errorLabel(host));
        row->addLayout(h, 3);
        auto *portField = field(port, portHint);
        portField->setInputMethodHints(Qt::ImhDigitsOnly);
        row->addWidget(portField, 1, Qt::AlignTop);
        custom->addLayout(row);
    };
    serverRow(QStringLiteral("IMAP server (incoming)"), QStringLiteral("imapHost"), QStringLiteral("imap.example.com"),
              QStringLiteral("imapPort"), QStringLiteral("993"));
    serverRow(QStringLiteral("SMTP server (outgoing)"), QStringLiteral("smtpHost"), QStringLiteral("smtp.example.com"),
              QStringLiteral("smtpPort"), QStringLiteral("465"));
    auto *tlsRow = new QHBoxLayout;
    auto *tlsText = new QVBoxLayout;
    tlsText->addWidget(Kit::label(tr_("addemail_smtp_use_starttls"), c.onSurface, 13));
    tlsText->addWidget(Kit::label(tr_("addemail_smtp_starttls_hint"), c.onSurfaceVariant, 11));
    tlsRow->addLayout(tlsText, 1);
    m_startTls = new ToggleSwitch;
    m_startTls->setObjectName(QStringLiteral("smtpStartTls"));
    tlsRow->addWidget(m_startTls);
    custom->addLayout(tlsRow);
    col->addWidget(m_customBox);

    m_presetBox = tintedBox(Qt::transparent, c.outlineVariant);
    auto *preset = new QVBoxLayout(m_presetBox);
    preset->setContentsMargins(12, 10, 12, 10);
    preset->addWidget(Kit::label(tr_("addemail_server_auto_preset"), c.onSurfaceVariant, 12));
    m_presetImap = Kit::label(QString(), c.onSurface, AppTheme::monospaceFont(9.5));
    m_presetImap->setObjectName(QStringLiteral("presetImap"));
    m_presetSmtp = Kit::label(QString(), c.onSurface, AppTheme::monospaceFont(9.5));
    m_presetSmtp->setObjectName(QStringLiteral("presetSmtp"));
    preset->addWidget(m_presetImap);
    preset->addWidget(m_presetSmtp);
    col->addWidget(m_presetBox);

    m_resultBox = new QWidget;
    m_resultBox->setObjectName(QStringLiteral("testResultBox"));
    m_resultBox->setAttribute(Qt::WA_StyledBackground);
    auto *result = new QHBoxLayout(m_resultBox);
    result->setContentsMargins(12, 10, 12, 10);
    m_resultIcon = Kit::iconLabel(QStringLiteral("check_circle"), c.primary, 18);
    result->addWidget(m_resultIcon, 0, Qt::AlignTop);
    m_resultText = Kit::paragraph(QString(), c.onSurface, 12);
    m_resultText->setObjectName(QStringLiteral("testResultText"));
    m_resultText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result->addWidget(m_resultText, 1);
    m_resultBox->hide();
    col->addWidget(m_resultBox);
    col->addStretch(1);
}

MailRules::AccountForm AddEmailAccountScreen::form() const {
    MailRules::AccountForm f;
    f.alias = m_fields[QStringLiteral("alias")]->text();
    f.email = m_fields[QStringLiteral("email")]->text();
    f.displayName = m_fields[QStringLiteral("displayName")]->text();
    f.password = m_fields[QStringLiteral("password")]->text();
    f.imapHost = m_fields[QStringLiteral("imapHost")]->text();
    f.imapPort = m_fields[QStringLiteral("imapPort")]->text();
    f.smtpHost = m_fields[QStringLiteral("smtpHost")]->text();
    f.smtpPort = m_fields[QStringLiteral("smtpPort")]->text();
    f.provider = m_provider;
    f.authMode = m_authMode;
    f.smtpStartTls = m_startTls->isChecked();
    return f;
}

void AddEmailAccountScreen::setForm(const MailRules::AccountForm &f) {
    const auto set = [this](const char *name, const QString &text) {
        QLineEdit *e = m_fields[QString::fromLatin1(name)];
        if (e->text() != text) e->setText(text);
    };
    set("alias", f.alias);
    set("email", f.email);
    set("displayName", f.displayName);
    set("password", f.password);
    set("imapHost", f.imapHost);
    set("imapPort", f.imapPort);
    set("smtpHost", f.smtpHost);
    set("smtpPort", f.smtpPort);
    m_provider = f.provider;
    m_authMode = f.authMode;
    m_startTls->setChecked(f.smtpStartTls);
    refresh();
}

void AddEmailAccountScreen::refresh() {
    const auto &c = AppTheme::colors();
    const QList<EmailProvider> all = EmailProviders::all();
    for (int i = 0; i < m_chips.size(); ++i) m_chips[i]->setChecked(all[i] == m_provider);
    const QList<EmailAuthMode> modes = EmailAuthModes::all();
    for (int i = 0; i < m_modes.size(); ++i) m_modes[i]->setChecked(modes[i] == m_authMode);
    m_modeBox->setVisible(EmailProviders::info(m_provider).supportsOAuth);
    const bool password = m_authMode == EmailAuthMode::password;
    m_passwordBox->setVisible(password);
    m_oauthBox->setVisible(!password);
    m_passwordHeading->setText(MailRules::passwordHeading(m_provider));
    m_fields[QStringLiteral("password")]->setPlaceholderText(MailRules::passwordHint(m_provider));
    m_gmailNote->setVisible(m_provider == EmailProvider::gmail);
    const bool custom = m_provider == EmailProvider::custom;
    m_customBox->setVisible(custom);
    m_presetBox->setVisible(!custom);
    m_presetImap->setText(MailRules::presetImapLine(m_provider));
    m_presetSmtp->setText(MailRules::presetSmtpLine(m_provider));
    m_test->setEnabled(!m_testing);
    m_testSpinner->setVisible(m_testing);
    m_resultBox->setVisible(m_testResult.has_value());
    if (m_testResult) {
        const bool ok = m_testResult->startsWith(QLatin1String("OK"));
        const QColor green(0x10B981);
        m_resultText->setText(*m_testResult);
        Kit::setIcon(m_resultIcon, ok ? QStringLiteral("check_circle") : QStringLiteral("error_outline"), ok ? green : c.error,
                     18);
        const QColor fill = ok ? withOpacity(green, 0.15) : withOpacity(c.errorContainer, 0.5);
        m_resultBox->setStyleSheet(
            QStringLiteral("QWidget#testResultBox { background: %1; border-radius: 10px; }").arg(fill.name(QColor::HexArgb)));
    }
}

void AddEmailAccountScreen::_onProviderChanged(EmailProvider provider) {
    MailRules::AccountForm f = form();
    MailRules::_onProviderChanged(f, provider);
    setForm(f);
}

EmailAccount AddEmailAccountScreen::_buildAccount() const { return MailRules::_buildAccount(form(), m_existing); }

bool AddEmailAccountScreen::checkForm() {
    const MailRules::FormErrors e = MailRules::validate(form());
    const auto show = [this](const char *name, const std::optional<QString> &key) {
        QLabel *l = m_errors[QString::fromLatin1(name)];
        l->setText(key ? AppStrings::of(*key) : QString());
        l->setVisible(key.has_value());
    };
    show("email", e.email);
    show("password", e.password);
    show("imapHost", e.imapHost);
    show("smtpHost", e.smtpHost);
    return !e.any();
}

QFuture<void> AddEmailAccountScreen::_testConnection() {
    if (!checkForm()) return async::ready();
    m_testing = true;
    m_testResult.reset();
    refresh();
    auto *service = new EmailService(this);
    const QPointer<AddEmailAccountScreen> self(this);
    const QFuture<std::optional<QString>> test = service->testConnection(_buildAccount());
    return async::ended(test).then(this, [self, test, service] {
        service->deleteLater();
        if (!self) return;
        self->m_testing = false;
        if (const auto error = async::errorOf(test))
            self->m_testResult = displayMessage(error);
        else if (const auto failure = test.result())
            self->m_testResult = *failure;
        else
            self->m_testResult = QStringLiteral("OK — ") + tr_("addemail_conn_success");
        self->refresh();
    });
}

QFuture<bool> AddEmailAccountScreen::_save() {
    if (!checkForm()) return async::ready(false);
    const EmailAccount account = _buildAccount();
    const QFuture<void> saved = m_existing ? m_store.update(account) : m_store.add(account);
    const QPointer<AddEmailAccountScreen> self(this);
    return async::ended(saved).then(this, [self, saved] {
        if (async::errorOf(saved)) {
            if (self) {
                self->m_testResult = displayMessage(async::errorOf(saved));
                self->refresh();
            }
            return false;
        }
        if (self) {
            self->m_saved = true;
            Q_EMIT self->closeRequested();
        }
        return true;
    });
}

bool AddEmailAccountScreen::hasUnsavedChanges() const { return !m_saved && form() != m_opened; }

QString AddEmailAccountScreen::unsavedSummary() const {
    const QString email = form().email.trimmed();
    return (m_existing ? QStringLiteral("Edit Email Account") : tr_("addemail_add_title")) +
           (email.isEmpty() ? QString() : QStringLiteral(": ") + email);
}

void AddEmailAccountScreen::discardUnsavedChanges() {
    m_saved = true;
    setForm(m_opened);
}
