#pragma once
// The brokers' own command-line clients, for the panels' tests to check what reached a broker
// (and to put something there), and a short wait on a log file. Every wait is bounded.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

#include "support/await.h"

namespace brokercli {

struct Result {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a client to its end (at most `timeoutMs`), `input` on its standard input.
inline Result run(const QString &program, const QStringList &args, const QByteArray &input = {}, int timeoutMs = 15000) {
    QProcess p;
    p.start(program, args);
    Result r;
    if (!p.waitForStarted(5000)) return r;
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// A client left running (a subscriber), killed when it goes.
class Running {
public:
    Running(const QString &program, const QStringList &args) : m_p(std::make_unique<QProcess>()) {
        m_p->start(program, args);
        m_p->waitForStarted(5000);
    }
    ~Running() {
        if (m_p->state() != QProcess::NotRunning) {
            m_p->kill();
            m_p->waitForFinished(2000);
        }
    }
    // Standard output once it ended (at most `timeoutMs`).
    QByteArray finish(int timeoutMs = 15000) {
        if (!m_p->waitForFinished(timeoutMs)) {
            m_p->kill();
            m_p->waitForFinished(2000);
        }
        return m_p->readAllStandardOutput();
    }
    QProcess *process() { return m_p.get(); }

private:
    std::unique_ptr<QProcess> m_p;
};

inline QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits (the event loop running) until the file holds `text` after `from` bytes.
inline bool fileShows(const QString &path, const QByteArray &text, qsizetype from = 0, int timeoutMs = 5000) {
    return testawait::spinUntil([&] { return readFile(path).mid(from).contains(text); }, timeoutMs);
}

inline qsizetype fileSize(const QString &path) { return readFile(path).size(); }

} // namespace brokercli
