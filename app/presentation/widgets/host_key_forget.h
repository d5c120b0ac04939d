#pragma once
// "Forget this host key", the way forward from a changed host key refusal, for every screen
// that shows one (the SSH terminal's panes, the local terminal's SSH panes, the hub, the SFTP
// manager's picker): a confirmation naming the host with the stored and the offered
// fingerprint; on Forget the host's keys go from the store that refused
// (KnownHostsStore::forget) and the caller connects again, which asks the first-contact
// question for the offered key.
#include <QFuture>
#include <exception>
#include <functional>
#include <optional>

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
// The refusal a failure carries, if it is one.
std::optional<SshHostKeyChange> changeIn(std::exception_ptr failure);
std::optional<SshHostKeyChange> changeIn(const std::exception &failure);
template <typename T> std::optional<SshHostKeyChange> changeOf(QFuture<T> ended) {
    try {
        ended.waitForFinished();
    } catch (...) {
        return changeIn(std::current_exception());
    }
    return std::nullopt;
}
// Wires `button` on `host`: a click asks about the refusal `change()` gives, and once the keys
// are forgotten runs `again` (the same connection once more).
void offer(QPushButton *button, QWidget *host, std::function<std::optional<SshHostKeyChange>()> change, std::function<void()> again);

} // namespace HostKeyForget
