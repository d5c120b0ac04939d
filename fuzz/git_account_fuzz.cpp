// A stored git hosting account: GitAccount::fromJson, and the record it writes back must read again.
#include "domain/models/git_account.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return fuzz::recordReadsBack<GitAccount>(data, size); }
