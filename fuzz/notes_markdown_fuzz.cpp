// A notes block's inline Markdown, as the editor styles it on every keystroke: pages arrive from
// backups and sync, so any text. The spans stay inside the text, in order and apart (no
// nesting), and every link's label is one of the link spans.
#include <algorithm>

#include "domain/services/notes/note_markdown.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOrUtf16Of(selector, data, size);
    QList<MarkdownLink> links;
    const QList<MarkdownSpan> spans = NoteMarkdown::spans(text, &links);
    int end = 0;
    for (const MarkdownSpan &s : spans) {
        fuzz::require(s.start >= end && s.length >= 0 && s.start + s.length <= text.size());
        end = s.start + s.length;
    }
    for (const MarkdownLink &l : links) {
        fuzz::require(std::any_of(spans.begin(), spans.end(), [&](const MarkdownSpan &s) {
            return s.kind == MarkdownSpan::Kind::link && s.start == l.start && s.start + s.length == l.end;
        }));
        fuzz::require(!l.url.isEmpty());
        (void)NoteMarkdown::withScheme(l.url);
    }
    return 0;
}
