// The trusted host key file: KnownHostsStore reads it on every call; a damaged file must read
// as no keys, never as a crash.
#include "domain/services/ssh/known_hosts_store.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const KnownHostsStore store(fuzz::writeScratch("known_hosts.json", fuzz::bytesOf(data, size)));
    for (const KnownHostEntry &e : store.entries()) {
        (void)store.check(e.host, e.port, e.keyType, e.fingerprint);
        (void)KnownHostsStore::hostLabel(e.host, e.port);
    }
    (void)store.lookup(QStringLiteral("example.com"), 22);
    return 0;
}
