#pragma once
// The text of the powermetrics sampler (and of its Linux stand-in, wrenfold-powermetrics):
// the stream is cut into samples at "*** Sampled system activity", and each sample is read by
// the SMC sampler's parser (Intel Macs) or by the power and thermal samplers' parser (Apple
// silicon). Pure functions, so they are tested and fuzzed on texts without a process.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <optional>

#include "services/system/system_records.h"

struct PowermetricsSample {
    // Die temperatures in degrees Celsius (both absent on Apple silicon).
    struct TemperatureReading {
        std::optional<double> cpuDie;
        std::optional<double> gpuDie;
    };
    TemperatureReading temperatures;
    QList<FanInfo> fans; // empty on Apple silicon
    std::optional<double> cpuPowerMw, gpuPowerMw, combinedPowerMw;
    std::optional<QString> pressureLevel; // the word as printed
    // Cluster name ("P", "E" with an optional number) to MHz, in order of first appearance.
    QList<QPair<QString, int>> clusterFrequencies;
};

namespace PowermetricsText {

inline constexpr char kMarker[] = "*** Sampled system activity";

std::optional<PowermetricsSample> parseIntelSample(const QString &text);
std::optional<PowermetricsSample> parseAppleSiliconSample(const QString &text);

// The output not yet cut into samples. The buffer never holds more than the sample being
// written plus the newest piece: once a marker closes a sample it is cut back to the marker
// and the part after it.
class SampleCutter {
public:
    // Appends a piece of output (bytes decoded as UTF-8 across pieces) and returns the
    // complete samples it closed, in order; the text before the first marker is dropped.
    QStringList feed(const QByteArray &piece);
    QStringList feedText(const QString &piece);
    const QString &buffer() const { return m_buffer; }

private:
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_buffer;
};

} // namespace PowermetricsText
