#include "domain/services/local_terminal/local_monitor.h"

#include <QPromise>
#include <gtest/gtest.h>

#include "core/utils/async.h"

namespace local_monitor_test {

using namespace lterm;

TEST(LocalStatTest, ParseAndChipValues) {
    struct Case {
        const char *text;
        LocalStat stat;
        QStringList chips;
    } cases[] = {
        {"LOAD=2.15\nCPU=12\nRAM=63\nDISK=41\n", {"12", "63", "41", "2.15"}, {"12%", "63%", "41%", "2.15"}},
        {"  CPU=5  \r\nnoise\nCPU=7\nLOAD=", {"7", "—", "—", ""}, {"7%", "—%", "—%", ""}},
        {"", {}, {"—%", "—%", "—%", "—"}},
        {"cpu=9\nRAM = 3", {}, {"—%", "—%", "—%", "—"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LocalStat::parse(c.text), c.stat) << c.text;
        EXPECT_EQ(monitorChipValues(LocalStat::parse(c.text)), c.chips) << c.text;
    }
    EXPECT_EQ(monitorChipValues(std::nullopt), (QStringList{"—", "—", "—", "—"}));
}

TEST(LocalMonitorTest, ShowRefreshHide) {
    std::shared_ptr<QPromise<QString>> pending;
    int samples = 0;
    LocalMonitor m([&] {
        ++samples;
        pending = std::make_shared<QPromise<QString>>();
        pending->start();
        return pending->future();
    });
    m.setPeriodMs(60000);
    EXPECT_FALSE(m.isShown());
    m.toggle();
    EXPECT_TRUE(m.isShown());
    EXPECT_TRUE(m.isTimerActive());
    EXPECT_EQ(samples, 1) << "a refresh at once";
    EXPECT_FALSE(m.stat()) << "— until the first answer";
    QFuture<void> second = m.refresh();
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(samples, 1) << "one refresh at a time";
    pending->addResult("CPU=12\nRAM=63\nDISK=41\nLOAD=2.15\n");
    pending->finish();
    ASSERT_TRUE(async::waitFor(QFuture<void>(pending->future()), 1000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(m.stat());
    EXPECT_EQ(m.stat()->load, "2.15");
    EXPECT_FALSE(m.isBusy());

    QFuture<void> failing = m.refresh();
    pending->setException(std::make_exception_ptr(AppException("sh missing")));
    pending->finish();
    ASSERT_TRUE(async::waitFor(failing, 1000));
    EXPECT_FALSE(m.stat()) << "a failed refresh leaves no sample";

    QFuture<void> late = m.refresh();
    m.toggle();
    EXPECT_FALSE(m.isTimerActive());
    EXPECT_FALSE(m.stat());
    pending->addResult("CPU=1\n");
    pending->finish();
    ASSERT_TRUE(async::waitFor(late, 1000));
    EXPECT_FALSE(m.stat()) << "an answer after hiding is dropped";
    m.toggle();
    EXPECT_FALSE(m.stat()) << "shown again: — until it answers";
}

} // namespace local_monitor_test
