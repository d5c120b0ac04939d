#include <QPromise>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"

// What Qt 6.4's future.then(context, f) and .onFailed(context, f) do when the context goes
// away, the way the application continues after every future. These cases rely on
// QT_NO_DEBUG (set for the whole build): Qt 6.4 asserts on a context that is gone by the
// time the future finishes, and without the assert the continuation is dropped.
namespace future_context_test {

namespace {

enum class Context { alive, goneBeforeFinish, goneWhileQueued };

struct Case {
    const char *what;
    Context context;
    bool fails; // the work fails, and the chain continues with onFailed instead of then
};

// Finishes `promise` on a thread of its own, with 42 or with an exception.
void finishOnWorker(const std::shared_ptr<QPromise<int>> &promise, bool fails) {
    std::unique_ptr<QThread> worker(QThread::create([promise, fails] {
        if (fails)
            promise->setException(AppException(QStringLiteral("boom")));
        else
            promise->addResult(42);
        promise->finish();
    }));
    worker->start();
    worker->wait();
}

TEST(FutureContext, ContinuationRunsOnTheContextThreadOrIsDroppedWithTheContext) {
    const Case cases[] = {
        {"then, context alive", Context::alive, false},
        {"then, context gone before the work ends", Context::goneBeforeFinish, false},
        {"then, context gone while the continuation waits in its queue", Context::goneWhileQueued, false},
        {"onFailed, context alive", Context::alive, true},
        {"onFailed, context gone before the work ends", Context::goneBeforeFinish, true},
        {"onFailed, context gone while the continuation waits in its queue", Context::goneWhileQueued, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto promise = async::startedPromise<int>();
        auto context = std::make_unique<QObject>();
        int seen = -1;
        QThread *ranOn = nullptr;
        QFuture<int> chained = c.fails ? promise->future().onFailed(context.get(),
                                                                    [&](const AppException &e) {
                                                                        ranOn = QThread::currentThread();
                                                                        seen = e.message() == QLatin1String("boom") ? 7 : 0;
                                                                        return seen;
                                                                    })
                                       : promise->future().then(context.get(), [&](int value) {
                                             ranOn = QThread::currentThread();
                                             seen = value;
                                             return value;
                                         });
        if (c.context == Context::goneBeforeFinish) context.reset();
        finishOnWorker(promise, c.fails);
        // The worker has posted the continuation to the context's thread; nothing ran yet.
        EXPECT_EQ(seen, -1);
        if (c.context == Context::goneWhileQueued) context.reset();
        ASSERT_TRUE(async::waitFor(chained, 5000)) << "a dropped continuation still ends the chain";

        if (c.context == Context::alive) {
            EXPECT_EQ(seen, c.fails ? 7 : 42);
            EXPECT_EQ(ranOn, QThread::currentThread());
            EXPECT_FALSE(chained.isCanceled());
            EXPECT_EQ(chained.result(), seen);
        } else {
            EXPECT_EQ(seen, -1) << "never runs without its context";
            EXPECT_TRUE(chained.isCanceled()) << "the rest of the chain sees a cancelled future";
        }
    }
}

// A future that has already finished continues at once, inside then() itself, when the
// context lives on the calling thread: code after then() sees the continuation's effects.
TEST(FutureContext, FinishedFutureContinuesBeforeThenReturns) {
    QObject context;
    int seen = -1;
    QFuture<int> chained = async::ready(5).then(&context, [&](int value) { return seen = value * 2; });
    EXPECT_EQ(seen, 10);
    EXPECT_TRUE(chained.isFinished());
    EXPECT_EQ(chained.result(), 10);
}

// A cancelled future skips then(), even a continuation that takes the future itself, and
// reaches onCanceled(). Qt 6.4's onFailed() passes a cancelled void chain on as finished
// without calling its handler, so an onCanceled() placed after it never runs (and on a
// cancelled future with a result type it reads the missing result and crashes).
TEST(FutureContext, CancelledFutureSkipsThenAndReachesOnCanceledOnlyBeforeOnFailed) {
    for (const bool canceledFirst : {true, false}) {
        SCOPED_TRACE(canceledFirst ? "onCanceled, then onFailed" : "onFailed, then onCanceled");
        QObject context;
        auto promise = async::startedPromise<int>();
        bool thenRan = false, failedRan = false, canceledRan = false;
        QFuture<void> continued = promise->future().then(&context, [&](QFuture<int>) { thenRan = true; });
        QFuture<void> chained =
            canceledFirst
                ? continued.onCanceled(&context, [&] { canceledRan = true; }).onFailed(&context, [&] { failedRan = true; })
                : continued.onFailed(&context, [&] { failedRan = true; }).onCanceled(&context, [&] { canceledRan = true; });
        promise->future().cancel();
        promise->finish();
        ASSERT_TRUE(async::waitFor(chained, 5000));
        EXPECT_FALSE(thenRan);
        EXPECT_FALSE(failedRan);
        EXPECT_EQ(canceledRan, canceledFirst);
        EXPECT_FALSE(chained.isCanceled());
    }
}

// Records when its destructor has begun.
template <typename Base> class Dying : public Base {
public:
    explicit Dying(bool *dying) : m_dying(dying) {}
    ~Dying() override { *m_dying = true; }

private:
    bool *m_dying;
};

// A widget removes its queued events before it stops being a live context (QObject does it
// the other way round): dropping the queued continuation cancels the chain, and the next
// continuation on the same widget runs at once, inside the widget's destructor.
TEST(FutureContext, WidgetGoneWhileQueuedRunsTheNextContinuationInItsDestructor) {
    for (const bool widget : {false, true}) {
        SCOPED_TRACE(widget ? "QWidget context" : "QObject context");
        bool dying = false, firstRan = false, nextRan = false, nextSawDying = false;
        QObject *context = widget ? static_cast<QObject *>(new Dying<QWidget>(&dying)) : new Dying<QObject>(&dying);
        auto promise = async::startedPromise<int>();
        QFuture<void> chained = promise->future().then(context, [&](int) { firstRan = true; }).onCanceled(context, [&] {
            nextRan = true;
            nextSawDying = dying;
        });
        finishOnWorker(promise, false);
        delete context;
        ASSERT_TRUE(async::waitFor(chained, 5000));
        EXPECT_FALSE(firstRan);
        EXPECT_EQ(nextRan, widget);
        EXPECT_EQ(nextSawDying, widget);
    }
}

// async::ended() turns every ending into a plain finish, so the one continuation on the
// context sees results, failures and cancels alike.
TEST(FutureContext, EndedLetsTheContextContinuationSeeEveryEnding) {
    enum class End { result, failure, cancel };
    for (const End end : {End::result, End::failure, End::cancel}) {
        SCOPED_TRACE(int(end));
        QObject context;
        auto promise = async::startedPromise<int>();
        QFuture<int> work = promise->future();
        bool ran = false;
        QFuture<void> chained = async::ended(work).then(&context, [&] { ran = true; });
        if (end == End::result) promise->addResult(1);
        if (end == End::failure) promise->setException(AppException(QStringLiteral("boom")));
        if (end == End::cancel) work.cancel();
        promise->finish();
        ASSERT_TRUE(async::waitFor(chained, 5000));
        EXPECT_TRUE(ran);
        EXPECT_FALSE(chained.isCanceled());
        EXPECT_EQ(work.isCanceled(), end != End::result) << "the original future keeps its ending";
    }
}


// async::onEnded() reads its guard on the GUI thread only: whatever the ending and wherever the
// context goes, f runs there on a later turn or not at all, and a context deleted at the very
// moment a worker ends the future (a destructor cancelling its call) cannot be touched.
TEST(FutureContext, OnEndedRunsOnALaterTurnWithItsContextOrNotAtAll) {
    enum class End { result, failure, cancel };
    for (const Context where : {Context::alive, Context::goneBeforeFinish, Context::goneWhileQueued}) {
        for (const End end : {End::result, End::failure, End::cancel}) {
            SCOPED_TRACE(testing::Message() << int(where) << "/" << int(end));
            auto promise = async::startedPromise<int>();
            auto context = std::make_unique<QObject>();
            QFuture<int> work = promise->future();
            int ran = 0;
            QThread *ranOn = nullptr;
            bool sawFailure = false;
            async::onEnded(context.get(), work, [&](QFuture<int> done) {
                ++ran;
                ranOn = QThread::currentThread();
                try {
                    done.waitForFinished();
                } catch (const AppException &) {
                    sawFailure = true;
                }
            });
            if (where == Context::goneBeforeFinish) context.reset();
            std::unique_ptr<QThread> worker(QThread::create([&] {
                if (end == End::result) promise->addResult(1);
                if (end == End::failure) promise->setException(AppException(QStringLiteral("boom")));
                if (end == End::cancel) work.cancel();
                promise->finish();
            }));
            worker->start();
            worker->wait();
            EXPECT_EQ(ran, 0) << "never inside the ending";
            if (where == Context::goneWhileQueued) context.reset();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(ran, where == Context::alive ? 1 : 0);
            if (ran) {
                EXPECT_EQ(ranOn, QThread::currentThread());
                EXPECT_EQ(sawFailure, end == End::failure);
            }
        }
    }
    // An ended future still waits for a later turn.
    QObject context;
    bool ran = false;
    async::onEnded(&context, async::ready(3), [&](QFuture<int>) { ran = true; });
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);

    // The context deleted on this thread while a worker ends the future, many times over.
    for (int i = 0; i < 300; ++i) {
        auto promise = async::startedPromise<int>();
        auto context = std::make_unique<QObject>();
        bool ran = false;
        async::onEnded(context.get(), promise->future(), [&](QFuture<int>) { ran = true; });
        std::unique_ptr<QThread> worker(QThread::create([promise] {
            promise->addResult(1);
            promise->finish();
        }));
        worker->start();
        context.reset();
        worker->wait();
        QCoreApplication::processEvents();
        ASSERT_FALSE(ran) << "round " << i;
    }
}

} // namespace

} // namespace future_context_test
