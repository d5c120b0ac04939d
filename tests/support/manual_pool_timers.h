#pragma once
// Pool timers whose time moves only when the test advances it.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "domain/services/db/session_pool.h"

namespace testenv {

class ManualPoolTimers : public PoolTimerSource {
public:
    Handle schedule(std::chrono::milliseconds delay, std::function<void()> fire) override {
        m_timers.push_back({++m_next, m_now + delay.count(), std::move(fire)});
        return m_next;
    }
    void cancel(Handle handle) override {
        std::erase_if(m_timers, [handle](const Timer &t) { return t.handle == handle; });
    }
    void advance(std::chrono::milliseconds by) {
        const qint64 until = m_now + by.count();
        for (;;) {
            auto due =
                std::min_element(m_timers.begin(), m_timers.end(), [](const Timer &a, const Timer &b) { return a.due < b.due; });
            if (due == m_timers.end() || due->due > until) break;
            m_now = due->due;
            auto fire = std::move(due->fire);
            m_timers.erase(due);
            fire();
        }
        m_now = until;
    }
    size_t running() const { return m_timers.size(); }

private:
    struct Timer {
        Handle handle;
        qint64 due;
        std::function<void()> fire;
    };
    std::vector<Timer> m_timers;
    qint64 m_now = 0;
    Handle m_next = 0;
};

} // namespace testenv
