#include "presentation/widgets/host_key_forget.h"

#include <QPointer>
#include <QPushButton>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/log.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/table_tool_support.h"

namespace HostKeyForget {

QPushButton *button(QWidget *parent) {
    auto *b = Kit::outlinedButton(AppTheme::colors().error, QStringLiteral("key_off"), tr_("ssh_hostkey_forget"), parent);
    b->setObjectName(QStringLiteral("hostKeyForgetButton"));
    return b;
}

QString confirmText(const SshHostKeyChange &c) {
    return tr_("ssh_hostkey_forget_text")
        .arg(KnownHostsStore::hostLabel(c.host, c.port), c.storedType + QLatin1Char(' ') + c.storedFingerprint,
             c.offeredType + QLatin1Char(' ') + c.offeredFingerprint);
}

QFuture<bool> confirmAndForget(QWidget *parent, const SshHostKeyChange &change) {
    table_tools::ConfirmSpec spec;
    spec.objectName = QStringLiteral("hostKeyForgetDialog");
    spec.iconName = QStringLiteral("key_off");
    spec.iconColor = AppTheme::colors().error;
    spec.title = tr_("ssh_hostkey_forget_title");
    spec.text = confirmText(change);
    spec.cancelText = tr_("ssh_hostkey_cancel");
    spec.confirmText = tr_("ssh_hostkey_forget_confirm");
    spec.danger = true;
    QPointer<QWidget> where(parent);
    return table_tools::confirm(parent, spec).then(parent, [change, where](bool yes) {
        if (!yes) return false;
        const auto store = change.store ? change.store : KnownHostsStore::instance();
        QString error;
        // Nothing removed without an error: gone already, connecting again is still right.
        if (!store->forget(change.host, change.port, &error) && !error.isEmpty()) {
            wfLog("HostKeyForget") << "could not forget" << KnownHostsStore::hostLabel(change.host, change.port) << ":" << error;
            if (where) FloatingMessage::show(where, error);
            return false;
        }
        return true;
    });
}

std::optional<SshHostKeyChange> changeIn(std::exception_ptr failure) {
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const SshHostKeyChanged &e) {
        return e.change();
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<SshHostKeyChange> changeIn(const std::exception &failure) {
    if (const auto *changed = dynamic_cast<const SshHostKeyChanged *>(&failure)) return changed->change();
    return std::nullopt;
}

void offer(QPushButton *button, QWidget *host, std::function<std::optional<SshHostKeyChange>()> change, std::function<void()> again) {
    QObject::connect(button, &QPushButton::clicked, host, [host, change = std::move(change), again = std::move(again)] {
        const auto refused = change();
        if (!refused) return;
        QPointer<QWidget> alive(host);
        confirmAndForget(host, *refused).then(host, [alive, again](bool forgotten) {
            if (alive && forgotten) again();
        });
    });
}

} // namespace HostKeyForget
