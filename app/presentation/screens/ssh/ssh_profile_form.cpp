#include "presentation/screens/ssh/ssh_profile_form.h"

#include "core/l10n/app_strings.h"

SshProfileForm SshProfileForm::from(const SshProfile &p) {
    SshProfileForm f;
    f.alias = p.alias;
    f.host = p.host;
    f.port = QString::number(p.port);
    f.username = p.username;
    f.password = p.password;
    f.privateKey = p.privateKey;
    f.passphrase = p.passphrase;
    f.useKey = p.useKey;
    f.groupId = p.groupId;
    return f;
}

QString SshProfileForm::portError(const QString &text) {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? QString() : tr_("addssh_port_invalid");
}

QString SshProfileForm::requiredError(const QString &label, const QString &text) {
    return text.trimmed().isEmpty() ? label + QStringLiteral(" ") + tr_("addssh_required_suffix") : QString();
}

bool SshProfileForm::isValid() const {
    return !host.trimmed().isEmpty() && !username.trimmed().isEmpty() && portError(port).isEmpty();
}

SshProfile SshProfileForm::build(const std::optional<SshProfile> &edited) const {
    SshProfile p;
    p.id = edited ? edited->id : SshProfile::create().id;
    p.alias = alias.trimmed();
    p.host = host.trimmed();
    bool ok = false;
    const int n = port.trimmed().toInt(&ok);
    p.port = ok ? n : 22;
    p.username = username.trimmed();
    p.useKey = useKey;
    if (useKey) {
        p.privateKey = privateKey.trimmed();
        p.passphrase = passphrase.trimmed();
    } else {
        p.password = password;
    }
    p.groupId = groupId;
    p.sortOrder = edited ? edited->sortOrder : 0;
    p.usageCount = edited ? edited->usageCount : 0;
    return p;
}
