// First chunks of tunnelled connections: any bytes a visitor or a local service sends first.
// Each reader gets a buffer of exactly the bytes it may read, so a read past them is caught.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "domain/services/tunnels/tunnel_first_chunk.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace tunnel_chunks;
    const size_t requestSize = std::min<size_t>(size, kRequestBytes);
    std::unique_ptr<char[]> request(new char[requestSize ? requestSize : 1]);
    if (requestSize) std::memcpy(request.get(), data, requestSize);
    if (const auto entry = _parseRequest(request.get(), qsizetype(requestSize))) {
        if (entry->status != 0 || entry->requestBytes != 0 || entry->durationUs) std::abort();
        if (entry->method.size() + entry->path.size() > qsizetype(requestSize)) std::abort();
    }
    const size_t statusSize = std::min<size_t>(size, kStatusBytes);
    std::unique_ptr<char[]> status(new char[statusSize ? statusSize : 1]);
    if (statusSize) std::memcpy(status.get(), data, statusSize);
    (void)_parseStatus(status.get(), qsizetype(statusSize));
    return 0;
}
