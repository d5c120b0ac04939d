#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <functional>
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

TEST(SerialWorker, ACaptureThatPostsFromItsDestructorDoesNotDeadlock) {
    SerialWorker worker;
    std::atomic<bool> posted{false};
    struct PostsWhenGone {
        SerialWorker *worker = nullptr;
        std::atomic<bool> *posted = nullptr;
        ~PostsWhenGone() {
            if (worker) worker->run([p = posted] { *p = true; });
        }
    };
    auto guard = std::make_shared<PostsWhenGone>();
    guard->worker = &worker;
    guard->posted = &posted;
    auto f = worker.run([g = std::move(guard)] {});
    ASSERT_TRUE(async::waitFor(f, 5000));
    QDeadlineTimer limit(5000);
    while (!posted && !limit.hasExpired()) QThread::msleep(5);
    EXPECT_TRUE(posted);
}

// A cancelled future passes through recover() as cancelled, where onFailed() would crash.
TEST(Recover, MapsFailuresOfItsTypeAndLeavesEverythingElseAlone) {
    enum class Ending { value, failure, cancelled };
    struct Case {
        const char *what;
        std::function<QFuture<int>()> source;
        Ending ending;
        int value;
    };
    const Case cases[] = {
        {"a value passes", [] { return async::ready(5); }, Ending::value, 5},
        {"a failure of the type becomes the handler's value", [] { return async::failed<int>("boom"); }, Ending::value, -1},
        {"a failure of another type stays a failure", [] { return async::failed<int>(QException()); }, Ending::failure, 0},
        {"a promise dropped unfinished stays cancelled",
         [] {
             auto promise = async::startedPromise<int>();
             QFuture<int> dropped = promise->future();
             promise.reset();
             return dropped;
         },
         Ending::cancelled, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFuture<int> f = async::recover<AppException>(c.source(), [](const AppException &) { return -1; });
        Ending ending = Ending::value;
        try {
            f.waitForFinished();
            if (f.isCanceled()) ending = Ending::cancelled;
        } catch (...) {
            ending = Ending::failure;
        }
        EXPECT_EQ(ending, c.ending);
        if (ending == Ending::value) {
            EXPECT_EQ(f.result(), c.value);
        }
    }
}

} // namespace

} // namespace async_test
