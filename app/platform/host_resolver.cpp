#include "platform/host_resolver.h"

#include <QHostInfo>
#include <QObject>
#include <QTimer>

#include "core/utils/async.h"

namespace {
HostResolver *g_override = nullptr;
} // namespace

HostResolver &HostResolver::current() {
    static SystemHostResolver system;
    return g_override ? *g_override : system;
}

void HostResolver::setCurrent(HostResolver *resolver) { g_override = resolver; }

QFuture<QList<QHostAddress>> HostResolver::lookup(const QString &name, int limitMs, const QString &timeoutText) {
    auto promise = async::startedPromise<QList<QHostAddress>>();
    auto settled = std::make_shared<bool>(false);
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    const int id = start(name, [promise, settled, timer](const Answer &answer) {
        if (*settled) return;
        *settled = true;
        timer->deleteLater();
        if (answer.error.isEmpty()) promise->addResult(answer.addresses);
        else promise->setException(std::make_exception_ptr(AppException(answer.error)));
        promise->finish();
    });
    if (*settled) return promise->future();
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, promise, settled, timer, timeoutText] {
        if (*settled) return;
        *settled = true;
        abort(id);
        promise->setException(std::make_exception_ptr(AppException(timeoutText)));
        promise->finish();
        timer->deleteLater();
    });
    timer->start(limitMs);
    return promise->future();
}

int SystemHostResolver::start(const QString &name, Done done) {
    return QHostInfo::lookupHost(name, [done = std::move(done)](const QHostInfo &info) {
        Answer answer;
        if (info.error() != QHostInfo::NoError) answer.error = info.errorString();
        else answer.addresses = info.addresses();
        done(answer);
    });
}

void SystemHostResolver::abort(int id) { QHostInfo::abortHostLookup(id); }
