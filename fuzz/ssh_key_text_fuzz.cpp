// Pasted private-key text: the resolver tidies it, splits it into PEM blocks and parses each.
// Any text ends in key pairs or in one of the resolver's four messages; tidying twice changes
// nothing. Texts that would be read as a file path are only tidied, never opened. The SFTP
// browser's decoder takes the same tidied text as it is: key pairs or its parser's text.
#include "domain/services/ssh/ssh_key_resolver.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOf(data, size);
    const QString tidy = SshKeyResolver::normalizePem(text);
    fuzz::require(tidy.endsWith('\n') && SshKeyResolver::normalizePem(tidy) == tidy);
    (void)SshKeyResolver::isEncryptedKey(text);
    try {
        for (const SshKeyPair &pair : SshKeyResolver::decodePemText(tidy)) fuzz::require(pair.isValid());
    } catch (const AppException &e) {
        fuzz::require(!e.message().isEmpty());
    }
    if (SshKeyResolver::isFilePath(text)) return 0;
    const std::optional<QString> passphrase = (selector & 1) ? std::optional<QString>(QStringLiteral("fuzz-pass")) : std::nullopt;
    try {
        for (const SshKeyPair &pair : SshKeyResolver::resolveForSsh(text, passphrase)) fuzz::require(pair.isValid());
    } catch (const AppException &e) {
        const QString &m = e.message();
        fuzz::require(m.startsWith(QStringLiteral("Format key tidak valid: ")) ||
                      m == QStringLiteral("Passphrase salah atau key terenkripsi tapi passphrase kosong.") ||
                      m == QStringLiteral("Gagal membaca atau menormalisasi key."));
    }
    return 0;
}
