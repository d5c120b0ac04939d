#pragma once
// Pictures made at test time with ImageMagick, and the outside tools (identify, gifsicle,
// pngcheck, jq) that check what our codec wrote. Every run has a 30 s bound.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace image_fixtures {

struct ToolRun {
    int exitCode = -1;
    QString out;
};

inline ToolRun runTool(const QString &program, const QStringList &args, const QByteArray &input = {}) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(30000)) return {};
    if (!input.isEmpty()) process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
}

// convert <args...> <path>; answers the path, or empty when ImageMagick failed.
inline QString makePicture(const QString &path, const QStringList &args) {
    const ToolRun run = runTool(QStringLiteral("convert"), QStringList(args) << path);
    return run.exitCode == 0 ? path : QString();
}

inline QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// identify -format <format> of the file's first frame, e.g. "%m %w %h".
inline QString identify(const QString &path, const QString &format = QStringLiteral("%m %wx%h")) {
    return runTool(QStringLiteral("identify"), {QStringLiteral("-format"), format, path + QStringLiteral("[0]")}).out.trimmed();
}

} // namespace image_fixtures
