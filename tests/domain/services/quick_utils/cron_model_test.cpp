#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <ctime>
#include <limits>

#include "domain/services/quick_utils/cron_model.h"
#include "support/qt_printers.h"
#include "support/time_zone_for_test.h"

namespace cron_model_test {

namespace {

using namespace Cron;


QDateTime localAt(const char *text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QStringList runTexts(const QList<QDateTime> &runs) {
    QStringList out;
    for (const QDateTime &r : runs) out << r.toLocalTime().toString(QStringLiteral("MM-dd HH:mm"));
    return out;
}

} // namespace

TEST(CronModel, FieldTextsAndTheInitialExpression) {
    CronState state(screenVariant());
    EXPECT_EQ(state.expr(), "* * * * *");
    CronField &minute = state.fields[0];
    struct Case {
        FieldType type;
        int step, from, to;
        QList<int> values;
        QString text;
    } cases[] = {
        {FieldType::step, 0, 0, 1, {}, "*/1"},        {FieldType::step, 75, 0, 1, {}, "*/59"},
        {FieldType::step, 4, 0, 1, {}, "*/4"},        {FieldType::range, 1, 20, 10, {}, "20-10"},
        {FieldType::multiple, 1, 0, 1, {}, "*"},      {FieldType::multiple, 1, 0, 1, {5, 10, 5}, "5,10,5"},
        {FieldType::specific, 1, 0, 1, {}, "0"},
    };
    for (const Case &c : cases) {
        minute.type = c.type;
        minute.stepValue = c.step;
        minute.rangeFrom = c.from;
        minute.rangeTo = c.to;
        minute.values = c.values;
        EXPECT_EQ(minute.toExpr(), c.text) << c.text.toStdString();
    }
    // The day of month starts from its own minimum, the weekday hint differs by view.
    EXPECT_EQ(state.fields[2].toExpr(), "*");
    state.fields[2].type = FieldType::specific;
    EXPECT_EQ(state.fields[2].toExpr(), "1");
    EXPECT_EQ(state.fields[4].hint, "0-6 (0=Min)");
    EXPECT_EQ(CronState(panelVariant()).fields[4].hint, "0-6");

    state.customMode = true;
    state.customText = "  0 9 * * 1-5 \n";
    EXPECT_EQ(state.expr(), "0 9 * * 1-5");
}

TEST(CronModel, IntegersAreReadStrictly) {
    struct Case {
        const char *text;
        std::optional<qint64> value;
    } cases[] = {
        {"5", 5},          {" -13 ", -13}, {"+7", 7},       {"0x1F", 31},          {"0X1f", 31},
        {"", {}},          {"x", {}},      {"1.5", {}},     {"5,10", {}},          {"0x", {}},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"99999999999999999999", {}},      {"0x10000000000000000", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(readInteger(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(CronModel, FieldMatchRulesInOrder) {
    auto matching = [](const char *part, int lo, int hi) {
        QList<int> out;
        for (int v = lo; v <= hi; ++v)
            if (fieldMatch(v, QString::fromLatin1(part), lo, hi)) out << v;
        return out;
    };
    EXPECT_EQ(matching("*/5", 1, 31), (QList<int>{1, 6, 11, 16, 21, 26, 31}));
    EXPECT_EQ(matching("*/20", 0, 59), (QList<int>{0, 20, 40}));
    EXPECT_EQ(matching("*/5,10", 0, 5), (QList<int>{0, 1, 2, 3, 4, 5})); // no integer: step 1
    EXPECT_EQ(matching("1-3,5", 0, 9), QList<int>{5});
    EXPECT_EQ(matching("5-1", 0, 9), QList<int>{});
    EXPECT_EQ(matching("-3", 0, 5), (QList<int>{0, 1, 2, 3})); // missing first item: the lower bound
    EXPECT_EQ(matching("7", 0, 6), QList<int>{});
    EXPECT_EQ(matching("*/0", 0, 59), QList<int>{});
    EXPECT_EQ(matching("*/-1", 0, 59), QList<int>{});
    EXPECT_EQ(matching("0x1F", 0, 59), QList<int>{31});
    EXPECT_EQ(matching("99999999999999999999", 0, 59), QList<int>{});
}

// One table: screen and English panel descriptions and the runs from Monday 5 January 2026, 08:30:15.
TEST(CronModel, DescriptionsAndRunsAtAFixedClock) {
    TimeZoneForTest zone("UTC");
    const QDateTime now = localAt("2026-01-05 08:30:15");
    struct Case {
        const char *expr, *screen, *panel;
        QStringList screenRuns;
        QStringList panelRuns; // only where the bound makes them differ
    } cases[] = {
        {"* * * * *", "Jalankan setiap menit, setiap hari", "Run every minute, every day",
         {"01-05 08:31", "01-05 08:32", "01-05 08:33", "01-05 08:34", "01-05 08:35"}, {}},
        {"0 9 * * 1-5", "Jalankan jam 9:00, setiap Senin s/d Jumat", "Run hour 9:00, every day Sen–Jum",
         {"01-05 09:00", "01-06 09:00", "01-07 09:00", "01-08 09:00", "01-09 09:00"}, {}},
        {"0 */6 * * *", "Jalankan jam ke-6, menit 0, setiap hari", "Run hour #6, minute 0, every day",
         {"01-05 12:00", "01-05 18:00", "01-06 00:00", "01-06 06:00", "01-06 12:00"}, {}},
        {"*/15 * * * *", "Jalankan setiap 15 menit, setiap hari", "Run every 15 minute, every day",
         {"01-05 08:45", "01-05 09:00", "01-05 09:15", "01-05 09:30", "01-05 09:45"}, {}},
        {"0 * * * *", "Jalankan di menit 0 setiap jam, setiap hari", "Run hour *:00, every day",
         {"01-05 09:00", "01-05 10:00", "01-05 11:00", "01-05 12:00", "01-05 13:00"}, {}},
        {"0 0 1 1 *", "Jalankan jam 0:00, tanggal 1 bulan Jan", "Run hour 0:00, date 1 (Jan)", {}, {}},
        // Both day fields must hold; the screen's bound reaches the March Friday the 13th, the panel's not.
        {"0 0 13 * 5", "Jalankan jam 0:00, setiap hari", "Run hour 0:00, date 13", {"02-13 00:00", "03-13 00:00"},
         {"02-13 00:00"}},
        {"* * * *", "Ekspresi tidak valid", "Invalid expression", {}, {}},
        {"0 9 * * 1-5 2026", "Jalankan jam 9:00, setiap Senin s/d Jumat", "Run hour 9:00, every day Sen–Jum",
         {"01-05 09:00", "01-06 09:00", "01-07 09:00", "01-08 09:00", "01-09 09:00"}, {}},
        {"*/5,10 * * * *", "Jalankan setiap 5,10 menit, setiap hari", "Run every 5,10 minute, every day",
         {"01-05 08:31", "01-05 08:32", "01-05 08:33", "01-05 08:34", "01-05 08:35"}, {}},
        {"1-3,5 * * * *", "Jalankan jam *:1-3,5, setiap hari", "Run hour *:1-3,5, every day",
         {"01-05 09:05", "01-05 10:05", "01-05 11:05", "01-05 12:05", "01-05 13:05"}, {}},
        {"5-1 * * * *", "Jalankan jam *:5-1, setiap hari", "Run hour *:5-1, every day", {}, {}},
        {"0 0 * * 7", "Jalankan jam 0:00, setiap 7", "Run hour 0:00, every day 7", {}, {}},
        {"*/0 * * * *", "Jalankan setiap 0 menit, setiap hari", "Run every 0 minute, every day", {}, {}},
        {"*/-1 * * * *", "Jalankan setiap -1 menit, setiap hari", "Run every -1 minute, every day", {}, {}},
        {"99999999999999999999 * * * *", "Jalankan jam *:99999999999999999999, setiap hari",
         "Run hour *:99999999999999999999, every day", {}, {}},
        {"0x1F * * * *", "Jalankan jam *:0x1F, setiap hari", "Run hour *:0x1F, every day",
         {"01-05 08:31", "01-05 09:31", "01-05 10:31", "01-05 11:31", "01-05 12:31"}, {}},
        {"0 0 * -13 9", "Jalankan jam 0:00, setiap 9 bulan -13", "Run hour 0:00, every day 9 (-13)", {}, {}},
    };
    for (const Case &c : cases) {
        const QString expr = QString::fromUtf8(c.expr);
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(describe(expr, screenVariant()), QString::fromUtf8(c.screen));
        EXPECT_EQ(describe(expr, panelVariant(), "en"), QString::fromUtf8(c.panel));
        EXPECT_EQ(runTexts(nextRuns(expr, now, screenVariant().searchBound)), c.screenRuns);
        EXPECT_EQ(runTexts(nextRuns(expr, now, panelVariant().searchBound)),
                  c.panelRuns.isEmpty() ? c.screenRuns : c.panelRuns);
    }
    EXPECT_EQ(describe("0 0 * * *", panelVariant(), "id"), "Jalankan jam 0:00, setiap hari");
}

TEST(CronModel, CellsNamesAndTheTwoDayNote) {
    EXPECT_EQ(cellParts("0 9"), (QStringList{"0", "9", "*", "*", "*"}));
    EXPECT_EQ(cellParts(""), (QStringList{"*", "*", "*", "*", "*"}));
    EXPECT_EQ(cellParts(" 1 2 3 4 5 6"), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(expandField("1-5", screenVariant().dayNames, " s/d "), "Senin s/d Jumat");
    EXPECT_EQ(expandField("1,3,5", screenVariant().dayNames, " s/d "), "1,3,5");
    EXPECT_EQ(expandField("0", monthNames(), "–"), "");
    EXPECT_EQ(expandField("12", monthNames(), "–"), "Des");
    EXPECT_EQ(expandField("2-13", monthNames(), "–"), "2-13");
    EXPECT_TRUE(bothDaysRestricted("0 0 13 * 5"));
    EXPECT_FALSE(bothDaysRestricted("0 0 13 * *"));
    EXPECT_FALSE(bothDaysRestricted("0 0 * * 5"));
    EXPECT_FALSE(bothDaysRestricted("0 0 13"));
}

TEST(CronModel, RunDatesAndTimeLeftInEachView) {
    TimeZoneForTest zone("UTC");
    const QDateTime now = localAt("2026-01-05 06:55:00");
    const QDateTime run = localAt("2026-01-05 09:00:00");
    EXPECT_EQ(runDateText(run, screenVariant()), "Senin, 05/01/2026  09:00");
    EXPECT_EQ(runDateText(run, panelVariant()), "Sen, 05/01 09:00");
    EXPECT_EQ(timeUntilText(now, run, screenVariant()), "2j 5m lagi");
    EXPECT_EQ(timeUntilText(now, run, panelVariant()), "2j 5m");
    EXPECT_EQ(timeUntilText(now, now.addSecs(45 * 60), screenVariant()), "45m lagi");
    EXPECT_EQ(timeUntilText(now, now.addSecs(45 * 60), panelVariant()), "45m");
}

// The search steps 60 real seconds: the skipped spring hour has no 02:30, the repeated autumn
// hour has two.
TEST(CronModel, RealTimeStepsAcrossClockChanges) {
    TimeZoneForTest zone("Europe/Berlin");
    const QStringList spring = runTexts(nextRuns("30 2 * * *", localAt("2026-03-27 12:00:00"), 100000));
    EXPECT_EQ(spring, (QStringList{"03-28 02:30", "03-30 02:30", "03-31 02:30", "04-01 02:30", "04-02 02:30"}));
    const QList<QDateTime> autumn = nextRuns("30 2 * * *", localAt("2026-10-24 12:00:00"), 100000);
    ASSERT_EQ(autumn.size(), 5);
    EXPECT_EQ(runTexts(autumn).mid(0, 3), (QStringList{"10-25 02:30", "10-25 02:30", "10-26 02:30"}));
    EXPECT_EQ(autumn[0].secsTo(autumn[1]), 3600);
}

// croniter as the oracle, on generated expressions where one day field is "*" (so the tool's
// both-days rule and cron's either-day rule agree), from a start away from clock changes.
TEST(CronModel, RunsAgreeWithCroniter) {
    // Debian's interpreter, where python3-croniter is installed.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty()) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import croniter")});
    if (!probe.waitForFinished(15000) || probe.exitCode() != 0) GTEST_SKIP() << "python3-croniter is not installed";

    TimeZoneForTest zone("Asia/Jakarta");
    QRandomGenerator rng(153);
    auto part = [&](int lo, int hi, bool steps = true) -> QString {
        int kind = rng.bounded(5);
        if (!steps && kind == 1) kind = 0;
        switch (kind) {
        case 0: return QStringLiteral("*");
        case 1: return QStringLiteral("*/%1").arg(rng.bounded(1, hi - lo + 1));
        case 2: return QString::number(rng.bounded(lo, hi + 1));
        case 3: {
            const int a = rng.bounded(lo, hi + 1);
            return QStringLiteral("%1-%2").arg(a).arg(rng.bounded(a, hi + 1));
        }
        default: {
            QStringList items;
            for (int i = 0, n = rng.bounded(2, 5); i < n; ++i) items << QString::number(rng.bounded(lo, hi + 1));
            return items.join(QLatin1Char(','));
        }
        }
    };
    QStringList exprs;
    for (int i = 0; i < 120; ++i) {
        // croniter 1.3 drops the 1st of a month after a month that lacks a later step value
        // ("*/15" skips 1 March after February), so the day-of-month oracle takes no steps.
        QString dom = part(1, 31, false), dow = part(0, 6);
        if (i % 2) dom = QStringLiteral("*");
        else dow = QStringLiteral("*");
        exprs << QStringList{part(0, 59), part(0, 23), dom, part(1, 12), dow}.join(QLatin1Char(' '));
    }
    const QDateTime now = localAt("2026-02-10 13:14:30");
    const QString script = QStringLiteral(
        "import sys, datetime, croniter\n"
        "start = datetime.datetime.fromtimestamp(int(sys.argv[1]))\n"
        "for line in sys.stdin.read().splitlines():\n"
        "    it = croniter.croniter(line, start)\n"
        "    print(' '.join(str(int(it.get_next(datetime.datetime).timestamp())) for _ in range(5)))\n");
    QProcess oracle;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Jakarta"));
    oracle.setProcessEnvironment(env);
    oracle.start(python, {QStringLiteral("-c"), script, QString::number(now.toSecsSinceEpoch())});
    ASSERT_TRUE(oracle.waitForStarted(15000));
    oracle.write(exprs.join(QLatin1Char('\n')).toUtf8());
    oracle.closeWriteChannel();
    ASSERT_TRUE(oracle.waitForFinished(60000));
    ASSERT_EQ(oracle.exitCode(), 0) << oracle.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(oracle.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), exprs.size());
    const qint64 limit = now.toSecsSinceEpoch() + 60 * qint64(screenVariant().searchBound);
    for (int i = 0; i < exprs.size(); ++i) {
        QList<qint64> expected;
        for (const QString &s : lines[i].split(QLatin1Char(' ')))
            if (s.toLongLong() <= limit) expected << s.toLongLong();
        QList<qint64> ours;
        for (const QDateTime &r : nextRuns(exprs[i], now, screenVariant().searchBound)) ours << r.toSecsSinceEpoch();
        EXPECT_EQ(ours, expected) << exprs[i].toStdString();
    }
}

} // namespace cron_model_test
