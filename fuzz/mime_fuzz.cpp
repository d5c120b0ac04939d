// Any bytes as a fetched message: reading it into text parts, names and encoded words never
// crashes nor leaks.
#include <cstdlib>

#include "fuzz_input.h"
#include "gmime_mail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const MailContent c = GMimeMail::read(bytes);
    // Every part read gives its name and type as text, whatever the input.
    qsizetype total = c.plainText.size() + c.htmlText.size();
    for (const MailAttachmentInfo &a : c.attachments) total += a.fileName.size() + a.contentType.size();
    if (total < 0) std::abort();
    // Header text ends at the first NUL, as GMime reads a C string.
    (void)GMimeMail::decodeHeader(bytes.left(4096).replace('\0', ' '));
    return 0;
}
