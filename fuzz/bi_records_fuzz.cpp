// A stored BI list (the first byte picks: even the worksheets, odd the dashboards) read as the
// stores read it; a list that reads must write and read again to the same records. The same
// bytes as a result cell go through the chart's cell number, which must stay finite, and the
// aggregator's wider number rule.
#include <cmath>

#include "domain/models/dbi_dashboard.h"
#include "domain/models/dbi_models.h"
#include "fuzz_input.h"

namespace {

template <typename Record> void listReadsBack(const QString &text) {
    const auto doc = json::parse(text);
    if (!doc || !doc->is_array()) return;
    QList<Record> records;
    try {
        for (const auto &e : *doc) records << Record::fromJson(e);
    } catch (const AppException &) {
        return; // the whole list reads as empty
    }
    Json written = Json::array();
    try {
        for (const auto &r : records) written.push_back(r.toJson());
    } catch (const AppException &) {
        return; // a bound without a JSON form: the write is refused
    }
    const auto again = json::parse(json::dump(written));
    fuzz::require(again && again->is_array() && again->size() == size_t(records.size()));
    try {
        for (qsizetype i = 0; i < records.size(); ++i) fuzz::require(Record::fromJson((*again)[size_t(i)]) == records[i]);
    } catch (const AppException &) {
        fuzz::require(false);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOf(data, size);
    if (selector & 1)
        listReadsBack<DbiDashboard>(text);
    else
        listReadsBack<DbiWorksheet>(text);

    if (const auto n = dbiCellNumber(text)) fuzz::require(std::isfinite(*n));
    (void)DbiInMemoryAggregator::_asNum(Json(text.toStdString()));
    return 0;
}
