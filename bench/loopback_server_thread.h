#pragma once
// A loopback HTTP server (tests/support) answering on a thread of its own, so a client that
// blocks (a child process, a wait of its own) never waits for it on its own loop. Its clients
// wait with bench_support::idleUntilFinished, which sleeps instead of competing with the
// server thread for the CPU.
#include <QObject>
#include <QString>
#include <QThread>

#include "bench_support.h"
#include "support/loopback_http_server.h"

namespace bench_support {

class LoopbackServerThread {
public:
    explicit LoopbackServerThread(LoopbackHttpServer::Handler handler) {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context, [this, handler] { m_server = new LoopbackHttpServer(handler); }, Qt::BlockingQueuedConnection);
    }
    ~LoopbackServerThread() {
        QMetaObject::invokeMethod(&m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    LoopbackServerThread(const LoopbackServerThread &) = delete;
    LoopbackServerThread &operator=(const LoopbackServerThread &) = delete;
    QString baseUrl() const { return m_server->baseUrl(); }
    // Listens on a Unix socket as well (on the server's thread).
    bool listenLocal(const QString &path) {
        bool ok = false;
        QMetaObject::invokeMethod(&m_context, [&] { ok = m_server->listenLocal(path); }, Qt::BlockingQueuedConnection);
        return ok;
    }

private:
    QThread m_thread;
    QObject m_context;
    LoopbackHttpServer *m_server = nullptr;
};

} // namespace bench_support
