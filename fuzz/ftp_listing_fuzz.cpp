// Answers of an FTP server to LIST: any bytes may only give entries with a name, never a crash.
#include <QTimeZone>
#include <cstdlib>

#include "domain/services/sftp/ftp_listing.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    for (const FtpListEntry &e : FtpListing::parse(text, now))
        if (e.name.isEmpty()) std::abort();
    return 0;
}
