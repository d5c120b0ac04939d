#pragma once
// A keychain (or key file) that holds nothing and accepts nothing: no key can be made.
#include "core/utils/async.h"
#include "platform/keychain.h"

class EmptyKeychain : public KeychainBackend {
public:
    QString name() const override { return QStringLiteral("none"); }
    QFuture<std::optional<QByteArray>> read(const QString &) override { return async::ready(std::optional<QByteArray>()); }
    QFuture<void> write(const QString &, const QByteArray &) override { return async::failed(KeychainUnavailable("read-only")); }
    QFuture<void> remove(const QString &) override { return async::ready(); }
};
