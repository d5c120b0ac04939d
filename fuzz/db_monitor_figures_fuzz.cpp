// The monitor's reading of server answers: each line is one answer row, cut at tabs into
// name, total_mb and rows_count (table sizes) or Variable_name and Value (status). The selector
// picks the family. Bars stay within 0..1, the variables view keeps at most 100 rows with the
// highlighted names first, and every figure gives a text.
#include "domain/services/db_monitor/monitor_figures.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const auto family = (selector & 1) ? MonitorSql::Family::postgreSql : MonitorSql::Family::mySql;
    const QStringList lines = fuzz::textOrUtf16Of(selector, data, size).split(QLatin1Char('\n'));
    Rows tables, status;
    for (const QString &line : lines) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        Row table{{"name", cells.value(0)}};
        if (cells.size() > 1) table.set(QStringLiteral("total_mb"), cells[1]);
        if (cells.size() > 2) table.set(QStringLiteral("rows_count"), cells[2]);
        tables.append(table);
        Row variable{{"Variable_name", cells.value(0)}};
        if (cells.size() > 1) variable.set(QStringLiteral("Value"), cells[1]);
        status.append(variable);
        (void)MonitorFigures::sizeTextBytes(line);
        (void)MonitorFigures::tableTarget(cells.value(0), QStringLiteral("db"), family);
    }
    for (int i = 0; i < tables.size(); ++i) {
        const double f = MonitorFigures::barFraction(tables, i, family);
        fuzz::require(f >= 0.0 && f <= 1.0);
        (void)MonitorFigures::tableSizeText(tables[i], family);
    }
    const auto rows = MonitorFigures::variableRows(MonitorFigures::statusEntries(status));
    fuzz::require(rows.size() <= 100);
    bool plain = false;
    for (const auto &row : rows) {
        fuzz::require(!row.name.isEmpty());
        fuzz::require(!(plain && row.highlighted));
        plain = plain || !row.highlighted;
    }
    for (auto f : MonitorSql::figures(family, lines.value(0)))
        fuzz::require(!MonitorFigures::figureValue(f, tables.mid(0, 1)).isEmpty());
    return 0;
}
