#pragma once
// The encryption of cloud sync records: the server only ever holds ciphertext.
//
// Key: PBKDF2-HMAC-SHA256 of the passphrase's UTF-8 bytes exactly as typed (no trimming, no
// normalisation) over the account's salt, 200,000 iterations, 32 bytes. The salt arrives as
// standard Base64 from the server and is decoded strictly.
// Record: AES-256-GCM under that key with a fresh 12-byte nonce from RAND_bytes, no associated
// data, the 16-byte tag appended to the ciphertext; both travel as padded standard Base64.
//
// Failures are AppExceptions: a salt that is not Base64 (fromPassphrase); for decrypt, any of
// a text that is not strict Base64, a nonce that is not 12 bytes, a tag that does not verify,
// or a plaintext that is not UTF-8. decrypt never hands back text it did not authenticate.
// No failure text carries the passphrase, the key or any plaintext.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

class SyncCrypto {
public:
    static constexpr int kIterations = 200000;
    static constexpr int kKeyBytes = 32;
    static constexpr int kNonceBytes = 12;
    static constexpr int kTagBytes = 16;

    static SyncCrypto fromPassphrase(const QString &passphrase, const QString &kdfSalt);

    // {"data": Base64 of ciphertext + tag, "nonce": Base64 of the nonce}.
    QMap<QString, QString> encrypt(const QString &plaintext) const;
    QString decrypt(const QString &data, const QString &nonce) const;

    const QByteArray &key() const { return m_key; }

    // The bytes of canonical padded standard Base64 (what re-encodes to the same text); none
    // for anything else, where Qt's own decoder would skip or guess.
    static std::optional<QByteArray> strictBase64(const QString &text);

private:
    explicit SyncCrypto(QByteArray key) : m_key(std::move(key)) {}
    static QByteArray _randomNonce();

    QByteArray m_key;
};
