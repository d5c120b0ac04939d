#pragma once
// Real readers from Debian run on the exchange files: xmllint, rsvg-convert and poppler's
// pdfinfo, pdfimages and pdftoppm. Every run is bounded.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace diagram_exchange_tools {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ToolRun runTool(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    ToolRun r;
    if (!p.waitForStarted(5000)) {
        r.err = "did not start: " + program.toUtf8();
        return r;
    }
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
        r.err = "timed out";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

inline QString writeTemp(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// xmllint --noout accepts the file.
inline void expectWellFormed(const QByteArray &bytes, const char *what) {
    QTemporaryDir dir;
    const QString path = writeTemp(dir, QStringLiteral("file.xml"), bytes);
    const ToolRun r = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    EXPECT_EQ(r.exitCode, 0) << what << ": " << r.err.toStdString();
}

} // namespace diagram_exchange_tools
