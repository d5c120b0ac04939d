#pragma once
// Protects the saved lists that hold credentials before they reach the preference store.
// A protected text is "encv1:" + base64(12-byte nonce) + "." + base64(ciphertext + 16-byte tag),
// AES-256-GCM without additional data, under one random 32-byte key per installation. That key
// is the only thing kept in the keychain.
//
// When no key can be had (the keychain refuses, or holds something that is not a 32-byte key),
// protection is off for the rest of the run: protect() hands its input back and reveal() fails
// with "Kunci tidak tersedia.". The keychain layer already falls back to a user-only key file,
// so this only happens when even that cannot be used.
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <optional>

#include "core/utils/app_exception.h"

class SecureStoreException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("SecureStoreException: ") + message(); }
    void raise() const override { throw *this; }
    SecureStoreException *clone() const override { return new SecureStoreException(*this); }
};

class SecureStore {
public:
    SecureStore() = delete;

    static constexpr const char *kKeychainItem = "uvhihrhk_ypbnj_renyp_ibn_p9";
    static constexpr const char *kPrefix = "encv1:";

    // Starts with "encv1:"; never touches the keychain.
    static bool isProtected(const QString &text);
    // The protected form of text, or text itself when no key is available or encryption fails.
    // Never fails.
    static QFuture<QString> protect(const QString &text);
    // The plain text of a protected text; any other text comes back unchanged without a
    // keychain access. Fails with SecureStoreException.
    static QFuture<QString> reveal(const QString &text);

    // Forgets the cached key and the unavailable flag, so the next call looks the key up again.
    // Only for tests: within a run the key state is decided once.
    static void resetForTesting();

private:
    static QFuture<std::optional<QByteArray>> _key();
    static QByteArray _randomBytes(int n);
};
