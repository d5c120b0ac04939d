// The messenger hub's reading of a page's posted text: the value lookup over any text and key,
// and the notification it becomes. A found value lies inside the text and never ends in an
// unpaired backslash; the shown title and body are never empty.
#include "domain/services/messenger_hub/web_notification.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOrUtf16Of(selector, data, size);
    // The first line, when there is one, is a key of the fuzzer's own.
    const qsizetype cut = text.indexOf(u'\n');
    const QString key = (selector & 2) && cut >= 0 ? text.left(cut) : QStringLiteral("title");
    if (const auto value = WebNotification::jsonGet(text, key)) {
        fuzz::require(text.contains(*value));
        fuzz::require(!value->contains(u'"') || value->contains(u'\\'));
        qsizetype trailing = 0;
        for (qsizetype i = value->size() - 1; i >= 0 && value->at(i) == u'\\'; --i) ++trailing;
        fuzz::require(trailing % 2 == 0);
    }
    const WebNotification::Shown shown = WebNotification::read(text, QStringLiteral("Telegram"), QStringLiteral("✈️"), QStringLiteral("new message"));
    fuzz::require(shown.title.startsWith(QStringLiteral("✈️ ")));
    fuzz::require(!shown.body.isEmpty());
    const QString escaped = WebNotification::escapeMarkup(shown.body);
    fuzz::require(!escaped.contains(u'<') && !escaped.contains(u'>'));
    return 0;
}
