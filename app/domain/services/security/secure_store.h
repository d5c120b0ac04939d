#pragma once
// Protects the saved lists that hold credentials before they reach the preference store.
// A protected text is "encv1:" + base64(12-byte nonce) + "." + base64(ciphertext + 16-byte tag),
// AES-256-GCM without additional data, under one random 32-byte key per installation. That key
// is the only thing kept in the keychain.
//
// When the keychain cannot give a key (it refuses, or holds something that is not a 32-byte
// key), the user-only key file keeps a key of its own under "<item>_local" and that one protects
// for the rest of the run; in later runs it still opens what it protected. Credentials are never
// stored in clear: only when the key file fails too, protect() fails with "Kunci tidak
// tersedia." (the caller's save is refused, its stored value stays) and so does reveal().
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
    // The protected form of text. Fails with SecureStoreException when no key is available or
    // encryption fails, never handing the clear text back.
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
