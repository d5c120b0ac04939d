#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

#include "core/utils/async.h"

namespace async_test {

namespace {
TEST(SerialWorker, RunsJobsOneAtATimeInSubmissionOrder) {
    SerialWorker worker;
    std::atomic<int> running{0}, maxRunning{0};
    QList<int> order;
    QList<QFuture<void>> futures;
    for (int i = 0; i < 20; ++i) {
        futures << worker.run([&, i] {
            maxRunning = std::max(maxRunning.load(), ++running);
            QThread::usleep(200);
            order << i;
            --running;
        });
    }
    for (auto &f : futures) f.waitForFinished();
    EXPECT_EQ(maxRunning.load(), 1);
    QList<int> expected;
    for (int i = 0; i < 20; ++i) expected << i;
    EXPECT_EQ(order, expected);
}

TEST(SerialWorker, FailuresTravelInTheFuture) {
    SerialWorker worker;
    auto f = worker.run([]() -> int { throw AppException("boom"); });
    auto err = async::errorOf(f);
    ASSERT_TRUE(err);
    EXPECT_EQ(displayMessage(err), "boom");
    EXPECT_EQ(async::take(worker.run([] { return 7; })), 7); // still usable
}

TEST(SerialWorker, AnOwnerReleasedInsideItsOwnJobDoesNotDeadlock) {
    struct Owner {
        SerialWorker worker;
    };
    auto owner = std::make_shared<Owner>();
    std::weak_ptr<Owner> weak = owner;
    auto f = owner->worker.run([held = owner]() mutable { held.reset(); });
    owner.reset(); // the job now holds the last reference and drops it on the worker thread
    ASSERT_TRUE(async::waitFor(f, 5000));
    EXPECT_TRUE(weak.expired());
}
} // namespace

} // namespace async_test
