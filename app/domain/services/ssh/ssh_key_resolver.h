#pragma once
// Turns the private key a user saved (pasted PEM/OpenSSH text or a path to a key file) and its
// optional passphrase into key pairs for public-key login.
#include <QList>
#include <QString>
#include <libssh/libssh.h>
#include <memory>
#include <optional>

// One private key, freed with the last copy.
class SshKeyPair {
public:
    SshKeyPair() = default;
    explicit SshKeyPair(ssh_key key); // takes ownership
    ssh_key key() const { return m_key.get(); }
    QString type() const; // "ssh-ed25519", "ssh-rsa", "ecdsa-sha2-nistp256", ...
    bool isValid() const { return m_key != nullptr; }

private:
    std::shared_ptr<ssh_key_struct> m_key;
};

class SshKeyResolver {
public:
    // Blank or absent key text gives an empty list. Reads files, so call it off the UI thread
    // (SshClient does). Fails with AppException:
    //   "File key tidak ditemukan: " + path
    //   "Gagal membaca atau menormalisasi key."
    //   "Passphrase salah atau key terenkripsi tapi passphrase kosong."
    //   "Format key tidak valid: " + the parser's text
    static QList<SshKeyPair> resolveForSsh(const std::optional<QString> &privateKey, const std::optional<QString> &passphrase);

    // Helpers, public for tests.
    static bool looksLikePath(const QString &text);
    static QString normalizeKeyText(const QString &text);
    static bool isEncryptedKey(const QString &keyText);
};
