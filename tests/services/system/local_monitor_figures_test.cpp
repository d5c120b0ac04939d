#include "services/system/local_monitor_figures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "domain/services/local_terminal/local_monitor.h"
#include "support/await.h"

namespace local_monitor_figures_test {

TEST(LocalMonitorFiguresTest, FiguresAsTheSampleTextPrintsThem) {
    struct Case {
        std::optional<CpuStats> cpu;
        std::optional<MemoryStats> memory;
        std::optional<DiskUsage> disk;
        std::optional<QString> load;
        const char *cpuText, *ramText, *diskText, *loadText;
    } cases[] = {
        {CpuStats{10, 2, 87.6}, MemoryStats{1000, 634}, DiskUsage{41, 59}, QString("2.15"), "12", "63", "41", "2.15"},
        // df rounds the used share up; 0.5 % of memory rounds as printf does.
        {CpuStats{0, 0, 100}, MemoryStats{1000, 5}, DiskUsage{401, 599}, QString("0.00"), "0", "0", "41", "0.00"},
        {std::nullopt, MemoryStats{0, 0}, DiskUsage{0, 0}, std::nullopt, "—", "—", "—", "—"},
    };
    for (const Case &c : cases) {
        const lterm::LocalStat s = lterm::LocalStat::parse(LocalMonitorFigures::text(c.cpu, c.memory, c.disk, c.load));
        EXPECT_EQ(s.cpu, c.cpuText);
        EXPECT_EQ(s.ram, c.ramText);
        EXPECT_EQ(s.disk, c.diskText);
        EXPECT_EQ(s.load, c.loadText);
    }
}

TEST(LocalMonitorFiguresTest, FixtureProcAndThisMachine) {
    QTemporaryDir proc;
    QFile load(proc.filePath("loadavg"));
    ASSERT_TRUE(load.open(QIODevice::WriteOnly));
    load.write("1.07 0.88 0.51 2/345 6789\n");
    load.close();
    EXPECT_EQ(LocalMonitorFigures::loadAverage(proc.path()), "1.07");
    EXPECT_FALSE(LocalMonitorFigures::loadAverage(proc.filePath("none")));
    EXPECT_FALSE(LocalMonitorFigures::diskUsage(proc.filePath("none")));

    LocalMonitorFigures figures;
    const lterm::LocalStat s = lterm::LocalStat::parse(testawait::await(figures.sample(), 10000));
    const QRegularExpression whole("^\\d{1,3}$");
    EXPECT_TRUE(whole.match(s.cpu).hasMatch()) << s.cpu.toStdString();
    EXPECT_TRUE(whole.match(s.ram).hasMatch()) << s.ram.toStdString();
    EXPECT_TRUE(whole.match(s.disk).hasMatch()) << s.disk.toStdString();
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d\\d$").match(s.load).hasMatch()) << s.load.toStdString();
}

} // namespace local_monitor_figures_test
