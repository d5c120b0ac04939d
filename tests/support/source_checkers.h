#pragma once
// The languages' own tools, run on generated source texts: each answers std::nullopt when
// the text parses, else the tool's complaint. A tool that is not installed answers
// "unavailable: " + its name, which the caller turns into a skip (a failure on CI).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>

#include "support/test_env.h"

namespace sourcecheck {

inline QString writeSource(const QTemporaryDir &dir, const QString &name, const QString &text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
    return path;
}

// Runs the program with arguments (bounded by 60 s); nullopt on exit code 0.
inline std::optional<QString> runChecker(const QString &program, const QStringList &args, const QString &workDir = QString()) {
    const QString exe = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")});
    if (exe.isEmpty()) return QStringLiteral("unavailable: ") + program;
    QProcess p;
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return program + QStringLiteral(" did not finish");
    }
    const QString out = QString::fromUtf8(p.readAll());
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return std::nullopt;
    return program + QStringLiteral(": ") + out;
}

inline std::optional<QString> php(const QString &text) {
    QTemporaryDir dir;
    return runChecker(QStringLiteral("php"), {QStringLiteral("-l"), writeSource(dir, QStringLiteral("gen.php"), text)});
}

inline std::optional<QString> go(const QString &text) {
    QTemporaryDir dir;
    return runChecker(QStringLiteral("gofmt"), {QStringLiteral("-e"), writeSource(dir, QStringLiteral("gen.go"), text)});
}

inline std::optional<QString> node(const QString &text) {
    QTemporaryDir dir;
    return runChecker(QStringLiteral("node"), {QStringLiteral("--check"), writeSource(dir, QStringLiteral("gen.js"), text)});
}

// tsc over the text; `typeOrmStubs` adds a declaration of the three TypeORM decorators.
inline std::optional<QString> typeScript(const QString &text, bool typeOrmStubs = false) {
    QTemporaryDir dir;
    QStringList args{QStringLiteral("--noEmit"), QStringLiteral("--experimentalDecorators"), QStringLiteral("--target"),
                     QStringLiteral("es2020"), writeSource(dir, QStringLiteral("gen.ts"), text)};
    if (typeOrmStubs)
        args << writeSource(dir, QStringLiteral("typeorm.d.ts"),
                            QStringLiteral("declare module 'typeorm' {\n"
                                           "  export function Entity(name?: string): ClassDecorator;\n"
                                           "  export function PrimaryGeneratedColumn(): PropertyDecorator;\n"
                                           "  export function Column(options?: object): PropertyDecorator;\n"
                                           "}\n"));
    return runChecker(QStringLiteral("tsc"), args);
}

// Imports the model with the system's python3 and SQLAlchemy; the table must be in the
// metadata afterwards, so SQLAlchemy really built it.
inline std::optional<QString> sqlAlchemy(const QString &text, const QString &table) {
    QTemporaryDir dir;
    writeSource(dir, QStringLiteral("genmodel.py"), text);
    const QString check = writeSource(dir, QStringLiteral("check.py"),
                                      QStringLiteral("import sys\nsys.path.insert(0, sys.argv[1])\nimport genmodel\n"
                                                     "assert sys.argv[2] in genmodel.Base.metadata.tables, "
                                                     "list(genmodel.Base.metadata.tables)\n"));
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python)) return QStringLiteral("unavailable: python3");
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import sqlalchemy")});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) return QStringLiteral("unavailable: python3-sqlalchemy");
    return runChecker(python, {check, dir.path(), table});
}

} // namespace sourcecheck

// Fails with the tool's complaint; skips (fails on CI) when the tool is not installed.
#define WF_EXPECT_PARSES(check, text)                                                                                            \
    do {                                                                                                                         \
        const std::optional<QString> wf_complaint = (check);                                                                     \
        if (wf_complaint && wf_complaint->startsWith(QLatin1String("unavailable: "))) {                                         \
            if (testenv::onCi()) FAIL() << wf_complaint->toStdString();                                                          \
            GTEST_SKIP() << wf_complaint->toStdString();                                                                         \
        }                                                                                                                        \
        EXPECT_FALSE(wf_complaint.has_value()) << wf_complaint.value_or(QString()).toStdString() << "\n---\n"                    \
                                               << QString(text).toStdString();                                                   \
    } while (0)
