#include <QPromise>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

#include "core/utils/continue_on.h"

namespace continue_on_test {

namespace {
// Work finished on another thread: the continuation runs on the UI thread while its context
// lives, and not at all (no abort either) once the context is gone.
TEST(ContinueOn, RunsOnTheUiThreadOnlyWhileTheContextLives) {
    struct Case {
        const char *what;
        bool destroyFirst;
    };
    for (const Case c : {Case{"context alive", false}, Case{"context gone first", true}}) {
        SCOPED_TRACE(c.what);
        auto promise = std::make_shared<QPromise<int>>();
        promise->start();
        auto context = std::make_unique<QObject>();
        int seen = -1;
        QThread *ranOn = nullptr;
        async::continueOn(context.get(), promise->future(), [&](QFuture<int> done) {
            seen = done.result();
            ranOn = QThread::currentThread();
        });
        if (c.destroyFirst) context.reset();
        std::unique_ptr<QThread> worker(QThread::create([promise] {
            promise->addResult(42);
            promise->finish();
        }));
        worker->start();
        worker->wait();
        QTest::qWait(20);
        if (c.destroyFirst) {
            EXPECT_EQ(seen, -1);
        } else {
            EXPECT_EQ(seen, 42);
            EXPECT_EQ(ranOn, QThread::currentThread());
        }
    }
}
} // namespace

} // namespace continue_on_test
