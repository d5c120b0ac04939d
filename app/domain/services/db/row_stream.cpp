#include "domain/services/db/row_stream.h"

#include <utility>

namespace {
// Batches read ahead of the caller: enough to ride out a pause of the writer (a file write that
// waits for the disk) without the server's sending stalling, little against the rows' size.
constexpr size_t kAhead = 8;
constexpr qsizetype kBatch = 5000; // rows handed over at a time
} // namespace

ThreadedRowStream::ThreadedRowStream(Reader read, std::function<void()> interrupt) : m_interrupt(std::move(interrupt)) {
    m_thread = std::thread([this, read = std::move(read)] {
        std::exception_ptr error;
        try {
            read(*this);
            if (!m_building.isEmpty()) put(std::move(m_building));
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_error = error;
        m_changed.notify_all();
    });
}

ThreadedRowStream::~ThreadedRowStream() {
    bool ended;
    {
        const std::lock_guard lock(m_mutex);
        ended = m_ended;
        m_closing = true;
        m_changed.notify_all();
    }
    if (!ended && m_interrupt) m_interrupt();
    m_thread.join();
}

Rows ThreadedRowStream::next() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_batches.empty() || m_ended; });
    if (!m_batches.empty()) {
        Rows rows = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return rows;
    }
    if (m_error) std::rethrow_exception(m_error);
    return {};
}

bool ThreadedRowStream::put(Rows rows) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_batches.size() < kAhead || m_closing; });
    if (m_closing) return false;
    m_batches.push_back(std::move(rows));
    m_changed.notify_all();
    return true;
}

bool ThreadedRowStream::add(Row row) {
    if (m_building.isEmpty()) m_building.reserve(kBatch);
    m_building.append(std::move(row));
    if (m_building.size() < kBatch) return true;
    return put(std::exchange(m_building, Rows()));
}
