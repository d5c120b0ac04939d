#pragma once
// The rows of one query as the server sends them, for reads of any size with flat memory
// (the dump's tables): a stream runs its query on a connection of its own, opened like its
// session's, so the session stays free for other callers, and a thread of the stream reads
// ahead of the caller by at most eight batches.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "core/utils/row.h"

class RowStream {
public:
    virtual ~RowStream() = default;
    // The next rows in result order, empty at the end. Throws the engine's failure.
    virtual Rows next() = 0;
};

// A RowStream whose rows `read` produces on a thread of the stream's own, one at a time through
// add(), which hands them over in batches. Closing the stream before its end calls `interrupt`
// (from the closing thread), which stops a read blocked in the client library; then the reader
// ends its loop as add() answers false, and the thread is joined.
class ThreadedRowStream : public RowStream {
public:
    using Reader = std::function<void(ThreadedRowStream &)>;
    ThreadedRowStream(Reader read, std::function<void()> interrupt);
    ~ThreadedRowStream() override;
    ThreadedRowStream(const ThreadedRowStream &) = delete;
    ThreadedRowStream &operator=(const ThreadedRowStream &) = delete;

    Rows next() override;
    // The reader's side: the next row; waits while eight batches are unread; false once the
    // stream is closing.
    bool add(Row row);

private:
    bool put(Rows rows);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Rows> m_batches;
    bool m_ended = false;
    bool m_closing = false;
    std::exception_ptr m_error;
    Rows m_building; // the reader thread's batch under way
    std::function<void()> m_interrupt;
    std::thread m_thread;
};
