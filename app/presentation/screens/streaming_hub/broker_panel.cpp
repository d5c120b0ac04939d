#include "presentation/screens/streaming_hub/broker_panel.h"

#include "core/utils/app_exception.h"
#include "core/utils/async.h"

namespace StreamingHub {

BrokerPanel::BrokerPanel(TunnelMixin::ProfileSource profiles, QWidget *parent)
    : QWidget(parent), m_tunnelChoice(new TunnelMixin(this, std::move(profiles))) {}

QFuture<void> BrokerPanel::runBusy(std::function<QFuture<void>()> action, std::function<void(bool)> setBusy) {
    setBusy(true);
    QFuture<void> work;
    try {
        work = action();
    } catch (...) {
        work = QtFuture::makeExceptionalFuture(std::current_exception());
    }
    auto done = async::startedPromise<void>();
    async::ended(work).then(this, [this, work, done, setBusy] {
        if (std::exception_ptr e = async::errorOf(work)) add(QStringLiteral("✖ ") + displayMessage(e));
        if (attached()) setBusy(false);
        done->finish();
    });
    return done->future();
}

} // namespace StreamingHub
