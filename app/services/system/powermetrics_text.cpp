#include "services/system/powermetrics_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>

namespace PowermetricsText {

namespace {

// A group of digits and points; two points or a lone point is no number.
std::optional<double> real(const QString &digits) {
    if (digits.count(QLatin1Char('.')) > 1 || digits == QLatin1String(".")) return std::nullopt;
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<double> firstReal(const QRegularExpression &re, const QString &text) {
    const auto m = re.match(text);
    return m.hasMatch() ? real(m.captured(1)) : std::nullopt;
}

} // namespace

std::optional<PowermetricsSample> parseIntelSample(const QString &text) {
    static const QRegularExpression cpuRe(QStringLiteral("CPU die temperature:\\s*([\\d.]+)\\s*C"));
    static const QRegularExpression gpuRe(QStringLiteral("GPU die temperature:\\s*([\\d.]+)\\s*C"));
    static const QRegularExpression otherRe(QStringLiteral("([A-Za-z][\\w\\s]+?)\\s+temperature:\\s*([\\d.]+)\\s*C"));
    static const QRegularExpression fanRe(QStringLiteral("Fan\\s*(\\d+)?\\s*speed:\\s*([\\d.]+)\\s*RPM"),
                                          QRegularExpression::CaseInsensitiveOption);
    PowermetricsSample s;
    s.temperatures.cpuDie = firstReal(cpuRe, text);
    s.temperatures.gpuDie = firstReal(gpuRe, text);
    int others = 0;
    for (auto it = otherRe.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(1).trimmed();
        if (name != QLatin1String("CPU die") && name != QLatin1String("GPU die") && real(m.captured(2))) ++others;
    }
    for (auto it = fanRe.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const int c = int(s.fans.size());
        FanInfo f;
        bool ok = false;
        const int number = m.captured(1).toInt(&ok);
        f.index = m.hasCaptured(1) && ok ? number : c;
        f.name = QStringLiteral("Fan %1").arg(c + 1);
        const std::optional<double> rpm = real(m.captured(2));
        // The fraction is cut off; a speed past the integer range is held at its end.
        f.currentRpm = rpm ? int(std::clamp(*rpm, double(INT_MIN), double(INT_MAX))) : 0;
        s.fans << f;
    }
    if (!s.temperatures.cpuDie && !s.temperatures.gpuDie && s.fans.isEmpty() && others == 0) return std::nullopt;
    return s;
}

std::optional<PowermetricsSample> parseAppleSiliconSample(const QString &text) {
    static const QRegularExpression cpuRe(QStringLiteral("CPU Power:\\s*([\\d.]+)\\s*mW"));
    static const QRegularExpression gpuRe(QStringLiteral("GPU Power:\\s*([\\d.]+)\\s*mW"));
    static const QRegularExpression combinedRe(QStringLiteral("Combined Power[^:]*:\\s*([\\d.]+)\\s*mW"));
    static const QRegularExpression levelRe(QStringLiteral("Current pressure level:\\s*(\\w+)"));
    static const QRegularExpression clusterRe(QStringLiteral("([PE]\\d*)-Cluster HW active frequency:\\s*(\\d+)\\s*MHz"));
    PowermetricsSample s;
    s.cpuPowerMw = firstReal(cpuRe, text);
    s.gpuPowerMw = firstReal(gpuRe, text);
    s.combinedPowerMw = firstReal(combinedRe, text);
    if (const auto m = levelRe.match(text); m.hasMatch()) s.pressureLevel = m.captured(1);
    for (auto it = clusterRe.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        bool ok = false;
        const int mhz = m.captured(2).toInt(&ok);
        if (!ok) continue;
        const QString key = m.captured(1);
        auto seen = std::find_if(s.clusterFrequencies.begin(), s.clusterFrequencies.end(),
                                 [&](const QPair<QString, int> &p) { return p.first == key; });
        if (seen != s.clusterFrequencies.end())
            seen->second = mhz;
        else
            s.clusterFrequencies.append({key, mhz});
    }
    if (!s.cpuPowerMw && !s.gpuPowerMw && !s.pressureLevel && s.clusterFrequencies.isEmpty()) return std::nullopt;
    return s;
}

QStringList SampleCutter::feed(const QByteArray &piece) { return feedText(m_decoder.decode(piece)); }

QStringList SampleCutter::feedText(const QString &piece) {
    m_buffer += piece;
    const QString marker = QString::fromLatin1(kMarker);
    QStringList parts = m_buffer.split(marker);
    if (parts.size() < 2) return {};
    m_buffer = marker + parts.last();
    parts.removeFirst();
    parts.removeLast();
    return parts;
}

} // namespace PowermetricsText
