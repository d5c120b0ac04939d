// The stored "sql_notebooks_v1" text through the notebook's reading table: a text it accepts,
// written and read again, gives the same notebooks in the same order.
#include "domain/models/sql_notebook.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A still clock: ids and stamps the reader makes for absent keys repeat across reads.
    static const bool still = [] {
        notebook_clock::set([] { return qint64(1700000000000000); });
        return true;
    }();
    (void)still;
    const std::optional<QList<SqlNotebook>> read = SqlNotebook::readList(fuzz::textOf(data, size));
    if (!read) return 0;
    const std::optional<QList<SqlNotebook>> again = SqlNotebook::readList(SqlNotebook::writeList(*read));
    fuzz::require(again && again->size() == read->size());
    for (qsizetype i = 0; i < read->size(); ++i) fuzz::require((*again)[i].sameStored((*read)[i]));
    return 0;
}
