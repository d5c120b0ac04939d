// The query editor's readers of the user's SQL text: the blanking of literals and comments, the
// read-only and danger tests, the production note and the {{name}} parameters. The blanked text
// keeps the length and every line feed of the input; without answers the text stays as it is,
// and answering every name never fails.
#include "domain/services/sql_editor/query_params.h"
#include "domain/services/sql_editor/sql_safety.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);

    const QString blanked = SqlSafety::stripSqlLiterals(text);
    fuzz::require(blanked.size() == text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        fuzz::require((text[i] == QLatin1Char('\n')) == (blanked[i] == QLatin1Char('\n')));

    (void)SqlSafety::isReadOnlyStatement(text);
    (void)SqlSafety::dangerReason(text);
    (void)SqlSafety::dangerNote(text);

    const QStringList names = QueryParams::extract(text);
    ParamAnswers answers;
    for (const QString &name : names) answers.insert(name, QStringLiteral("v"));
    fuzz::require(QueryParams::substitute(text, {}) == text);
    (void)QueryParams::substitute(text, answers);
    return 0;
}
