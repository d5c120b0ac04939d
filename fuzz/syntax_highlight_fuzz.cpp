// The highlighter over any text in any language: the node tree covers the text exactly, the
// line-by-line tokeniser carried from line to line gives the same runs, and nothing hangs on
// unterminated regions, stray surrogates or NUL characters. The selector picks the language
// and whether the bytes are read as UTF-8 or as raw UTF-16 (which may hold lone surrogates).
#include "core/utils/syntax_highlighter.h"
#include "fuzz_input.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const QStringList ids = syntax::languageIds() << QStringLiteral("plaintext") << QStringLiteral("no-such-language");
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString id = ids[qsizetype(selector % ids.size())];
    QString text;
    if (selector & 0x80) {
        text.resize(qsizetype(size / 2));
        memcpy(text.data(), data, size / 2 * 2);
    } else {
        text = fuzz::textOf(data, size);
    }

    const auto nodes = syntax::parse(text, id);
    if (!nodes) return 0; // nesting past the limit: shown uncoloured
    fuzz::require(syntax::textOf(*nodes) == text);

    // Line by line, as the editor colours blocks, the runs cover each line in order.
    const syntax::Language &lang = *syntax::language(id);
    syntax::ScopeTable scopes;
    syntax::LineState state;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        std::vector<syntax::Token> runs;
        syntax::tokenizeLine(lang, line, state, scopes, runs);
        int at = 0;
        for (const syntax::Token &t : runs) {
            fuzz::require(t.start == at && t.length > 0);
            at += t.length;
        }
        fuzz::require(at == line.size());
    }
    return 0;
}
