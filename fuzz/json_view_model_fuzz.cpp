// An HTTP response body in the JSON viewer: decoding, the rows, a search and the pretty
// text's colouring never fail, and every row's path leads back to its own value.
#include <QStringList>

#include "fuzz_input.h"
#include "presentation/widgets/json_viewer/json_view_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t queryLength = fuzz::takeSelector(data, size) % 8;
    const QString text = fuzz::textOf(data, size);
    jsonview::JsonViewModel model;
    model.setBody(text);
    model.runSearch(text.left(queryLength));
    const auto rows = model.buildRows();
    for (const auto &row : rows) {
        if (!row.isClosing()) fuzz::require(model.valueAt(row.path) == row.node);
        (void)jsonview::JsonViewModel::rowSpans(row, model.query());
    }
    if (!rows.isEmpty()) (void)model.copyValueText(rows.last().path);
    for (const QString &line : model.prettyText().split(QLatin1Char('\n'))) {
        for (const auto &t : jsonview::JsonViewModel::colorize(line))
            fuzz::require(t.start >= 0 && t.length > 0 && t.start + t.length <= line.size());
    }
    return 0;
}
