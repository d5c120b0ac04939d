// The scheduler's stored job list or run log (the first byte picks: even the jobs, odd the
// runs), read as loading reads it. An accepted list must write and read again to equal
// records; a refused one leaves the stored text as it was and keeps only its leading records,
// which must themselves read back equal.
#include "domain/services/task_scheduler/scheduled_job.h"
#include "fuzz_input.h"

namespace {

template <typename Record, typename Decode, typename Encode>
void scheduledListReadsBack(const QString &text, Decode decode, Encode encode) {
    const QString stored = text;
    QList<Record> records;
    try {
        decode(text, records);
    } catch (const std::exception &) {
        fuzz::require(text == stored);
    }
    QList<Record> again;
    try {
        decode(encode(records), again);
    } catch (const std::exception &) {
        fuzz::require(false);
    }
    fuzz::require(again == records);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOf(data, size);
    if (selector & 1)
        scheduledListReadsBack<TaskRun>(text, scheduled_records::decodeRunsInto, scheduled_records::encodeRuns);
    else
        scheduledListReadsBack<ScheduledJob>(text, scheduled_records::decodeJobsInto, scheduled_records::encodeJobs);
    return 0;
}
