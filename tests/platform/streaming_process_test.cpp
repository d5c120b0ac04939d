#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "platform/streaming_process.h"
#include "support/process_groups.h"

namespace streaming_process_test {

namespace {

// What a run reported, in arrival order.
struct Recorder {
    QByteArray out, err;
    QList<QByteArray> outChunks;
    std::optional<int> exitCode;
    bool crashed = false;
    QString failure;
    bool ended() const { return exitCode.has_value() || !failure.isEmpty(); }

    void attach(StreamingProcess *p) {
        QObject::connect(p, &StreamingProcess::standardOutput, [this](const QByteArray &b) {
            out += b;
            outChunks << b;
        });
        QObject::connect(p, &StreamingProcess::standardError, [this](const QByteArray &b) { err += b; });
        QObject::connect(p, &StreamingProcess::finished, [this](int code, bool c) {
            exitCode = code;
            crashed = c;
        });
        QObject::connect(p, &StreamingProcess::failed, [this](const QString &m) { failure = m; });
    }
    bool waitEnd(int ms = 15000) {
        return QTest::qWaitFor([this] { return ended(); }, ms);
    }
};

TEST(StreamingProcess, StreamsBothOutputsAndTheExitCodeInTheGivenFolderAndEnvironment) {
    QTemporaryDir dir;
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("WF_ONLY"), QStringLiteral("yes"));
    StreamingProcess p(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QStringLiteral("echo \"$WF_ONLY $HOME\"; pwd; echo oops >&2; exit 7")});
    p.setWorkingDirectory(dir.path());
    p.setEnvironment(env);
    Recorder r;
    r.attach(&p);
    p.start();
    ASSERT_TRUE(r.waitEnd());
    // The environment is replaced whole: HOME was not given.
    EXPECT_EQ(r.out, "yes \n" + QDir(dir.path()).canonicalPath().toUtf8() + "\n");
    EXPECT_EQ(r.err, "oops\n");
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_FALSE(r.crashed);
}

TEST(StreamingProcess, OutputArrivesWhileTheChildStillRuns) {
    StreamingProcess p(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo first; sleep 30")});
    Recorder r;
    r.attach(&p);
    p.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.out == "first\n"; }, 10000));
    EXPECT_FALSE(r.ended());
    EXPECT_TRUE(p.isRunning());
}

TEST(StreamingProcess, StandardInputIsEmptyAndTheChildLeadsAGroupWithoutATerminal) {
    StreamingProcess p(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("read answer; echo \"read:$? [$answer]\"; ps -o pgid=,tty= -p $$; echo $$")});
    Recorder r;
    r.attach(&p);
    p.start();
    ASSERT_TRUE(r.waitEnd());
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    EXPECT_EQ(lines[0], "read:1 []"); // end of input at once, nothing waits
    const QStringList groupAndTty = lines[1].simplified().split(u' ');
    ASSERT_EQ(groupAndTty.size(), 2);
    EXPECT_EQ(groupAndTty[0], lines[2]);
    EXPECT_EQ(groupAndTty[1], "?");
    EXPECT_EQ(QString::number(p.processId()), lines[2]);
}

TEST(StreamingProcess, StopEndsTheWholeGroupAndReportsTheSignal) {
    // The shell starts two children; a plain SIGTERM to the shell alone would leave them.
    StreamingProcess p(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60 & sleep 61 & echo up; wait")});
    Recorder r;
    r.attach(&p);
    p.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.out == "up\n"; }, 10000));
    const qint64 group = p.processId();
    ASSERT_EQ(testprocs::groupMembers(group).size(), 3);
    p.stop();
    ASSERT_TRUE(r.waitEnd());
    EXPECT_TRUE(r.crashed);
    EXPECT_EQ(r.exitCode, SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return testprocs::groupMembers(group).isEmpty(); }, 5000))
        << testprocs::groupMembers(group).size();
}

TEST(StreamingProcess, WhatIgnoresTheTerminateSignalIsKilledAfterTheGrace) {
    // Ignored signals stay ignored across exec, so the sleep ignores SIGTERM as its shell does.
    StreamingProcess p(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QStringLiteral("trap '' TERM; sleep 60 & echo up; wait; wait")});
    p.setStopGraceMs(300);
    Recorder r;
    r.attach(&p);
    p.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.out == "up\n"; }, 10000));
    const qint64 group = p.processId();
    p.stop();
    QTest::qWait(100);
    EXPECT_FALSE(r.ended());
    ASSERT_TRUE(r.waitEnd());
    EXPECT_TRUE(r.crashed);
    EXPECT_EQ(r.exitCode, SIGKILL);
    EXPECT_TRUE(QTest::qWaitFor([&] { return testprocs::groupMembers(group).isEmpty(); }, 5000));
}

TEST(StreamingProcess, AProgramThatCannotStartFailsWithItsReason) {
    for (const auto &[program, folder] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("/nonexistent/wf-no-such-program"), QString()},
             {QStringLiteral("/bin/sh"), QStringLiteral("/nonexistent/wf-no-such-folder")}}) {
        StreamingProcess p(program, {QStringLiteral("-c"), QStringLiteral("true")});
        p.setWorkingDirectory(folder);
        Recorder r;
        r.attach(&p);
        p.start();
        ASSERT_TRUE(r.waitEnd()) << program.toStdString();
        EXPECT_FALSE(r.failure.isEmpty());
        EXPECT_FALSE(r.exitCode.has_value());
        EXPECT_FALSE(p.isRunning());
        p.stop(); // nothing to stop
    }
}

TEST(StreamingProcess, ARunThatDeletesItselfGoesOnceItsStoppedGroupIsDealtWith) {
    auto *p = new StreamingProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo up; sleep 60")});
    p->setDeleteWhenDone(true);
    p->setStopGraceMs(200);
    QPointer<StreamingProcess> alive(p);
    Recorder r;
    r.attach(p);
    p->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.out == "up\n"; }, 10000));
    const qint64 group = p->processId();
    p->stop();
    ASSERT_TRUE(r.waitEnd());
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
    EXPECT_TRUE(testprocs::groupMembers(group).isEmpty());
}

TEST(StreamingProcess, DeletingARunningProcessKillsItsGroup) {
    qint64 group = 0;
    {
        StreamingProcess p(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60 & echo up; wait")});
        Recorder r;
        r.attach(&p);
        p.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.out == "up\n"; }, 10000));
        group = p.processId();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return testprocs::groupMembers(group).isEmpty(); }, 5000));
}

} // namespace

} // namespace streaming_process_test
