// A pasted Postman collection read into a load tester app, over any bytes: the reader fails
// only with a message, the setter scanner takes any script, and an accepted collection exported
// and read again is read the same way once more (the export writes the normalised form), with
// every group that has steps kept.
#include "domain/services/load_tester/postman_import.h"
#include "domain/services/load_tester/scenario_export.h"
#include "fuzz_input.h"

namespace {
int stepCount(const loadtest::Project &app) {
    int n = 0;
    for (const auto &g : app.groups) n += int(g->steps.size());
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    for (const auto &call : loadtest::setterCalls(text)) {
        fuzz::require(!call.name.isEmpty() && !call.expression.contains(QLatin1Char(';')));
        (void)loadtest::extractionPath(call.expression);
    }
    (void)loadtest::_pmExtract(Json::array({Json{{"listen", "test"}, {"script", {{"exec", text.toStdString()}}}}}));

    loadtest::ProjectPtr first;
    try {
        first = loadtest::_parsePostman(text);
    } catch (const AppException &e) {
        fuzz::require(!e.message().isEmpty());
        return 0;
    }
    fuzz::require(!first->groups.isEmpty());
    try {
        const auto second = loadtest::_parsePostman(loadtest::_exportPostman(*first));
        const auto third = loadtest::_parsePostman(loadtest::_exportPostman(*second));
        fuzz::require(second->groups.size() == first->groups.size() && stepCount(*second) == stepCount(*first));
        fuzz::require(second->toJson() == third->toJson());
    } catch (const AppException &) {
        fuzz::require(false);
    }
    return 0;
}
