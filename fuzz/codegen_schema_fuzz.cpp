// The bytes as schema rows (one a line; name, type, null flag, key, default and extra split
// by tabs; the first byte picks describe or information-schema names): every migration and
// code target is written from them. Each text ends with a line feed, and the Laravel
// migration's single-quoted strings stay closed whatever the names and defaults hold.
#include "domain/services/codegen/code_generators.h"
#include "domain/services/codegen/migration_generators.h"
#include "fuzz_input.h"

namespace {

// Outside a string every quote opens one; inside, a backslash escapes the next character.
bool singleQuotesClosed(const QString &text) {
    bool inside = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inside && c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'')) inside = !inside;
    }
    return !inside;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const bool describeNames = fuzz::takeSelector(data, size) & 1;
    const QString text = fuzz::textOf(data, size);
    const char *keys[2][6] = {{"column_name", "data_type", "is_nullable", "column_key", "column_default", "Extra"},
                              {"Field", "Type", "Null", "Key", "Default", "Extra"}};
    Rows rows;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        Row row;
        for (int i = 0; i < 6 && i < cells.size(); ++i) row.set(QString::fromLatin1(keys[describeNames][i]), cells[i]);
        rows.append(row);
    }
    const QString table = rows.isEmpty() ? QString() : rows.first().text(QString::fromLatin1(keys[describeNames][0]));
    for (const QString &f : MigrationGenerators::frameworks()) {
        const QString out = MigrationGenerators::buildMigrationCode(table, rows, f);
        fuzz::require(out.endsWith(QLatin1Char('\n')));
    }
    fuzz::require(singleQuotesClosed(MigrationGenerators::toLaravel(QStringLiteral("t"), rows)));
    const QList<Codegen::Col> cols = Codegen::columnsFromRows(rows);
    if (cols.isEmpty()) return 0;
    const Codegen::CodeGenerator g(table, cols, text.left(16));
    for (int i = 0; i < Codegen::targets().size(); ++i) {
        fuzz::require(g.generate(i).endsWith(QLatin1Char('\n')));
        (void)g.fileName(i);
    }
    return 0;
}
