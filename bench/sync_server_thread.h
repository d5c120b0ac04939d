#pragma once
// The tests' loopback sync server on a thread of its own, so it answers curl's requests while
// the benchmark's thread waits for the child.
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>

#include "support/sync_server.h"

class SyncServerThread {
public:
    SyncServerThread() {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&m_context, [this] { m_server = new SyncServer; }, Qt::BlockingQueuedConnection);
    }
    ~SyncServerThread() {
        QMetaObject::invokeMethod(&m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString baseUrl() const { return m_server->baseUrl(); }

private:
    QThread m_thread;
    QObject m_context;
    SyncServer *m_server = nullptr;
};
