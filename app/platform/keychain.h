#pragma once
// The keychain holds only keys (never user data). The real backend is the desktop secret
// service; where none answers, a key file readable only by the user in the
// application-support folder stands in. Items are addressed by one text id.
#include <QByteArray>
#include <QFuture>
#include <QString>

#include "core/utils/app_exception.h"
#include <memory>
#include <optional>

class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;
    virtual QString name() const = 0;
    // std::nullopt when the item does not exist; an exception when the keychain cannot be used.
    virtual QFuture<std::optional<QByteArray>> read(const QString &item) = 0;
    virtual QFuture<void> write(const QString &item, const QByteArray &secret) = 0;
    virtual QFuture<void> remove(const QString &item) = 0;
};

class KeychainUnavailable : public AppException {
public:
    using AppException::AppException;
    void raise() const override { throw *this; }
    KeychainUnavailable *clone() const override { return new KeychainUnavailable(*this); }
};

// User-only files under <folder>/<item>, mode 0600.
class FileKeychain : public KeychainBackend {
public:
    explicit FileKeychain(QString folder);
    QString name() const override { return QStringLiteral("file"); }
    QFuture<std::optional<QByteArray>> read(const QString &item) override;
    QFuture<void> write(const QString &item, const QByteArray &secret) override;
    QFuture<void> remove(const QString &item) override;
    QString pathOf(const QString &item) const;

private:
    QString m_folder;
};

namespace Keychain {
// The backend of this run: WF_KEYCHAIN=file forces the key-file store; otherwise the secret
// service, falling back to the key file when no secret service answers. An item already
// kept in the key file is always read from there, so a key is never silently replaced. While
// the secret service does not answer, a read of an item it was seen holding fails (no caller
// takes it for missing and makes a new key); any other item not in the key file is absent, and
// its first write goes to the key file.
KeychainBackend &instance();
void setInstance(std::unique_ptr<KeychainBackend> backend); // tests
// The user-only key file store (<application support>/keychain): where a key goes when the
// keychain cannot keep it. The same object as instance() when that is the key file already.
KeychainBackend &keyFile();
void setKeyFile(std::unique_ptr<KeychainBackend> backend); // tests
} // namespace Keychain
