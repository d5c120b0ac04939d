#pragma once
// Turns the private key a user saved (pasted PEM/OpenSSH text or a path to a key file) and its
// optional passphrase into key pairs for public-key login.
#include <QFuture>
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

// One text field takes either the path of a key file or the key text itself; this is the one
// place that tells them apart, reads the file (again on every call: nothing is cached),
// tidies the text and parses it. Static operations without state.
class SshKeyResolver {
public:
    // Whether the text (trimmed) is taken as a file path: not when it contains "BEGIN"; yes
    // when it starts with "/" or "~" or ends with ".pem", ".ppk", "id_rsa", "id_ed25519" or
    // "id_ecdsa"; otherwise it is key text.
    static bool isFilePath(const QString &text);
    // A leading "~" replaced by the HOME variable (the empty text when unset); nothing else.
    static QString expandHome(const QString &path);

    // The key text: the trimmed pasted text, or the whole content of the file a path names.
    // None for a blank text, a missing file or a read error. Never fails.
    static QFuture<std::optional<QString>> resolve(const QString &text);
    // resolve, then normalizePem; none also for an empty result. Never fails.
    static QFuture<std::optional<QString>> resolveAndNormalize(const QString &text);
    // The same, synchronous (reads files: not on the UI thread).
    static std::optional<QString> resolveNow(const QString &text);
    static std::optional<QString> resolveAndNormalizeNow(const QString &text);

    // CR LF and CR become LF, trailing white space of each line goes, empty lines go, the
    // lines are joined with LF and one LF ends the text (a text of blank lines gives "\n").
    static QString normalizePem(const QString &text);

    // The key pairs of every key in the text (PEM or OpenSSH format) or in the file a path
    // names; blank or absent text gives an empty list. Synchronous, reads files: SshClient
    // calls it on its worker. Fails with AppException:
    //   "File key tidak ditemukan: " + the expanded path
    //   "Gagal membaca atau menormalisasi key."          (unreadable or empty file)
    //   "Passphrase salah atau key terenkripsi tapi passphrase kosong."
    //   "Format key tidak valid: " + the parser's text
    static QList<SshKeyPair> resolveForSsh(const std::optional<QString> &privateKey, const std::optional<QString> &passphrase);

    // The key pairs of pasted PEM or OpenSSH text taken as it is: no file is read and the text
    // is not tidied; an encrypted key opens only with a non-empty passphrase. Empty text gives an
    // empty list. Fails with AppException carrying the parser's own text (so a path fails).
    static QList<SshKeyPair> decodePemText(const QString &text, const QString &passphrase = {});

    // Whether key text is encrypted (PEM "ENCRYPTED" headers, an OpenSSH key with a cipher).
    static bool isEncryptedKey(const QString &keyText);
};
