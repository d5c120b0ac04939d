#pragma once
// One result for one in-window dialog, handed out as a future: the first settle wins, later
// ones (the close that follows an accept) are ignored; absent means dismissed.
#include <QFuture>
#include <QPromise>
#include <memory>
#include <optional>

#include "core/utils/async.h"

template <typename T> class DialogOutcome {
public:
    void settle(std::optional<T> value) {
        if (m_settled) return;
        m_settled = true;
        m_promise->addResult(std::move(value));
        m_promise->finish();
    }
    QFuture<std::optional<T>> future() const { return m_promise->future(); }
    bool settled() const { return m_settled; }

private:
    std::shared_ptr<QPromise<std::optional<T>>> m_promise = async::startedPromise<std::optional<T>>();
    bool m_settled = false;
};
