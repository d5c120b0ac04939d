#pragma once
// A keychain that cannot be used: protection is off for the run.
#include "core/utils/async.h"
#include "platform/keychain.h"

class LockedKeychain : public KeychainBackend {
public:
    QString name() const override { return QStringLiteral("locked"); }
    QFuture<std::optional<QByteArray>> read(const QString &) override {
        return async::failed<std::optional<QByteArray>>(KeychainUnavailable("locked"));
    }
    QFuture<void> write(const QString &, const QByteArray &) override { return async::failed(KeychainUnavailable("locked")); }
    QFuture<void> remove(const QString &) override { return async::ready(); }
};
