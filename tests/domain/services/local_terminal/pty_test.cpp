#include "domain/services/local_terminal/pty.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <locale.h>

#include "domain/services/terminal/terminal_emulator.h"
#include "local_terminal_fakes.h"
#include "platform/process_table.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"

namespace pty_test {

using namespace lterm;

bool waitUntil(const std::function<bool()> &done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QString screen(const Pty &p) {
    p.terminal()->flush();
    return TerminalCopyUtil::terminalScreenText(*p.terminal());
}

// Alive and not a zombie.
bool running(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = f.readAll();
    return ProcessTableReader::parseStat(line) && line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

bool isZombieOfOurs(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = f.readAll();
    const auto s = ProcessTableReader::parseStat(line);
    return s && s->parent == QCoreApplication::applicationPid() && line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

class PtyTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    // The system's context with a private HOME and the given shell.
    LocalShellContext context(const QString &shell) {
        LocalShellContext c = LocalShellContext::system();
        c.environment.insert("HOME", home.path());
        c.environment.insert("SHELL", shell);
        c.environment.insert("PS1", "$ ");
        c.environment.remove("LANG");
        c.environment.remove("ENV");
        return c;
    }
};

TEST_F(PtyTest, ShellEchoesFollowsResizeAndStaysAfterItExits) {
    Pty pane("t0", "A", std::nullopt, context("/bin/sh"));
    ASSERT_TRUE(pane.pty());
    EXPECT_TRUE(pane.isAlive());
    EXPECT_EQ(pane.title(), "Terminal A");
    pane.writeLine("echo hi-$((40+2)); pwd");
    ASSERT_TRUE(waitUntil([&] { return screen(pane).contains("hi-42"); })) << screen(pane).toStdString();
    EXPECT_TRUE(screen(pane).contains(QFileInfo(home.path()).canonicalFilePath()) || screen(pane).contains(home.path()));

    pane.writeLine("stty size");
    ASSERT_TRUE(waitUntil([&] { return screen(pane).contains("24 80"); })) << "80 x 24 before the first resize";
    pane.terminal()->resize(100, 30);
    pane.writeLine("stty size");
    ASSERT_TRUE(waitUntil([&] { return screen(pane).contains("30 100"); })) << screen(pane).toStdString();

    const qint64 pid = pane.pty()->processId();
    pane.writeLine("exit");
    ASSERT_TRUE(waitUntil([&] { return !running(pid) && !isZombieOfOurs(pid); }));
    EXPECT_TRUE(pane.isAlive()) << "an ended shell leaves its pane as it was";
    EXPECT_FALSE(screen(pane).contains("Failed"));
}

TEST_F(PtyTest, LangFallbackAndWorkingFolder) {
    const bool enUs = [] {
        const locale_t l = newlocale(LC_ALL_MASK, "en_US.UTF-8", locale_t(nullptr));
        if (l) freelocale(l);
        return l != locale_t(nullptr);
    }();
    QDir(home.path()).mkdir("proj");
    struct Case {
        std::optional<QString> lang;
        QString expected;
    } cases[] = {{std::nullopt, enUs ? "en_US.UTF-8" : "C.UTF-8"}, {QString("de_DE.UTF-8"), "de_DE.UTF-8"}};
    for (const Case &c : cases) {
        LocalShellContext ctx = context("/bin/sh");
        if (c.lang) ctx.environment.insert("LANG", *c.lang);
        Pty pane("t0", "A", home.filePath("proj"), ctx);
        pane.writeLine("echo \"L=$LANG T=$TERM C=$COLORTERM D=${PWD##*/}\"");
        const QString want = "L=" + c.expected + " T=xterm-256color C=truecolor D=proj";
        EXPECT_TRUE(waitUntil([&] { return screen(pane).contains(want); })) << screen(pane).toStdString();
    }
}

TEST_F(PtyTest, MissingShellStartsShAndMissingProgramShowsTheFailure) {
    Pty fallback("t0", "A", std::nullopt, context(home.filePath("no-such-shell")));
    ASSERT_TRUE(fallback.pty());
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(fallback.pty()->processId())).canonicalFilePath();
    EXPECT_EQ(exe, QFileInfo("/bin/sh").canonicalFilePath());

    LocalShellContext broken = context(home.filePath("no-such-shell"));
    broken.fallbackShell = home.filePath("no-sh-either");
    Pty failed("t0", "A", std::nullopt, broken);
    EXPECT_FALSE(failed.pty());
    EXPECT_FALSE(failed.isAlive());
    const QString text = screen(failed);
    EXPECT_TRUE(text.startsWith("Failed to start PTY: cannot start " + home.filePath("no-sh-either") + "\n\nexecve(\"" +
                                home.filePath("no-sh-either") + "\"): No such file or directory"))
        << text.toStdString();
    failed.writeLine("echo never");
    EXPECT_EQ(screen(failed), text);

    Pty noFolder("t0", "A", home.filePath("gone"), context("/bin/sh"));
    EXPECT_FALSE(noFolder.pty());
    EXPECT_TRUE(screen(noFolder).contains("chdir(\"" + home.filePath("gone") + "\"): No such file or directory"));
}

TEST_F(PtyTest, ACharacterSplitAcrossReadsArrivesWhole) {
    Pty pane("t0", "A", std::nullopt, context("/bin/sh"));
    pane.startRecording();
    // The euro sign's first two bytes, a pause long enough for a read of their own, the third.
    pane.writeLine("printf 'x\\342\\202'; sleep 0.4; printf '\\254y\\n'");
    ASSERT_TRUE(waitUntil([&] { return pane.recordedLog().contains("x€y"); })) << pane.recordedLog().toStdString();
    EXPECT_FALSE(pane.recordedLog().contains(QChar(0xFFFD)));
    EXPECT_TRUE(screen(pane).contains("x€y")) << screen(pane).toStdString();
    pane.stopRecording();
    pane.writeLine("echo after");
    ASSERT_TRUE(waitUntil([&] { return screen(pane).contains("\nafter"); }));
    EXPECT_FALSE(pane.recordedLog().contains("\nafter"));
}

TEST_F(PtyTest, RecordingKeepsTheRawOutputAcrossAStopAndAppendsWhenStartedAgain) {
    Pty pane("t0", "A", std::nullopt, context("/bin/sh"));
    EXPECT_FALSE(pane.recording());
    EXPECT_FALSE(pane.hasRecordedLog());
    pane.startRecording();
    pane.writeLine("printf '\\033[31mred\\033[0m\\n'");
    ASSERT_TRUE(waitUntil([&] { return pane.recordedLog().contains("\x1b[31mred\x1b[0m"); })) << pane.recordedLog().toStdString();
    pane.stopRecording();
    const QString kept = pane.recordedLog();
    pane.writeLine("echo unseen-$((40+2))");
    ASSERT_TRUE(waitUntil([&] { return screen(pane).contains("unseen-42"); }));
    EXPECT_EQ(pane.recordedLog(), kept);
    pane.startRecording();
    pane.writeLine("echo again-$((40+3))");
    ASSERT_TRUE(waitUntil([&] { return pane.recordedLog().contains("again-43"); }));
    EXPECT_TRUE(pane.recordedLog().startsWith(kept));
    EXPECT_FALSE(pane.recordedLog().contains("unseen-42"));

    // An SSH pane's recording is its session's.
    ltermtest::FakeSshFactory factory;
    auto ssh = Pty::ssh("t1", "B", ConnectionProfile("p", "box", "SSH Only", "h", 22, "u", "x"), QString("ssh_p"));
    ASSERT_EQ(factory.made.size(), 1);
    ltermtest::FakeSshSession *session = factory.made.first();
    ssh->startRecording();
    EXPECT_TRUE(session->recording);
    EXPECT_TRUE(ssh->recording());
    session->record = "remote output";
    EXPECT_EQ(ssh->recordedLog(), "remote output");
    EXPECT_TRUE(ssh->hasRecordedLog());
    session->recording = false; // stopped elsewhere: the pane follows
    EXPECT_FALSE(ssh->recording());
    ssh->dispose();
}

TEST_F(PtyTest, DisposeEndsAnInteractiveBashAndItsJob) {
    if (!QFileInfo::exists("/bin/bash")) GTEST_SKIP() << "no bash";
    ForkPty::setKillGraceMs(300);
    auto pane = std::make_unique<Pty>("t0", "A", std::nullopt, context("/bin/bash"));
    ASSERT_TRUE(pane->pty());
    const qint64 bash = pane->pty()->processId();
    pane->writeLine("sleep 1000");
    qint64 sleeper = 0;
    ASSERT_TRUE(waitUntil([&] {
        const auto table = ProcessTableReader::read();
        for (qint64 child : table->children.value(bash))
            if (table->names.value(child) == "sleep") sleeper = child;
        return sleeper != 0;
    }));
    pane->dispose();
    EXPECT_TRUE(waitUntil([&] { return !running(bash) && !running(sleeper); }));
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(bash)); })) << "bash is reaped";
    pane.reset();
    ForkPty::setKillGraceMs(1000);
}

// ---- SSH panes ------------------------------------------------------------------------------

ConnectionProfile sshProfile() {
    ConnectionProfile p("p1", "", "", "", 0, "", "");
    p.engine = "SSH Only";
    p.host = "db.example";
    p.port = 2222;
    p.username = "deploy";
    return p;
}

QString lineAt(const TerminalEmulator &e, const QString &needle, int *column = nullptr, int *row = nullptr) {
    for (int r = 0; r < e.lineCount(); ++r) {
        QString text;
        for (int c = 0; c < e.line(r).length(); ++c) text += e.line(r).cellText(c).isEmpty() ? " " : e.line(r).cellText(c);
        if (const int at = int(text.indexOf(needle)); at >= 0) {
            if (column) *column = at;
            if (row) *row = r;
            return text.trimmed();
        }
    }
    return {};
}

TEST(PtySshTest, ConnectingLinesStatesAndReconnect) {
    ltermtest::FakeSshFactory factory;
    auto pane = Pty::ssh("t1", "B", sshProfile(), QString("ssh_p1"));
    ASSERT_EQ(factory.made.size(), 1);
    ltermtest::FakeSshSession *s = factory.made.first();
    EXPECT_EQ(pane->terminal(), &s->emulator);
    EXPECT_EQ(pane->controller(), &s->selectionController);
    EXPECT_EQ(pane->sshState(), SshPaneState::connecting);
    EXPECT_EQ(pane->title(), "deploy@db.example:2222");
    int col = 0, row = 0;
    EXPECT_EQ(lineAt(s->emulator, "▸", &col, &row), "▸ Connecting to deploy@db.example:2222 …");
    EXPECT_EQ(s->emulator.line(row).cell(col).pen.foreground, TerminalColor::indexed(6)) << "cyan";

    QList<SshPaneState> seen;
    QObject::connect(pane.get(), &Pty::sshStateChanged, [&](SshPaneState st) { seen << st; });
    pane->writeLine("ls");
    EXPECT_TRUE(s->written.isEmpty()) << "no shell yet";
    s->settle(false, "Connection refused");
    ASSERT_TRUE(waitUntil([&] { return pane->sshState() == SshPaneState::failed; }));
    EXPECT_EQ(lineAt(s->emulator, "✗", &col, &row), "✗ Connection refused");
    EXPECT_EQ(s->emulator.line(row).cell(col).pen.foreground, TerminalColor::indexed(1)) << "red";
    EXPECT_FALSE(pane->isAlive());

    s->emulator.resize(120, 40);
    QFuture<void> again = pane->connectSsh(true);
    EXPECT_EQ(s->drops, 1);
    EXPECT_EQ(pane->sshState(), SshPaneState::connecting);
    s->settle(true);
    ASSERT_TRUE(waitUntil([&] { return again.isFinished(); }));
    EXPECT_EQ(pane->sshState(), SshPaneState::connected);
    EXPECT_EQ(seen, (QList<SshPaneState>{SshPaneState::failed, SshPaneState::connecting, SshPaneState::connected}));
    EXPECT_EQ(s->resizes, (QList<QPair<int, int>>{{120, 40}}));
    EXPECT_TRUE(pane->isAlive());

    pane->writeLine("ls -la");
    pane->writeRaw("'/a b'");
    EXPECT_EQ(s->written, QByteArray("ls -la\r'/a b'"));
}

TEST(PtySshTest, DisposedWhileConnectingWritesNothingMore) {
    ltermtest::FakeSshFactory factory;
    auto pane = Pty::ssh("t0", "A", sshProfile(), std::nullopt);
    ltermtest::FakeSshSession *s = factory.made.first();
    pane->dispose();
    EXPECT_EQ(s->disposes, 1);
    s->settle(false, "late failure");
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->sshState(), SshPaneState::connecting);
    EXPECT_TRUE(lineAt(s->emulator, "late failure").isEmpty());
    EXPECT_EQ(s->connects, 1);
    pane->connectSsh(true);
    EXPECT_EQ(s->connects, 1) << "a disposed pane does not connect again";
}

TEST(PtySshTest, HostLabels) {
    auto profile = [](QString engine, QString host, int port, QString user, std::optional<QString> sshHost, int sshPort,
                      std::optional<QString> sshUser) {
        ConnectionProfile p("p1", "", "", "", 0, "", "");
        p.engine = engine;
        p.host = host;
        p.port = port;
        p.username = user;
        p.sshHost = sshHost;
        p.sshPort = sshPort;
        p.sshUsername = sshUser;
        return p;
    };
    struct Case {
        ConnectionProfile p;
        const char *label;
    } cases[] = {
        {profile("SSH Only", "h", 22, "me", QString("ignored"), 2200, QString("other")), "me@h:22"},
        {profile("SSH Only", "h", 22, "", std::nullopt, 22, std::nullopt), "h:22"},
        {profile("PostgreSQL", "db", 5432, "pg", QString("bastion"), 2022, QString("jump")), "jump@bastion:2022"},
        {profile("PostgreSQL", "db", 5432, "pg", std::nullopt, 22, std::nullopt), "pg@db:22"},
    };
    for (const Case &c : cases) EXPECT_EQ(Pty::hostLabelOf(c.p), c.label);

    ConnectionProfile named = sshProfile();
    named.alias = "prod";
    auto pane = Pty::ssh("t0", "A", named, std::nullopt);
    EXPECT_EQ(pane->title(), "prod");
    EXPECT_FALSE(pane->session()) << "no SSH session type registered";
    EXPECT_EQ(pane->sshState(), SshPaneState::connecting);
    EXPECT_FALSE(pane->isAlive());
}

TEST(PtyWriteTest, LocalLineEndingIsLineFeed) {
    auto log = std::make_shared<ltermtest::FakePtyLog>();
    Pty pane("t0", "A", std::nullopt, ltermtest::fakeContext(log));
    auto *fake = static_cast<ltermtest::FakePty *>(pane.pty());
    pane.writeLine("make test");
    pane.writeRaw("ü");
    EXPECT_EQ(fake->written, QByteArray("make test\n\xc3\xbc"));
    EXPECT_EQ(log->launches.first().arguments, QStringList{"-l"});
    pane.dispose();
    pane.writeLine("late");
    EXPECT_EQ(fake->written, QByteArray("make test\n\xc3\xbc"));
    EXPECT_EQ(log->ended.size(), 1);
}

} // namespace pty_test
