// A stored chat session (an element of "ai_chat_sessions_v2" or of a chat export):
// AiChatSession::fromJson, and the session it writes back must read again.
#include "domain/models/ai_message.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::recordReadsBack<AiChatSession>(data, size);
}
