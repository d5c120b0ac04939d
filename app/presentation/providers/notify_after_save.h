#pragma once
// How a store that protects its secrets finishes a change: it notifies after the write. A write
// refused for want of a key (SecureStoreException) still notifies, since the change lives on in
// memory for the run, and the caller learns of the refusal; any other failed write notifies
// nobody and reaches the caller.
#include <QFuture>
#include <QObject>
#include <functional>

#include "core/utils/async.h"
#include "domain/services/security/secure_store.h"

namespace StoreSaves {
inline QFuture<void> notifyAfter(QFuture<void> saved, QObject *context, std::function<void()> notify) {
    auto promise = async::startedPromise();
    async::ended(saved).then(context, [saved, promise, notify] {
        try {
            QFuture<void>(saved).waitForFinished(); // rethrows a failure
            notify();
        } catch (const SecureStoreException &) {
            notify();
            promise->setException(std::current_exception());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}
} // namespace StoreSaves
