#pragma once
// Single secret values that must stay readable on other installations (saved and exported
// connection profiles, backup sections, the sync passphrase). An encrypted value is
// "enc:" + base64(16-byte IV) + ":" + base64(AES-256-CBC ciphertext of the PKCS#7-padded UTF-8
// bytes), under the installation's field-encryption key. There is no integrity tag.
#include <QString>
#include <QStringList>

#include "core/utils/json.h"

class EncryptionService {
public:
    EncryptionService() = delete;

    static constexpr const char *kPrefix = "enc:";
    // The credential fields of a profile map, in the order they are treated.
    static const QStringList &credentialFields();

    // The encrypted form of value; the empty text stays empty. Throws AppException when the
    // installation has no usable field-encryption key (rather than storing the value in clear).
    static QString encrypt(const QString &value);
    // The plain value of an encrypted text; any other text, and any text that cannot be
    // decrypted, comes back unchanged. Never fails.
    static QString decrypt(const QString &text);
    // Starts with "enc:" (whether or not it can be decrypted).
    static bool isEncrypted(const QString &text);

    // A copy of map in which every credential field holding a non-empty text holds its
    // encrypted form. Values already in the encrypted form are left as they are, so a value
    // that failed to decrypt on load is not wrapped once more on every save.
    static Json encryptProfile(const Json &map);
    // A copy of map in which every credential field holding a text holds decrypt() of it.
    static Json decryptProfile(const Json &map);

    // Drops the key read at first use so the next call reads the setting again (tests).
    static void resetKeyForTesting();
};
