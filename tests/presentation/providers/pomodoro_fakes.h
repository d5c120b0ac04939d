#pragma once
// A focus controller that records the pomodoro's calls (and can hold them on a latch), and a
// notifier that records what it was asked to show.
#include <QFuture>
#include <QPromise>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/utils/async.h"
#include "presentation/providers/pomodoro_provider.h"

namespace pomodorofakes {

class RecordingFocus {
public:
    QStringList calls;
    bool empty = false;   // the selection is empty
    bool blocked = false; // the block is in place
    bool failStart = false;
    bool hold = false; // calls wait until release()

    PomodoroFocusLink link() {
        return {[this] { return answer("refresh", [] {}); }, [this] { return empty; },
                [this] {
                    return answer(
                        "start", [this] { blocked = true; }, failStart);
                },
                [this] { return answer("stop", [this] { blocked = false; }); }};
    }
    // Answers every held call in order; true when one was held.
    bool release() {
        auto held = std::exchange(m_held, {});
        for (auto &h : held) h();
        return !held.isEmpty();
    }

private:
    QFuture<void> answer(const char *call, std::function<void()> effect, bool fail = false) {
        calls << QString::fromLatin1(call);
        auto promise = async::startedPromise<void>();
        auto settle = [promise, effect, fail] {
            if (fail) {
                promise->setException(std::make_exception_ptr(AppException(QStringLiteral("Dibatalkan"))));
            } else {
                effect();
            }
            promise->finish();
        };
        if (hold)
            m_held << settle;
        else
            settle();
        return promise->future();
    }
    QList<std::function<void()>> m_held;
};

struct Shown {
    QString title, body;
    bool operator==(const Shown &) const = default;
};

inline PomodoroProvider::Notify recordingNotify(QList<Shown> &shown) {
    return [&shown](const QString &, const QString &title, const QString &body, std::function<void(const QString &)>) {
        shown.append({title, body});
    };
}

// A store that reaches neither the desktop nor the hosts file, ticked by hand.
inline PomodoroProvider::Options inertOptions(RecordingFocus &focus, QList<Shown> &shown) {
    PomodoroProvider::Options o;
    o.focus = focus.link();
    o.notify = recordingNotify(shown);
    o.ownTimer = false;
    return o;
}

} // namespace pomodorofakes
