// The log viewer's chunk reader over any bytes: one stream gives the same lines and pending text
// whatever the split, the buffer never holds more than its cap, and no kept line is blank. The
// selector picks the chunk size and whether the chunks alternate between stdout and stderr.
#include "domain/services/log_viewer/log_stream.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const qsizetype step = (selector & 0x1F) + 1;
    const bool interleave = selector & 0x80;

    LogStreamBuffer whole;
    whole.onData(bytes, false);

    LogStreamBuffer split;
    bool err = false;
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        split.onData(bytes.mid(at, step), interleave && err);
        err = !err;
    }
    fuzz::require(split.lines().size() <= LogStream::kMaxLines);
    for (const _LogLine &line : split.lines()) fuzz::require(!line.text.trimmed().isEmpty() && !line.text.contains(u'\n'));
    if (!interleave) {
        fuzz::require(whole.lines() == split.lines());
        fuzz::require(whole.pending() == split.pending());
    }
    (void)LogStream::aiContext(split.lines());
    (void)LogStream::filtered(split.lines(), QString::fromUtf8(bytes.left(4)));
    return 0;
}
