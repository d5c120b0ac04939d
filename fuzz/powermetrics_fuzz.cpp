// The powermetrics output stream as the system monitor reads it: the bytes after a selector
// are the output, cut into pieces where the input says (each 0xFF byte ends a piece), fed
// through the sample cutting and both sample parsers. The cutting's bound must hold: the
// buffer never holds more than the sample being written plus the newest piece.
#include "fuzz_input.h"
#include "services/system/powermetrics_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    PowermetricsText::SampleCutter cutter;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const qsizetype markerSize = qsizetype(sizeof PowermetricsText::kMarker - 1);
    for (const QByteArray &piece : bytes.split('\xff')) {
        const qsizetype before = cutter.buffer().size();
        const QStringList samples = cutter.feed(piece);
        // A piece decodes to at most one UTF-16 unit per byte, plus a character held back from
        // the previous piece.
        const qsizetype newest = piece.size() + 4;
        if (samples.isEmpty())
            fuzz::require(cutter.buffer().size() <= before + newest);
        else
            fuzz::require(cutter.buffer().size() <= markerSize + newest);
        for (const QString &sample : samples) {
            if (const auto s = PowermetricsText::parseIntelSample(sample)) {
                for (const FanInfo &f : s->fans) fuzz::require(f.name.startsWith(QLatin1String("Fan ")));
                fuzz::require(!s->cpuPowerMw && s->clusterFrequencies.isEmpty());
            }
            if (const auto s = PowermetricsText::parseAppleSiliconSample(sample)) {
                fuzz::require(s->fans.isEmpty() && !s->temperatures.cpuDie);
                for (qsizetype i = 0; i < s->clusterFrequencies.size(); ++i)
                    for (qsizetype j = i + 1; j < s->clusterFrequencies.size(); ++j)
                        fuzz::require(s->clusterFrequencies[i].first != s->clusterFrequencies[j].first);
            }
        }
    }
    return 0;
}
