#pragma once
// curl as the client of a server that runs in the test's own event loop: the process runs
// while the loop turns, bounded by a limit, and its answer is split into status, headers and body.
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace curlclient {

struct Answer {
    int exitCode = -1;
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers; // names lower case, in order
    QByteArray body;
    QByteArray raw;
    QByteArray errors;

    QByteArray header(const QByteArray &name) const {
        for (const auto &h : headers)
            if (h.first == name) return h.second;
        return {};
    }
    bool hasHeader(const QByteArray &name) const {
        for (const auto &h : headers)
            if (h.first == name) return true;
        return false;
    }
};

// Splits "HTTP/1.1 200 OK\r\nName: v\r\n\r\nbody", skipping interim 1xx answers.
inline void split(Answer &a) {
    QByteArray rest = a.raw;
    while (rest.startsWith("HTTP/")) {
        const qsizetype end = rest.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = rest.left(end).split('\n');
        a.status = lines[0].split(' ').value(1).toInt();
        a.headers.clear();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0) a.headers.append({line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
        }
        rest = rest.mid(end + 4);
        if (a.status >= 200) break;
    }
    a.body = rest;
}

// Runs `program` (curl, or bash for a command text) with `args`; the loop turns meanwhile.
inline Answer run(const QString &program, const QStringList &args, int limitMs = 20000, const QByteArray &input = {}) {
    Answer a;
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000)) return a;
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < limitMs) QTest::qWait(5);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
        return a;
    }
    a.exitCode = p.exitCode();
    a.raw = p.readAllStandardOutput();
    a.errors = p.readAllStandardError();
    split(a);
    return a;
}

// curl -s -i with the extra arguments.
inline Answer curl(const QStringList &args, int limitMs = 20000) {
    return run(QStringLiteral("curl"), QStringList{"-s", "-S", "-i", "--max-time", "15"} + args, limitMs);
}

} // namespace curlclient
