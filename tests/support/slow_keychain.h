#pragma once
// A key-file keychain whose reads answer only after a delay, so the next SecureStore call after
// SecureStore::resetForTesting() waits for its key: saves that protect something are then under
// way for that long.
#include <QTimer>

#include "core/utils/async.h"
#include "platform/keychain.h"

namespace testkeys {

class SlowKeychain : public FileKeychain {
public:
    explicit SlowKeychain(const QString &folder, int delayMs = 150) : FileKeychain(folder), m_delayMs(delayMs) {}
    QFuture<std::optional<QByteArray>> read(const QString &item) override {
        auto promise = async::startedPromise<std::optional<QByteArray>>();
        QFuture<std::optional<QByteArray>> inner = FileKeychain::read(item); // answers at once
        QTimer::singleShot(m_delayMs, [promise, inner]() mutable {
            try {
                promise->addResult(inner.result());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return promise->future();
    }

private:
    int m_delayMs;
};

} // namespace testkeys
