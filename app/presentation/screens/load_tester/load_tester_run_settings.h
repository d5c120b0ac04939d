#pragma once
// The run settings section and the live progress panel as plain rules over the screen state:
// the bounds of the number rows and how a confirmed text or a slider position becomes a value,
// the load warning, the scope choices and their readable label, and the live figures. The
// screen draws what these give; the tests read them without widgets.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class LoadTesterScreenState;

namespace LoadTesterSettings {

struct Bounds {
    int min, max;
};
inline constexpr Bounds kIterations{1, 5000};
inline constexpr Bounds kDuration{1, 3600};
inline constexpr Bounds kConcurrency{1, 500};
inline constexpr Bounds kRampUp{0, 600};

// The slider runs over min..max in hundredths, so a drag gives fractions.
inline constexpr int kSliderScale = 100;

// A confirmed field text: digits read as a number clamped to the bounds; an empty text or one
// too long for a 64-bit integer gives `last` (clamped too).
int confirmedNumber(const QString &text, int last, Bounds bounds);
// A slider position (in units) rounded half away from zero and clamped.
int sliderNumber(double position, Bounds bounds);

std::optional<QString> loadWarning(const QString &mode, int concurrency, int iterations, int duration);

struct ScopeOption {
    QString value;
    QString label;
};
// "app", one "feature:" + k per group of the selected app, then "all" with two apps or more.
// With the safe scope "all" and one app, "all" is offered too, as the current choice.
QList<ScopeOption> scopeOptions(const LoadTesterScreenState &state);
QString scopeLabel(const LoadTesterScreenState &state);

struct LiveFigures {
    qint64 elapsedMs = 0;
    double throughput = 0;
    double progress = 0; // 0..1
    QString progressText, completed, elapsed, rate, activeUsers;
};
LiveFigures liveFigures(const LoadTesterScreenState &state, const QDateTime &now);

} // namespace LoadTesterSettings
