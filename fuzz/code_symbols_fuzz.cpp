// The symbol extractor over any source text of every family, and the hover helpers over any
// text and offset. Every symbol's name passes the name test, stands at its line and column, and
// the lines come in order; nothing hangs on long lines, stray surrogates or NUL characters. The
// selector picks the file's extension and whether the bytes are read as UTF-8 or raw UTF-16.
#include "domain/services/code_editor/code_symbol_extractor.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const char *const extensions[] = {".php", ".dart", ".ts", ".py", ".go", ".rb", ".rs", ".java", ".kt",
                                             ".cs",  ".c",    ".sql", ".txt", ".pyi", ".swift", ".vue"};
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString path = QStringLiteral("src/file") + QString::fromLatin1(extensions[selector % std::size(extensions)]);
    const QString text = fuzz::textOrUtf16Of(selector, data, size);

    const QStringList lines = text.split(QLatin1Char('\n'));
    int previous = 0;
    for (const CodeSymbol &s : code_symbols::extractSymbols(path, text)) {
        fuzz::require(code_symbols::isSymbolCandidate(s.name));
        fuzz::require(s.line > previous && s.line <= lines.size());
        previous = s.line;
        fuzz::require(lines[s.line - 1].mid(s.column, s.name.size()) == s.name);
        fuzz::require(s.path == path);
        fuzz::require(!s.container || s.kind == CodeSymbolKind::method);
    }

    // The hover helpers take any offset, inside the text or not.
    for (int offset : {-1, 0, int(text.size() / 2), int(text.size()), int(text.size()) + 1}) {
        (void)code_symbols::insideStringOrComment(text, offset);
        if (const auto receiver = code_symbols::receiverBefore(text, offset)) fuzz::require(!receiver->isEmpty());
    }
    return 0;
}
