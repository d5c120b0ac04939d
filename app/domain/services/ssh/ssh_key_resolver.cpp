#include "domain/services/ssh/ssh_key_resolver.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent>
#include <libssh/callbacks.h>
#include <openssl/err.h>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"

SshKeyPair::SshKeyPair(ssh_key key) : m_key(key, [](ssh_key k) { ssh_key_free(k); }) {}

QString SshKeyPair::type() const {
    if (!m_key) return {};
    const char *name = ssh_key_type_to_char(ssh_key_type(m_key.get()));
    return name ? QString::fromLatin1(name) : QString();
}

namespace {

// libssh reports why a key did not parse only through its log; the log state is per thread,
// so the text is caught for the one call without touching other sessions.
thread_local QStringList *t_captured = nullptr;

void captureLog(int, const char *function, const char *buffer, void *) {
    if (!t_captured || !buffer) return;
    QString line = QString::fromUtf8(buffer);
    const QString prefix = QString::fromUtf8(function ? function : "") + QStringLiteral(": ");
    if (function && line.startsWith(prefix)) line = line.mid(prefix.size());
    t_captured->append(line.trimmed());
}

// Without this callback OpenSSL asks for a missing passphrase on the terminal.
int refusePassphrasePrompt(const char *, char *, size_t, int, int, void *) { return -1; }

struct ParseOutcome {
    ssh_key key = nullptr;
    QString error;
};

ParseOutcome parseOne(const QByteArray &pem, const QByteArray &passphrase, bool withPassphrase) {
    QStringList captured;
    const ssh_logging_callback oldCb = ssh_get_log_callback();
    const int oldLevel = ssh_get_log_level();
    void *oldData = ssh_get_log_userdata();
    t_captured = &captured;
    ssh_set_log_callback(captureLog);
    ssh_set_log_level(SSH_LOG_WARN);

    // libssh words a parse failure with the oldest OpenSSL error of this thread; a stale one
    // from an earlier failure would give the wrong reason.
    ERR_clear_error();
    ParseOutcome out;
    const int rc = ssh_pki_import_privkey_base64(pem.constData(), withPassphrase ? passphrase.constData() : nullptr,
                                                 refusePassphrasePrompt, nullptr, &out.key);

    ssh_set_log_level(oldLevel);
    ssh_set_log_callback(oldCb);
    ssh_set_log_userdata(oldData);
    t_captured = nullptr;
    ERR_clear_error();

    if (rc != SSH_OK || !out.key) {
        if (out.key) ssh_key_free(out.key);
        out.key = nullptr;
        out.error = captured.isEmpty() ? tr_("sshmsg_key_unreadable") : captured.join(QStringLiteral("; "));
    }
    return out;
}

// The PEM blocks of a text that may hold several keys; the whole text when it has none.
QStringList pemBlocks(const QString &normalized) {
    static const QRegularExpression block(QStringLiteral("-----BEGIN [^\\n]*-----\\n.*?-----END [^\\n]*-----\\n?"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QStringList blocks;
    for (auto it = block.globalMatch(normalized); it.hasNext();) {
        QString b = it.next().captured(0);
        if (!b.endsWith('\n')) b += '\n';
        blocks << b;
    }
    if (blocks.isEmpty()) blocks << normalized;
    return blocks;
}

// Normalising drops empty lines, but an encrypted PEM key needs the one that ends its
// headers ("Proc-Type: ...", "DEK-Info: ..."); without it the parser cannot read the key.
QString withPemHeaderBreak(const QString &block) {
    QStringList lines = block.split('\n');
    qsizetype lastHeader = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("-----"))) break;
        static const QRegularExpression header(QStringLiteral("^[A-Za-z][A-Za-z0-9-]*: "));
        if (header.match(lines[i]).hasMatch())
            lastHeader = i;
        else
            break;
    }
    if (lastHeader < 0) return block;
    lines.insert(lastHeader + 1, QString());
    return lines.join('\n');
}

} // namespace

bool SshKeyResolver::isFilePath(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    if (t.contains(QLatin1String("BEGIN"))) return false;
    if (t.startsWith('/') || t.startsWith('~')) return true;
    for (const char *suffix : {".pem", ".ppk", "id_rsa", "id_ed25519", "id_ecdsa"})
        if (t.endsWith(QLatin1String(suffix))) return true;
    return false;
}

QString SshKeyResolver::expandHome(const QString &path) {
    if (!path.startsWith('~')) return path;
    return QString::fromLocal8Bit(qgetenv("HOME")) + path.mid(1);
}

std::optional<QString> SshKeyResolver::resolveNow(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (!isFilePath(t)) return t;
    QFile f(expandHome(t));
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return QString::fromUtf8(bytes);
}

std::optional<QString> SshKeyResolver::resolveAndNormalizeNow(const QString &text) {
    const auto resolved = resolveNow(text);
    if (!resolved || resolved->isEmpty()) return std::nullopt;
    return normalizePem(*resolved);
}

QFuture<std::optional<QString>> SshKeyResolver::resolve(const QString &text) {
    return QtConcurrent::run([text] { return resolveNow(text); });
}

QFuture<std::optional<QString>> SshKeyResolver::resolveAndNormalize(const QString &text) {
    return QtConcurrent::run([text] { return resolveAndNormalizeNow(text); });
}

QString SshKeyResolver::normalizePem(const QString &text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace('\r', '\n');
    QStringList kept;
    for (const QString &line : t.split('\n')) {
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace()) --end;
        if (end > 0) kept << line.left(end);
    }
    return kept.join('\n') + '\n';
}

bool SshKeyResolver::isEncryptedKey(const QString &keyText) {
    if (keyText.contains(QLatin1String("Proc-Type: 4,ENCRYPTED")) ||
        keyText.contains(QLatin1String("BEGIN ENCRYPTED PRIVATE KEY")))
        return true;
    // OpenSSH format: "openssh-key-v1\0", then the cipher name as a length-prefixed string.
    static const QRegularExpression openssh(
        QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\\n(.*?)-----END OPENSSH PRIVATE KEY-----"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = openssh.match(normalizePem(keyText));
    if (!m.hasMatch()) return false;
    const QByteArray blob = QByteArray::fromBase64(m.captured(1).remove('\n').toLatin1());
    static const QByteArray magic("openssh-key-v1\0", 15);
    if (!blob.startsWith(magic) || blob.size() < magic.size() + 4) return false;
    const auto *p = reinterpret_cast<const unsigned char *>(blob.constData() + magic.size());
    const quint32 len = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    if (blob.size() < magic.size() + 4 + qsizetype(len)) return false;
    return blob.mid(magic.size() + 4, len) != "none";
}

QList<SshKeyPair> SshKeyResolver::resolveForSsh(const std::optional<QString> &privateKey,
                                                const std::optional<QString> &passphrase) {
    const QString raw = privateKey.value_or(QString());
    if (raw.trimmed().isEmpty()) return {};
    if (isFilePath(raw)) {
        const QString path = expandHome(raw.trimmed());
        if (!QFileInfo(path).isFile()) throw AppException(QStringLiteral("File key tidak ditemukan: ") + path);
    }
    const std::optional<QString> keyText = resolveAndNormalizeNow(raw);
    if (!keyText) throw AppException(QStringLiteral("Gagal membaca atau menormalisasi key."));
    const QString &normalized = *keyText;

    const QString pass = passphrase.value_or(QString());
    const QByteArray passBytes = pass.toUtf8();
    QList<SshKeyPair> pairs;
    for (const QString &block : pemBlocks(normalized)) {
        const ParseOutcome parsed = parseOne(withPemHeaderBreak(block).toUtf8(), passBytes, !pass.isEmpty());
        if (parsed.key) {
            pairs << SshKeyPair(parsed.key);
            continue;
        }
        static const QRegularExpression passphraseWords(QStringLiteral("decrypt|passphrase|bad password"),
                                                        QRegularExpression::CaseInsensitiveOption);
        if (passphraseWords.match(parsed.error).hasMatch() || isEncryptedKey(block))
            throw AppException(QStringLiteral("Passphrase salah atau key terenkripsi tapi passphrase kosong."));
        throw AppException(QStringLiteral("Format key tidak valid: ") + parsed.error);
    }
    return pairs;
}

QList<SshKeyPair> SshKeyResolver::decodePemText(const QString &text, const QString &passphrase) {
    if (text.isEmpty()) return {};
    QList<SshKeyPair> pairs;
    for (const QString &block : pemBlocks(text)) {
        const ParseOutcome parsed = parseOne(block.toUtf8(), passphrase.toUtf8(), !passphrase.isEmpty());
        if (!parsed.key) throw AppException(parsed.error);
        pairs << SshKeyPair(parsed.key);
    }
    return pairs;
}
