#include "presentation/screens/remote_desktop/remote_desktop_profile_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

const QColor kTunnelGreen(0x10B981);

std::optional<QString> asTyped(const QString &text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); }
std::optional<QString> trimmedOrNone(const QString &text) { return asTyped(text.trimmed()); }

// The eye at the end of a hidden field: open while hidden, crossed out while in clear.
void addEye(QLineEdit *edit) {
    const QColor c = AppTheme::colors().onSurfaceVariant;
    auto *eye = edit->addAction(MaterialIcons::icon(QStringLiteral("visibility"), c, 18), QLineEdit::TrailingPosition);
    eye->setObjectName(edit->objectName() + QStringLiteral("Eye"));
    QObject::connect(eye, &QAction::triggered, edit, [edit, eye, c] {
        const bool show = edit->echoMode() == QLineEdit::Password;
        edit->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(MaterialIcons::icon(show ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), c, 18));
    });
}

} // namespace

RemoteDesktopProfileDialog::RemoteDesktopProfileDialog(QWidget *host, std::optional<RemoteDesktopProfile> existing,
                                                       SaveCallback onSave)
    : CardDialog(host, kMaxWidth, QStringLiteral("rdpProfileDialog")), m_existing(std::move(existing)),
      m_onSave(std::move(onSave)) {
    const auto &c = AppTheme::colors();
    setEnterConfirms(false);
    setHeightFraction(0.94);
    const RemoteDesktopProfile *p = m_existing ? &*m_existing : nullptr;

    auto *titleRow = setTitle(QString(), tr_(p ? "rdp_edit_profile" : "rdp_new_profile"));
    auto *tile = Kit::iconTile(QStringLiteral("desktop_windows"), Qt::white, 18, 34, 9, nullptr, QColor(0x6366F1));
    titleRow->insertWidget(0, tile);
    content()->addWidget(Kit::divider());

    m_alias = field(QStringLiteral("rdpAlias"), tr_("rdp_name_alias"), QStringLiteral("label"), p ? p->alias : QString());
    content()->addWidget(m_alias);

    auto *address = new QHBoxLayout;
    address->setSpacing(10);
    m_host = field(QStringLiteral("rdpHost"), QStringLiteral("Host / IP"), QStringLiteral("dns"), p ? p->host : QString());
    m_port = field(QStringLiteral("rdpPort"), QStringLiteral("Port"), QStringLiteral("numbers"),
                   p ? QString::number(p->port) : QStringLiteral("5900"));
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    m_port->setFixedWidth(130);
    address->addWidget(m_host, 3);
    address->addWidget(m_port);
    content()->addLayout(address);

    m_password = field(QStringLiteral("rdpPassword"), tr_("rdp_password_vnc"), QStringLiteral("lock"),
                       p ? p->password.value_or(QString()) : QString(), true);
    content()->addWidget(m_password);

    // View only.
    m_viewOnly = p && p->viewOnly;
    auto *viewRow = new QHBoxLayout;
    viewRow->addWidget(Kit::label(tr_("rdp_view_only_desc"), c.onSurface, 14), 1);
    m_viewOnlySwitch = new ToggleSwitch(m_viewOnly);
    m_viewOnlySwitch->setObjectName(QStringLiteral("rdpViewOnly"));
    connect(m_viewOnlySwitch, &ToggleSwitch::clicked, this, [this](bool on) { m_viewOnly = on; });
    viewRow->addWidget(m_viewOnlySwitch);
    content()->addLayout(viewRow);

    // SSH tunnel box.
    m_useSsh = p && p->useSshTunnel;
    m_sshBox = new QWidget;
    m_sshBox->setObjectName(QStringLiteral("rdpSshBox"));
    m_sshBox->setAttribute(Qt::WA_StyledBackground);
    auto *box = new QVBoxLayout(m_sshBox);
    box->setContentsMargins(12, 8, 12, 10);
    box->setSpacing(8);
    auto *head = new QHBoxLayout;
    auto *keyIcon = Kit::iconLabel(QStringLiteral("vpn_key"), m_useSsh ? kTunnelGreen : c.onSurfaceVariant, 20);
    keyIcon->setObjectName(QStringLiteral("rdpSshKeyIcon"));
    head->addWidget(keyIcon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(Kit::label(QStringLiteral("SSH Tunnel"), c.onSurface, 14, QFont::DemiBold));
    texts->addWidget(Kit::paragraph(tr_("rdp_ssh_tunnel_desc"), c.onSurfaceVariant, 12));
    head->addLayout(texts, 1);
    m_useSshSwitch = new ToggleSwitch(m_useSsh);
    m_useSshSwitch->setAccent(kTunnelGreen);
    m_useSshSwitch->setObjectName(QStringLiteral("rdpUseSsh"));
    connect(m_useSshSwitch, &ToggleSwitch::clicked, this, [this, keyIcon](bool on) {
        m_useSsh = on;
        Kit::setIcon(keyIcon, QStringLiteral("vpn_key"), on ? kTunnelGreen : AppTheme::colors().onSurfaceVariant, 20);
        setSshShown(on);
    });
    head->addWidget(m_useSshSwitch);
    box->addLayout(head);
    m_sshFields = new QWidget;
    auto *sf = new QVBoxLayout(m_sshFields);
    sf->setContentsMargins(0, 0, 0, 0);
    sf->setSpacing(10);
    sf->addWidget(Kit::divider());
    auto *sshAddress = new QHBoxLayout;
    sshAddress->setSpacing(10);
    m_sshHost = field(QStringLiteral("rdpSshHost"), QStringLiteral("SSH Host"), QStringLiteral("computer"),
                      p ? p->sshHost.value_or(QString()) : QString());
    m_sshPort = field(QStringLiteral("rdpSshPort"), QStringLiteral("Port"), QStringLiteral("numbers"),
                      p ? QString::number(p->sshPort) : QStringLiteral("22"));
    m_sshPort->setInputMethodHints(Qt::ImhDigitsOnly);
    m_sshPort->setFixedWidth(80);
    sshAddress->addWidget(m_sshHost, 3);
    sshAddress->addWidget(m_sshPort);
    sf->addLayout(sshAddress);
    m_sshUser = field(QStringLiteral("rdpSshUser"), tr_("rdp_ssh_username"), QStringLiteral("person"),
                      p ? p->sshUsername.value_or(QString()) : QString());
    m_sshPass = field(QStringLiteral("rdpSshPass"), tr_("rdp_ssh_password"), QStringLiteral("lock_outline"),
                      p ? p->sshPassword.value_or(QString()) : QString(), true);
    sf->addWidget(m_sshUser);
    sf->addWidget(m_sshPass);
    box->addWidget(m_sshFields);
    content()->addWidget(m_sshBox);
    setSshShown(m_useSsh);
    content()->addWidget(Kit::divider());

    // Footer.
    auto *cancel = Kit::textButton(tr_("rdp_cancel"));
    cancel->setObjectName(QStringLiteral("rdpCancel"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    auto *save = Kit::filledButton(c.primary, QStringLiteral("check"), tr_(p ? "rdp_save" : "rdp_add_profile_btn"));
    save->setObjectName(QStringLiteral("rdpSave"));
    connect(save, &QPushButton::clicked, this, [this] { _save(); });
    actions()->insertWidget(0, cancel);
    actions()->addWidget(save);
    m_initial = snapshot();
}

QLineEdit *RemoteDesktopProfileDialog::field(const QString &name, const QString &label, const QString &icon,
                                             const QString &text, bool secret) {
    auto *edit = new QLineEdit(text);
    edit->setObjectName(name);
    edit->setPlaceholderText(label);
    edit->setToolTip(label);
    edit->setMinimumHeight(40);
    edit->addAction(MaterialIcons::icon(icon, AppTheme::colors().onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    if (secret) {
        edit->setEchoMode(QLineEdit::Password);
        addEye(edit);
    }
    return edit;
}

void RemoteDesktopProfileDialog::setSshShown(bool on) {
    const auto &c = AppTheme::colors();
    m_sshBox->setStyleSheet(QStringLiteral("#rdpSshBox{border:%1px solid %2;border-radius:12px;background:%3;}")
                                .arg(on ? 2 : 1)
                                .arg(css(on ? kTunnelGreen : c.outlineVariant), css(withOpacity(c.surfaceContainerHighest, 0.4))));
    // Off only hides the fields: what they hold is still saved.
    m_sshFields->setVisible(on);
}

QRect RemoteDesktopProfileDialog::panelGeometry(const QRect &area) const {
    QRect r = CardDialog::panelGeometry(area);
    if (r.height() > kMaxHeight) r = QRect(r.left(), area.top() + (area.height() - kMaxHeight) / 2, r.width(), kMaxHeight);
    return r;
}

int RemoteDesktopProfileDialog::parsePort(const QString &text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : fallback;
}

std::optional<RemoteDesktopProfile> RemoteDesktopProfileDialog::build() const {
    const QString alias = m_alias->text().trimmed();
    const QString host = m_host->text().trimmed();
    if (alias.isEmpty() || host.isEmpty()) return std::nullopt;
    const RemoteDesktopProfile::Fields f{.alias = alias,
                                         .host = host,
                                         .password = asTyped(m_password->text()),
                                         .port = parsePort(m_port->text(), 5900),
                                         .sshHost = trimmedOrNone(m_sshHost->text()),
                                         .sshPassword = asTyped(m_sshPass->text()),
                                         .sshPort = parsePort(m_sshPort->text(), 22),
                                         .sshUsername = trimmedOrNone(m_sshUser->text()),
                                         .useSshTunnel = m_useSsh,
                                         .viewOnly = m_viewOnly};
    if (!m_existing) return RemoteDesktopProfile::create(f);
    RemoteDesktopProfile out = m_existing->copyWith(
        {.alias = f.alias, .host = f.host, .port = f.port, .sshPort = f.sshPort, .useSshTunnel = f.useSshTunnel, .viewOnly = f.viewOnly});
    // copyWith keeps what it is not given: an erased value is cleared here instead.
    out.password = f.password;
    out.sshPassword = f.sshPassword;
    out.sshHost = f.sshHost;
    out.sshUsername = f.sshUsername;
    return out;
}

bool RemoteDesktopProfileDialog::_save() {
    const std::optional<RemoteDesktopProfile> profile = build();
    if (!profile) return false;
    m_initial = snapshot();
    if (m_onSave) m_onSave(*profile);
    close();
    return true;
}

QString RemoteDesktopProfileDialog::snapshot() const {
    QStringList parts;
    for (const QLineEdit *e : {m_alias, m_host, m_port, m_password, m_sshHost, m_sshPort, m_sshUser, m_sshPass}) parts << e->text();
    parts << QString::number(m_useSsh) << QString::number(m_viewOnly);
    return parts.join(QChar(0x1F));
}

bool RemoteDesktopProfileDialog::hasTypedChanges() const { return snapshot() != m_initial; }
