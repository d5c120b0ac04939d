#pragma once
// Runs a short Python 3 script as an oracle: the input on stdin, its stdout back. An empty
// optional when python3 is missing (the caller skips); a bounded wait either way.
#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <optional>

namespace testpy {

inline QString pythonProgram() {
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty()) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    return python;
}

inline std::optional<QByteArray> runPython(const QString &script, const QByteArray &input) {
    const QString python = pythonProgram();
    if (python.isEmpty()) return std::nullopt;
    QProcess py;
    py.start(python, {QStringLiteral("-c"), script});
    if (!py.waitForStarted(15000)) return std::nullopt;
    py.write(input);
    py.closeWriteChannel();
    if (!py.waitForFinished(60000)) {
        py.kill();
        py.waitForFinished(5000);
        return QByteArray();
    }
    return py.readAllStandardOutput();
}

} // namespace testpy
