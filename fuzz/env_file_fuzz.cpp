// An existing ".env" file of a project, rewritten with one key set; the key's line must then
// be in the result.
#include "domain/services/db/env_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString content = fuzz::textOf(data, size);
    const QString out = envFileWithKey(content, QStringLiteral("DB_HOST"), QStringLiteral("a \"b\"\n#c"));
    fuzz::require(out.contains(QLatin1String("DB_HOST=")));
    (void)envFileWithKey(out, QStringLiteral("DB_HOST"), QStringLiteral("127.0.0.1"));
    return 0;
}
