#pragma once
// "Forget this host key", the way forward from a changed host key refusal, for every screen
// that shows one (the SSH terminal's panes, the local terminal's SSH panes, the hub, the SFTP
// manager's picker): a confirmation naming the host with the stored and the offered
// fingerprint; on Forget the host's keys go from the store that refused
// (KnownHostsStore::forget) and the caller connects again, which asks the first-contact
// question for the offered key.
#include <QFuture>

#include "domain/services/ssh/ssh_exception.h"

class QPushButton;
class QWidget;

namespace HostKeyForget {

// The button a refusal shows ("hostKeyForgetButton").
QPushButton *button(QWidget *parent);
// The confirmation's body: the host, both keys, what happens next.
QString confirmText(const SshHostKeyChange &change);
// Asks; true once the keys are forgotten (false: kept, or the store could not be written).
QFuture<bool> confirmAndForget(QWidget *parent, const SshHostKeyChange &change);

} // namespace HostKeyForget
