// Any fetched HTML text as the message view reads it (the first byte picks UTF-8 or UTF-16):
// the conversion ends in linear time, and what it gives holds no run of three newlines and no
// blank at either end.
#include "domain/services/mail/mail_html_text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString html = fuzz::textOrUtf16Of(selector, data, size);
    const QString text = MailText::_htmlToText(html);
    fuzz::require(!text.contains(QLatin1String("\n\n\n")));
    fuzz::require(text == text.trimmed());
    // Converting is idempotent on text that has no markup or entity left.
    if (!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('&'))) fuzz::require(MailText::_htmlToText(text) == text);
    return 0;
}
