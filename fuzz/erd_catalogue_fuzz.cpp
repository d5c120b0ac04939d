// The bytes as catalogue answers a session hands the ERD viewer: each line "table<TAB>column<TAB>
// type<TAB>key<TAB>ref_table<TAB>ref_column". They become schema rows and foreign-key rows;
// the model must place, mark and draw them without reading past a list, keep shortened types
// within 22 characters (enum forms aside), and name export files that stay in their folder.
#include "fuzz_input.h"
#include "presentation/screens/erd_viewer/erd_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOrUtf16Of(selector, data, size);
    QList<_ErdTable> tables;
    QList<_ErdRelation> relations;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines.mid(0, 200)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        const auto at = [&](int i) { return i < f.size() ? f[i] : QString(); };
        const Rows schema{Row{{"Field", at(1)}, {"Type", at(2)}, {"Key", at(3)}}};
        const Rows keys{Row{{"column_name", at(1)}, {"ref_table", at(4)}, {"ref_column", at(5)}}};
        _ErdTable table{at(0), erd::columnsFromSchema(schema), {}};
        const auto found = erd::relationsFromForeignKeys(table.name, keys, (selector & 1) != 0);
        for (const auto &r : found) fuzz::require(!r.toTable.isEmpty() && r.fromTable == table.name);
        erd::markForeignKeys(table, found);
        relations += found;
        tables.append(table);

        const QString shown = erd::_truncateType(at(2));
        if (!at(2).toLower().startsWith(QLatin1String("enum"))) fuzz::require(shown.size() <= 22);
        const QString name = erd::exportName(line);
        fuzz::require(name != QLatin1String(".") && name != QLatin1String(".."));
        fuzz::require(!name.contains(QLatin1Char('/')));
        (void)erd::accentHue(line);
    }
    tables = erd::placeOnGrid(tables);
    const QSizeF canvas = erd::canvasSize(tables);
    fuzz::require(canvas.width() >= 1200 && canvas.height() >= 800);
    for (const auto &r : relations) (void)erd::relationCurve(tables, r);
    return 0;
}
