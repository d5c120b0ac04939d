// The bytes as a typed cron expression: read back into fields, described by both views,
// matched and searched from a fixed clock with both bounds. A step below 1 must match nothing
// and every search must end within its bound.
#include <QDateTime>

#include "domain/services/quick_utils/cron_model.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    const QStringList parts = Cron::readParts(text);
    fuzz::require(parts.isEmpty() || parts.size() >= 5);
    fuzz::require(Cron::cellParts(text).size() == 5);
    fuzz::require(!Cron::describe(text, Cron::screenVariant()).isEmpty());
    fuzz::require(!Cron::describe(text, Cron::panelVariant(), QStringLiteral("en")).isEmpty());
    (void)Cron::bothDaysRestricted(text);

    const QDateTime now = QDateTime::fromSecsSinceEpoch(1767600000); // early January 2026
    if (!parts.isEmpty()) (void)Cron::matchesCron(now, parts);

    for (int i = 0; i < parts.size() && i < 5; ++i) {
        const QString &t = parts[i];
        if (!t.startsWith(QLatin1String("*/"))) continue;
        const std::optional<qint64> n = Cron::readInteger(t.mid(2));
        if (n && *n < 1)
            for (int v = 0; v < 60; ++v) fuzz::require(!Cron::fieldMatch(v, t, 0, 59));
    }

    for (const Cron::CronVariant *variant : {&Cron::screenVariant(), &Cron::panelVariant()}) {
        const QList<QDateTime> runs = Cron::nextRuns(text, now, variant->searchBound);
        fuzz::require(runs.size() <= 5);
        const qint64 first = now.toSecsSinceEpoch();
        for (const QDateTime &run : runs) {
            fuzz::require(run.toSecsSinceEpoch() > first);
            fuzz::require(run.toSecsSinceEpoch() <= first + 60 + qint64(variant->searchBound) * 60);
        }
    }
    return 0;
}
