#pragma once
// How a store that protects its secrets finishes a change: it notifies after the write. A write
// refused for want of a key (SecureStoreException) still notifies, since the change lives on in
// memory for the run, and the caller learns of the refusal; any other failed write notifies
// nobody and reaches the caller.
#include <QFuture>
#include <QObject>
#include <functional>
#include <utility>

#include "core/utils/app_exception.h"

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

// Saves of a store whose records are sealed (their secrets protected) before they are written:
// each save seals the list as it was when asked for, then hands the records to the stored list,
// which writes them in the order it was handed them. The next save's sealing waits for that
// hand-over, so a slow key never lets an older list be written last. A seal that fails writes
// nothing and fails that save.
class Turns {
public:
    template <typename T>
    QFuture<void> save(QObject *context, std::function<QFuture<T>()> seal, std::function<QFuture<void>(const T &)> write) {
        auto result = async::startedPromise();
        auto turn = async::startedPromise();
        const QFuture<void> before = std::exchange(m_tail, turn->future());
        async::ended(before).then(context, [context, seal, write, result, turn] {
            const QFuture<T> sealed = seal();
            async::ended(sealed).then(context, [context, sealed, write, result, turn] {
                QFuture<void> written;
                try {
                    if (sealed.resultCount() == 0) QFuture<T>(sealed).waitForFinished(); // rethrows a failure
                    if (sealed.resultCount() == 0) throw AppException(QStringLiteral("cancelled"));
                    written = write(sealed.result());
                } catch (...) {
                    result->setException(std::current_exception());
                    result->finish();
                    turn->finish();
                    return;
                }
                turn->finish();
                async::ended(written).then(context, [written, result] { async::settle(*result, written); });
            });
        });
        return result->future();
    }

    // Takes a turn after every save asked for so far (a future takes one continuation only, so
    // the tail is never waited on twice), then waits for idle (the stored list's writes).
    QFuture<void> whenSaved(QObject *context, std::function<QFuture<void>()> idle) {
        auto promise = async::startedPromise();
        auto turn = async::startedPromise();
        const QFuture<void> before = std::exchange(m_tail, turn->future());
        async::ended(before).then(context, [context, idle, promise, turn] {
            turn->finish();
            idle().then(context, [promise] { promise->finish(); });
        });
        return promise->future();
    }

private:
    QFuture<void> m_tail = async::ready();
};
} // namespace StoreSaves
