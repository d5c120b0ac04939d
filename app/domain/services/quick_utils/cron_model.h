#pragma once
// The cron builder's model, shared by the standalone screen and the hub panel: five field
// records that write themselves as expression text, the reading back of an expression (a
// small subset of cron: "*", "*/n", a number, "a-b", a comma list; further fields ignored),
// matching a local date-time, the search for the next five runs and the description.
//
// The two views differ only in the data of a `CronVariant` (search bound, day names, range
// separator, fixed Indonesian texts or string-table keys, date and time-left forms), so no
// rule exists twice. Nothing here fails: an unreadable expression describes itself as
// invalid and has no runs. Everything runs on the caller's thread; the clock is the caller's
// (`now`) and the local zone is the process's.
//
// Matching follows the tool's own rule that a restricted day of month and a restricted day of
// week must both hold; real cron runs when either holds, which `bothDaysRestricted` lets the
// views point out. A step below 1 matches nothing; an integer beyond 64 bits is no integer.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace Cron {

enum class FieldType { every, step, specific, range, multiple };
inline constexpr int kFieldTypeCount = 5;
// The value's name ("every", "step", ...), the views' key to its chip label.
QString fieldTypeName(FieldType type);
// The enumeration's text form: "_FieldType.every" in the screen, "_CronFieldType.every" in the hub.
QString fieldTypeText(FieldType type, bool hubPanel);

struct CronField {
    FieldType type = FieldType::every;
    int stepValue = 1;
    int specific = 0;
    int rangeFrom = 0;
    int rangeTo = 1;
    QList<int> values; // entry order, duplicates kept
    int min = 0;
    int max = 0;
    QString label;
    QString hint;

    CronField() = default;
    CronField(int maxValue, int minValue, QString fieldLabel, QString fieldHint, int specificValue = 0, int from = 0,
              int to = 1);
    // "*", "*/n" (n clamped to 1..max), the number, "a-b" as it stands, or the list ("*" when empty).
    QString toExpr() const;
};

// What differs between the standalone screen and the hub panel.
struct CronVariant {
    bool panel = false;
    int searchBound = 100000;    // candidate minutes of the run search
    QString weekdayHint;         // hint of the day-of-week field
    QStringList dayNames;        // index 0 = Sunday
    QString rangeSeparator;      // between the two names of an expanded range
    bool minuteZeroRule = false; // "0 * ..." reads "di menit 0 setiap jam"
};
const CronVariant &screenVariant();
const CronVariant &panelVariant();
// "", "Jan", ... "Des": index 0 to 12, both views.
const QStringList &monthNames();

struct CronState {
    std::array<CronField, 5> fields; // minute, hour, day of month, month, day of week
    bool customMode = false;
    QString customText;

    explicit CronState(const CronVariant &variant);
    // The typed text trimmed in custom mode, else the five field texts joined by spaces.
    QString expr() const;
    QString visualExpr() const;
};

// Trimmed and split at runs of white space; empty when fewer than five parts.
QStringList readParts(const QString &expression);
// The field cells: part i, or "*" where the expression has fewer parts.
QStringList cellParts(const QString &expression);

// An optional sign, then decimal digits or "0x" and hexadecimal digits, blanks around ignored;
// none for anything else, an empty text and values beyond 64 bits included.
std::optional<qint64> readInteger(const QString &text);

// Whether v matches the part text t of a field bounded by lo and hi (first rule wins: "*",
// "*/n", list, range, number).
bool fieldMatch(qint64 v, const QString &t, int lo, int hi);
// The local minute, hour, day of month, month and day of week (Sunday 0) against parts 0 to 4.
bool matchesCron(const QDateTime &local, const QStringList &parts);
// Up to five runs from the next whole local minute after `now`, stepping 60 real seconds, at
// most `bound` candidates; empty for an unreadable expression.
QList<QDateTime> nextRuns(const QString &expression, const QDateTime &now, int bound);

// The human-readable description; the panel's texts in `languageCode` (empty: the running one).
QString describe(const QString &expression, const CronVariant &variant, const QString &languageCode = {});
// Numbers of a part replaced by names ("1-5" -> "Senin s/d Jumat"); anything else as written.
QString expandField(const QString &t, const QStringList &names, const QString &separator);

// Both day fields restricted: real cron would run when either holds.
bool bothDaysRestricted(const QString &expression);

// "Senin, 05/01/2026  09:00" on the screen, "Sen, 05/01 09:00" on the panel.
QString runDateText(const QDateTime &run, const CronVariant &variant);
// "2j 5m lagi" / "45m lagi" on the screen, "2j 5m" / "45m" on the panel.
QString timeUntilText(const QDateTime &now, const QDateTime &run, const CronVariant &variant);

} // namespace Cron
