// A completed pomodoro period of "pomodoro_history": PomodoroSession::fromJson, and the record
// it writes back must read again.
#include "domain/models/pomodoro_session.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::recordReadsBack<PomodoroSession>(data, size);
}
