// The query editor's typing help over the user's SQL text: the coloured runs equal those of
// the token pattern run through QRegularExpression and stay inside the text, in order, apart;
// the completion rules at every caret never fail and keep their limits, and applying a
// suggestion leaves the text after the caret as it was.
#include "domain/services/sql_editor/sql_assist.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOf(data, size);

    const QList<SqlAssist::Span> spans = SqlAssist::spans(text);
    fuzz::require(spans == SqlAssist::spansByRegularExpression(text));
    int end = 0;
    for (const SqlAssist::Span &s : spans) {
        fuzz::require(s.start >= end && s.length > 0 && s.start + s.length <= text.size());
        end = s.start + s.length;
    }

    const QStringList tables = {QStringLiteral("orders"), QStringLiteral("customers")};
    const QHash<QString, QStringList> columns = {{QStringLiteral("orders"), {QStringLiteral("id"), QStringLiteral("custid")}}};
    const int caret = text.isEmpty() ? 0 : int(selector % (text.size() + 1));
    const auto s = SqlAssist::suggest(text, caret, tables, columns);
    fuzz::require(s.items.size() <= 12);
    if (const auto e = SqlAssist::applySuggestion(text, caret, QStringLiteral("orders")))
        fuzz::require(e->text.endsWith(text.mid(caret)) && e->caret <= e->text.size());
    const auto snippet = SqlAssist::insertSnippet(text, caret, QStringLiteral("SELECT 1"));
    fuzz::require(snippet.text.size() >= text.size());
    return 0;
}
