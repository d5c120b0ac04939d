#include "presentation/screens/log_viewer/log_viewer_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QAbstractButton>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_connector.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/ai_assistant/ai_assistant_screen.h"
#include "presentation/screens/ai_assistant/chat_input.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"

namespace log_viewer_screen_test {

namespace {
using testawait::await;

QStringList textsOf(const QList<_LogLine> &lines) {
    QStringList out;
    for (const auto &l : lines) out << l.text;
    return out;
}

class LogViewerTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        AppStrings::setLanguage("en");
        hosts = &registry->get<SshProfileProvider>();
        connections = &registry->get<ConnectionProvider>();
        await(hosts->load(), 5000);
        await(connections->load(), 5000);
        knownHosts = std::make_shared<KnownHostsStore>(keys.filePath("known_hosts.json"));
    }
    void TearDown() override {
        window.reset();
        AppStrings::setLanguage("en");
        AppStoresTest::TearDown();
    }
    LogViewerScreen *screen() {
        window = std::make_unique<QWidget>();
        window->resize(1280, 860);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        LogViewerOptions options;
        auto known = knownHosts;
        auto prompt = this->prompt;
        options.connect = [known, prompt](const ConnectionProfile &p) {
            SshConnectParams params = SshConnector::paramsFor(p);
            params.knownHosts = known;
            params.hostKeyPrompt = prompt;
            return SshClient::connectTo(params);
        };
        options.pushAi = [this](AiAssistantScreen *ai) {
            ai->setParent(window.get());
            pushed = ai;
        };
        auto *s = new LogViewerScreen(options);
        layout->addWidget(s);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        return s;
    }
    // The harness's sshd as a saved SSH host, logged in by its key.
    SshProfile harnessHost(const testenv::Server &sshd, const QString &alias = "harness") {
        SshProfile p = SshProfile::create();
        p.alias = alias;
        p.host = sshd.host;
        p.port = sshd.port;
        p.username = sshd.user;
        p.password = sshd.password;
        p.useKey = !sshd.extra.isEmpty();
        p.privateKey = sshd.extra;
        await(hosts->add(p));
        return p;
    }
    bool waitForLine(LogViewerScreen *s, const QString &text, int ms = 15000) {
        return QTest::qWaitFor([&] { return textsOf(s->lines()).contains(text); }, ms);
    }
    template <typename T> T *find(const char *name) const { return window->findChild<T *>(QString::fromLatin1(name)); }

    SshProfileProvider *hosts = nullptr;
    ConnectionProvider *connections = nullptr;
    QTemporaryDir keys;
    std::shared_ptr<KnownHostsStore> knownHosts;
    std::shared_ptr<ProgrammableHostKeyPrompt> prompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
    std::unique_ptr<QWidget> window;
    QPointer<AiAssistantScreen> pushed;
};

TEST_F(LogViewerTest, ReplacesThePlaceholderAndStartsWithTheSyslogPath) {
    std::unique_ptr<QWidget> w(ToolScreens::create("log_viewer", {}));
    auto *s = qobject_cast<LogViewerScreen *>(w.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pathText(), "/var/log/syslog");
    EXPECT_FALSE(s->chosenServer());
    EXPECT_EQ(s->emptyText(), "Not connected to server");
}

TEST_F(LogViewerTest, ServerListNamesAndTheChosenServerAfterARedraw) {
    SshProfile bare = SshProfile::create();
    bare.host = "10.0.0.5";
    await(hosts->add(bare));
    SshProfile named = SshProfile::create();
    named.alias = "vps";
    named.host = "vps.example.org";
    await(hosts->add(named));
    ConnectionProfile sshOnly("c1", "", "SSH Only", "box.example.org", 22, "root", "");
    ConnectionProfile tunnelled("c2", "", "MySQL", "127.0.0.1", 3306, "app", "");
    tunnelled.useSsh = true;
    tunnelled.sshHost = "jump.example.org";
    ConnectionProfile plain("c3", "db", "PostgreSQL", "db.example.org", 5432, "app", "");
    for (const auto &p : {sshOnly, tunnelled, plain}) await(connections->addProfile(p));

    auto *s = screen();
    QStringList ids, names;
    for (const auto &p : s->_getSshProfiles()) {
        ids << p.id;
        names << LogViewerScreen::serverName(p);
    }
    EXPECT_EQ(ids.mid(2), QStringList({"c1", "c2"})) << "saved hosts first, then the SSH-capable connections";
    EXPECT_TRUE(ids.mid(0, 2).contains(bare.id) && ids.mid(0, 2).contains(named.id));
    EXPECT_TRUE(names.contains("10.0.0.5") && names.contains("vps"));
    EXPECT_EQ(names.mid(2), QStringList({"box.example.org", "jump.example.org"}));

    auto *box = find<QComboBox>("logServer");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->placeholderText(), "Select SSH server...");
    s->chooseServer(named.id);
    SshProfile other = SshProfile::create();
    other.alias = "aaa first";
    other.host = "a.example.org";
    await(hosts->add(other)); // the store changes and the list is made anew
    EXPECT_EQ(box->count(), 5);
    EXPECT_EQ(box->currentText(), "vps");
    EXPECT_EQ(s->chosenServer()->id, named.id);
    EXPECT_EQ(find<QLabel>("logServerName")->text(), "vps");
}

TEST_F(LogViewerTest, BufferCountsFilterPauseClearAndCopy) {
    auto *s = screen();
    QByteArray many;
    for (int i = 0; i < 2001; ++i) many += "GET /page/" + QByteArray::number(i) + " 200\n";
    s->_onData(many, false);
    EXPECT_EQ(s->lines().size(), 2000);
    EXPECT_EQ(s->lines().first().text, "GET /page/1 200");
    EXPECT_EQ(find<QLabel>("logCount")->text(), "2000 lines");

    s->_onData("ERROR db down\nwarn: slow\nError again\n", false);
    s->setFilterText("again");
    EXPECT_EQ(s->_errorCount(), 2) << "the badges count the whole buffer";
    EXPECT_EQ(s->_warnCount(), 1);
    EXPECT_EQ(find<QLabel>("logErrorBadge")->text(), "● 2");
    EXPECT_FALSE(find<QLabel>("logErrorBadge")->isHidden());
    EXPECT_EQ(find<QLabel>("logCount")->text(), "1 lines (filtered)");
    EXPECT_EQ(s->outputList()->model()->rowCount(), 1);

    s->setFilterText("ERROR");
    s->_copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "ERROR db down\nError again");

    s->setPaused(true);
    s->_onData("late error\n", true);
    EXPECT_EQ(s->lines().last(), (_LogLine{"late error", _LogLevel::error})) << "pause keeps adding";
    EXPECT_EQ(s->lines().size(), 2000);

    s->_onData("half", false);
    find<QPushButton>("logClear")->click();
    EXPECT_TRUE(s->lines().isEmpty());
    s->_onData("\n", false);
    EXPECT_TRUE(s->lines().isEmpty()) << "Clear drops the pending text too";
    EXPECT_EQ(find<QLineEdit>("logFilter")->text(), "ERROR") << "Clear keeps the filter";
    EXPECT_EQ(s->emptyText(), "Not connected to server");
    EXPECT_TRUE(find<QPushButton>("logAskAi")->isHidden());
}

TEST_F(LogViewerTest, AiGetsTheLastHundredLinesAndThePromptInTheCurrentLanguage) {
    for (const char *lang : {"en", "id"}) {
        AppStrings::setLanguage(lang);
        auto *s = screen();
        for (int i = 0; i < 150; ++i) s->_addLine(QStringLiteral("line %1").arg(i), _LogLevel::normal);
        find<QPushButton>("logAskAi")->click();
        ASSERT_TRUE(pushed) << lang;
        QStringList expected;
        for (int i = 50; i < 150; ++i) expected << QStringLiteral("line %1").arg(i);
        EXPECT_EQ(pushed->contextText(), "```log\n" + expected.join('\n') + "\n```");
        EXPECT_EQ(pushed->input()->toPlainText(), AppStrings::of("logview_ai_prompt", lang));
    }
    EXPECT_TRUE(AppStrings::of("logview_ai_prompt", "id").startsWith("Analisis log server"));
}

TEST_F(LogViewerTest, ATypedCommandIsUnsavedWorkUntilStreamed) {
    auto *s = screen();
    for (const auto &p : LogStream::presets()) {
        s->setPathText(p.command);
        EXPECT_FALSE(s->hasUnsavedChanges()) << p.label.toStdString();
    }
    auto *field = find<QLineEdit>("logPath");
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "journalctl -f -u nginx");
    EXPECT_EQ(s->pathText(), "journalctl -f -u nginx");
    EXPECT_TRUE(s->hasUnsavedChanges());
    // Leaving with the command pending asks: cancel stays, discard leaves and puts the path back.
    QSignalSpy left(s, &LogViewerScreen::backRequested);
    for (const char *button : {"unsavedCancel", "unsavedDiscard"}) {
        SCOPED_TRACE(button);
        find<QAbstractButton>("logBack")->click();
        ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, button, 5000));
        QTest::qWait(50);
    }
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(s->pathText(), "/var/log/syslog");
    EXPECT_FALSE(s->hasUnsavedChanges());
}

// ---- against the harness's sshd ----

TEST_F(LogViewerTest, FollowsAQuotedPathThenStopsWithoutALine) {
    WF_REQUIRE_SERVER(sshd, "sshd");
    QTemporaryDir dir(QDir::tempPath() + "/wf log XXXXXX");
    const QString path = dir.filePath("app's log.txt");
    // Readable by the harness's login user, who may not be this process's user.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    for (int i = 1; i <= 60; ++i) f.write("boot line " + QByteArray::number(i) + "\n");
    f.flush();
    const SshProfile host = harnessHost(sshd);
    auto *s = screen();
    s->chooseServer(host.id);
    s->setPathText(path);
    await(s->_connect(), 20000);
    ASSERT_TRUE(s->connected()) << textsOf(s->lines()).join('|').toStdString();
    EXPECT_EQ(find<QPushButton>("logMain")->text(), "Stop");
    EXPECT_TRUE(find<QWidget>("logConfig")->isHidden());
    ASSERT_TRUE(waitForLine(s, "boot line 60")) << textsOf(s->lines()).join('|').toStdString();
    f.write("fresh ERROR 1\nfresh line 2\n");
    f.flush();
    ASSERT_TRUE(waitForLine(s, "fresh line 2"));
    QStringList expected{"[Connected to " + sshd.host + " — Streaming: " + path + "]"};
    for (int i = 11; i <= 60; ++i) expected << "boot line " + QString::number(i);
    expected << "fresh ERROR 1" << "fresh line 2";
    EXPECT_EQ(textsOf(s->lines()), expected);
    EXPECT_EQ(s->lines().first().level, _LogLevel::info);
    EXPECT_EQ(s->_errorCount(), 1);

    s->setFilterText("no such text");
    EXPECT_EQ(s->emptyText(), "Waiting for logs...");
    s->setFilterText("");

    const qsizetype before = s->lines().size();
    find<QPushButton>("logMain")->click();
    EXPECT_FALSE(s->connected());
    QTest::qWait(300);
    EXPECT_EQ(s->lines().size(), before) << "Stop adds no line";
    EXPECT_EQ(find<QPushButton>("logMain")->text(), "Start Streaming");
}

TEST_F(LogViewerTest, CommandsRunAsTypedAndTheirEndIsShown) {
    WF_REQUIRE_SERVER(sshd, "sshd");
    const SshProfile host = harnessHost(sshd);
    // A burst of about 150 kB: many channel packets, all of them before the screen can take one.
    QList<_LogLine> burst;
    for (int i = 1; i <= 1500; ++i)
        burst.append({QStringLiteral("GET /api/orders?page=%1 served by worker 3 of the pool after a short wait").arg(i), _LogLevel::normal});
    struct Case {
        const char *name;
        QString command;
        QList<_LogLine> lines; // after the connected line
    } cases[] = {
        {"a burst arrives whole and in order", "seq -f 'GET /api/orders?page=%g served by worker 3 of the pool after a short wait' 1 1500",
         burst},
        {"ends by itself", "echo hi", {{"hi", _LogLevel::normal}}},
        {"a leading space makes a command", " /bin/echo leading", {{"leading", _LogLevel::normal}}},
        {"stderr lines are errors", "echo oops 1>&2; sleep 0.2; echo info ok",
         {{"oops", _LogLevel::error}, {"info ok", _LogLevel::info}}},
    };
    auto *s = screen();
    s->chooseServer(host.id);
    for (const auto &c : cases) {
        s->setPathText(c.command);
        await(s->_connect(), 20000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s->connected() && !s->connecting(); }, 15000)) << c.name;
        QList<_LogLine> expected = c.lines;
        expected.append({"[Stream ended / disconnected]", _LogLevel::info});
        EXPECT_EQ(s->lines().mid(1), expected) << c.name;
        EXPECT_EQ(find<QPushButton>("logMain")->text(), "Start Streaming") << c.name;
    }
}

// The presets that name no absolute path run as typed in the login's shell: "PM2 Log" finds the
// stand-in pm2 on the PATH of the fake-program sshd, "Laravel Log" reads a file relative to
// the login folder.
TEST_F(LogViewerTest, PresetCommandsRunAsTypedInTheLoginFolder) {
    WF_REQUIRE_SERVER(sshd, "sshd_fakebin");
    const struct passwd *login = ::getpwnam(sshd.user.toLocal8Bit().constData());
    ASSERT_NE(login, nullptr);
    const QDir home(QString::fromLocal8Bit(login->pw_dir));
    // The fixture goes where the preset looks; a folder already there is left as it was.
    const bool madeStorage = !home.exists("storage");
    ASSERT_TRUE(home.mkpath("storage/logs"));
    auto cleanup = qScopeGuard([&] {
        if (madeStorage) QDir(home.filePath("storage")).removeRecursively();
    });
    const QString token = QString::number(QDateTime::currentMSecsSinceEpoch());
    {
        QFile log(home.filePath("storage/logs/laravel.log"));
        ASSERT_TRUE(log.open(QIODevice::Append));
        log.write(("[2026-01-01 10:00:00] local.ERROR: cart " + token + " failed\n[2026-01-01 10:00:01] local.INFO: cart " +
                   token + " retried\n")
                      .toUtf8());
    }
    QFile::setPermissions(home.filePath("storage/logs/laravel.log"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);

    const SshProfile host = harnessHost(sshd, "fake programs");
    struct Case {
        const char *preset;
        QString command;
        QList<_LogLine> out; // stdout's lines, in order
        QString err;         // a line on stderr, empty for none
    } cases[] = {
        {"PM2 Log", "pm2 logs --raw",
         {{"api: Server listening on port 3000", _LogLevel::normal}, {"api: GET /health 200 1.2ms", _LogLevel::normal}},
         "worker: job 42 failed: timeout"},
        {"Laravel Log", "tail -f storage/logs/laravel.log",
         {{"[2026-01-01 10:00:00] local.ERROR: cart " + token + " failed", _LogLevel::error},
          {"[2026-01-01 10:00:01] local.INFO: cart " + token + " retried", _LogLevel::info}},
         {}},
    };
    auto *s = screen();
    s->chooseServer(host.id);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preset);
        QPushButton *button = nullptr;
        for (auto *b : window->findChildren<QPushButton *>("logPreset"))
            if (b->text().contains(QLatin1String(c.preset))) button = b;
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(s->pathText(), c.command);
        find<QPushButton>("logMain")->click();
        ASSERT_TRUE(waitForLine(s, c.out.last().text)) << textsOf(s->lines()).join('|').toStdString();
        if (!c.err.isEmpty()) {
            ASSERT_TRUE(waitForLine(s, c.err));
            EXPECT_TRUE(s->lines().contains(_LogLine{c.err, _LogLevel::error}));
        }
        // stdout and stderr race on their way here; the order holds within stdout.
        QList<_LogLine> got;
        for (const auto &l : s->lines())
            if (c.out.contains(l)) got << l;
        EXPECT_EQ(got, c.out);
        await(s->_disconnect(), 10000);
    }
    // The stand-in notes its arguments beside itself: the words arrived as typed.
    QFile calls(QFileInfo(sshd.extra).dir().filePath("fakebin/pm2.calls"));
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    EXPECT_EQ(calls.readAll().trimmed().split('\n').last(), "logs --raw");
}

TEST_F(LogViewerTest, ALostConnectionShowsItsReasonAndStreamsAgain) {
    WF_REQUIRE_SERVER(sshd, "sshd");
    const SshProfile host = harnessHost(sshd);
    auto *s = screen();
    s->chooseServer(host.id);
    // The shell tells the pid of its sshd session process, then follows a file that never ends.
    s->setPathText("echo pid $PPID; exec tail -f /dev/null");
    await(s->_connect(), 20000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->lines().size() >= 2; }, 15000));
    const QString pidLine = s->lines().at(1).text;
    ASSERT_TRUE(pidLine.startsWith("pid ")) << pidLine.toStdString();
    ASSERT_EQ(::kill(pidLine.mid(4).toInt(), SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s->connected(); }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->lines().size() >= 4; }, 5000)) << textsOf(s->lines()).join('|').toStdString();
    EXPECT_EQ(s->lines().at(2).text, "[Stream ended / disconnected]");
    EXPECT_TRUE(s->lines().at(3).text.startsWith("[Connection lost: ")) << s->lines().at(3).text.toStdString();
    EXPECT_GT(s->lines().at(3).text.size(), QString("[Connection lost: ]").size()) << "the reason follows";
    EXPECT_EQ(find<QPushButton>("logMain")->text(), "Start Streaming");

    s->setPathText("echo again");
    find<QPushButton>("logMain")->click();
    ASSERT_TRUE(waitForLine(s, "again"));
}

TEST_F(LogViewerTest, RefusedLoginsAndChangedHostKeysEndInTheFailedLine) {
    WF_REQUIRE_SERVER(sshd, "sshd");
    SshProfile wrong = harnessHost(sshd, "wrong password");
    wrong.useKey = false;
    wrong.privateKey.clear();
    wrong.password = "definitely-wrong";
    await(hosts->update(wrong));
    const SshProfile good = harnessHost(sshd, "changed key");
    auto *s = screen();

    s->chooseServer(wrong.id);
    await(s->_connect(), 20000);
    ASSERT_EQ(s->lines().size(), 1);
    EXPECT_TRUE(s->lines().first().text.startsWith("[Connection failed: ")) << s->lines().first().text.toStdString();
    EXPECT_FALSE(s->lines().first().text.contains("definitely-wrong"));
    EXPECT_FALSE(s->connected() || s->connecting());

    ASSERT_TRUE(knownHosts->remember(sshd.host, sshd.port, "ssh-ed25519", "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    s->chooseServer(good.id);
    await(s->_connect(), 20000);
    ASSERT_EQ(s->lines().size(), 1);
    EXPECT_TRUE(s->lines().first().text.startsWith("[Connection failed: ")) << s->lines().first().text.toStdString();
    const auto stored = knownHosts->lookup(sshd.host, sshd.port);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().fingerprint, "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA") << "a changed key is never taken silently";
    EXPECT_EQ(find<QPushButton>("logMain")->text(), "Start Streaming");
}


// With WF_SCREENSHOT set, the screen is saved at 1280 x 860 in both themes while streaming (a
// filter set, both badges shown) and while not connected, for a person to look at.
TEST_F(LogViewerTest, StreamingAndIdleAreSavedForAPersonToLookAt) {
    if (qEnvironmentVariable("WF_SCREENSHOT").isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT not set";
    WF_REQUIRE_SERVER(sshd, "sshd");
    const SshProfile host = harnessHost(sshd, "vps-jakarta");
    const QString script = "for i in 1 2 3 4 5 6 7 8; do echo \"$(date +%T) nginx: GET /api/orders/$i 200\"; done;"
                           " echo 'PHP Warning: deprecated each() in /srv/app/cart.php'; echo 'worker: INFO queue drained';"
                           " echo 'ERROR upstream timed out (110) while reading /api/orders'; echo 'notice: reload done' 1>&2;"
                           " exec tail -f /dev/null";
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        auto save = [&](const char *what) {
            QTest::qWait(200);
            QDir().mkpath(QFileInfo(qEnvironmentVariable("WF_SCREENSHOT")).absolutePath());
            window->grab().save(qEnvironmentVariable("WF_SCREENSHOT").replace(".png", QStringLiteral("-%1-%2.png").arg(what, dark ? "dark" : "light")));
        };
        auto *s = screen();
        s->chooseServer(host.id);
        s->setPathText("/var/log/nginx/error.log");
        save("idle");
        s->setPathText(script);
        await(s->_connect(), 20000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->_errorCount() >= 2 && s->_warnCount() >= 1; }, 15000));
        s->setFilterText("api");
        save("streaming");
        await(s->_disconnect(), 10000);
        window.reset();
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace log_viewer_screen_test
