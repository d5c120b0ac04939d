// Replies of an SFTP server: the framer cuts the stream at the selector's chunk size, every
// packet is read as a reply; damaged bytes may only end in SftpProtocolError.
#include <cstdlib>

#include "core/utils/utf8.h"
#include "domain/services/ssh/sftp_packet.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const size_t chunk = size_t(fuzz::takeSelector(data, size) % 64) + 1;
    // Any bytes, as a server's name, come back unchanged from the text that keeps them.
    const QByteArray asName = fuzz::bytesOf(data, size);
    if (utf8::bytesOfName(utf8::nameOfBytes(asName)) != asName) std::abort();
    SftpPacketFramer framer;
    try {
        for (size_t at = 0; at < size; at += chunk) {
            framer.append(reinterpret_cast<const char *>(data + at), qsizetype(std::min(chunk, size - at)));
            while (auto body = framer.next()) {
                try {
                    const SftpReply r = Sftp::parseReply(*body);
                    for (const SftpEntry &e : r.entries) {
                        (void)e.isDirectory();
                        (void)e.shownName();
                    }
                } catch (const SftpProtocolError &) {}
                try {
                    QList<QByteArray> extensions;
                    (void)Sftp::parseVersion(*body, &extensions);
                } catch (const SftpProtocolError &) {}
            }
        }
    } catch (const SftpProtocolError &) {
        // A length the framer refuses ends the stream.
    }
    return 0;
}
