// The code editor's runs: the options a project offers, how a command line reaches the shell,
// how output becomes run-log lines, and Stop, with real programs (dash, php, node and npm) run
// in project folders made at test time.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "../../../domain/services/local_terminal/local_terminal_fakes.h"
#include "code_editor_screen_base.h"
#include "core/l10n/app_strings.h"
#include "platform/streaming_process.h"
#include "presentation/screens/code_editor/code_editor_run_log.h"
#include "presentation/screens/code_editor/code_editor_run_rules.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/await.h"
#include "support/loopback_peers.h"
#include "support/process_groups.h"
#include "support/test_env.h"

namespace code_editor_run_test {

namespace {

using namespace CodeEditorRun;

const QString kRule = QString(50, QChar(0x2500));

void writeFile(const QString &path, const QByteArray &bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool portAccepts(int port) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    return s.waitForConnected(300);
}

// Whether the test's own HTTP server answers on the port with its "ok".
bool answersOk(int port) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!s.waitForConnected(300)) return false;
    s.write("GET / HTTP/1.0\r\n\r\n");
    QByteArray got;
    while (s.waitForReadyRead(2000)) got += s.readAll();
    return got.startsWith("HTTP/1.") && got.endsWith("\r\n\r\nok");
}

TEST(CodeEditorRunRules, TheOptionsFollowTheProjectsMarkerFiles) {
    struct Case {
        QStringList markers;
        QStringList commands;
    };
    const QString custom = kCustomCommand;
    const std::vector<Case> cases = {
        {{}, {custom}},
        {{"artisan", "index.php"},
         {"php artisan serve", "php artisan migrate", "php artisan migrate:fresh --seed", "php artisan queue:work", custom}},
        {{"artisan", "package.json", "composer.json"},
         {"php artisan serve", "php artisan migrate", "php artisan migrate:fresh --seed", "php artisan queue:work", "npm run dev",
          "npm install", "composer install", custom}},
        {{"index.php"}, {"php -S localhost:8080", custom}},
    };
    for (const Case &c : cases) {
        QStringList asked;
        const auto options = runOptions("/p", [&](const QString &path) {
            asked << path;
            return c.markers.contains(path.mid(3));
        });
        QStringList commands;
        for (const RunOption &o : options) commands << o.command;
        EXPECT_EQ(commands, c.commands) << c.markers.join(',').toStdString();
        EXPECT_EQ(asked, (QStringList{"/p/artisan", "/p/package.json", "/p/composer.json", "/p/index.php"}));
    }
}

TEST(CodeEditorRunRules, EveryOptionRowIsAsTheTableHasIt) {
    struct Row {
        const char *label, *tag, *key, *icon;
        QRgb color;
    };
    const std::vector<Row> expected = {
        {"php artisan serve", "Laravel", "ce_run_desc_artisan_serve", "water", 0xFFFF2D20},
        {"php artisan migrate", "DB", "ce_run_desc_artisan_migrate", "storage", 0xFFFF2D20},
        {"php artisan migrate:fresh --seed", "Seed", "ce_run_desc_artisan_fresh", "refresh", 0xFFFF2D20},
        {"php artisan queue:work", "Queue", "ce_run_desc_artisan_queue", "queue", 0xFFFF2D20},
        {"npm run dev", "Vite", "ce_run_desc_npm_dev", "developer_board", 0xFF38BDF8},
        {"npm install", "NPM", "ce_run_desc_npm_install", "download", 0xFF38BDF8},
        {"composer install", "Composer", "ce_run_desc_composer_install", "inventory", 0xFF8B5CF6},
        {"php -S localhost:8080", "PHP", "ce_run_desc_php_server", "public", 0xFF7477BD},
        {nullptr, "Custom", "ce_run_desc_custom", "terminal", 0xFF6B7280},
    };
    QList<RunOption> all = runOptions("/p", [](const QString &p) { return !p.endsWith("/index.php"); });
    all.insert(7, runOptions("/p", [](const QString &p) { return p.endsWith("/index.php"); }).first());
    ASSERT_EQ(all.size(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const RunOption &o = all[int(i)];
        const Row &r = expected[i];
        const QString label = r.label ? QString::fromLatin1(r.label) : AppStrings::of("ce_custom_command_ellipsis");
        EXPECT_EQ(o.label, label);
        if (r.label) {
            EXPECT_EQ(o.command, label);
        }
        EXPECT_EQ(o.tag, r.tag);
        EXPECT_EQ(o.description, AppStrings::of(r.key));
        EXPECT_EQ(o.icon, r.icon);
        EXPECT_EQ(o.color, QColor::fromRgba(r.color)) << label.toStdString();
    }
    EXPECT_EQ(all.last().label, "Custom command...");
    EXPECT_EQ(all.last().description, "Type your own command");
}

TEST(CodeEditorRunRules, WordsChunksAndColourCodes) {
    EXPECT_EQ(splitCommand("npm run dev"), (QStringList{"npm", "run", "dev"}));
    EXPECT_EQ(splitCommand("a  b"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(splitCommand("ls"), (QStringList{"ls"}));
    EXPECT_EQ(quotedCommandLine({"echo", "it's", "", "&&"}), "'echo' 'it'\\''s' '' '&&'");

    EXPECT_EQ(chunkLines("one\n\n   \ntwo"), (QStringList{"one", "two"}));
    EXPECT_EQ(chunkLines("  indented\t\r\n"), (QStringList{"  indented\t\r"}));
    EXPECT_EQ(chunkLines("\n"), QStringList());

    const QChar esc(0x1B);
    EXPECT_EQ(stripAnsi(QString(esc) + "[32mok" + esc + "[0m"), "ok");
    EXPECT_EQ(stripAnsi(QString(esc) + "[1;31mE" + esc + "[K" + esc + "[2;5H" + esc + "[G" + esc + "[F"), "E");
    EXPECT_EQ(stripAnsi(QString(esc) + "[?25lhidden"), QString(esc) + "[?25lhidden");
    EXPECT_EQ(stripAnsi(QString(esc) + "[2Jclear"), QString(esc) + "[2Jclear");

    // A character split between chunks stays whole; an invalid byte is a replacement mark.
    StreamDecoder d;
    EXPECT_EQ(d.decode("caf\xC3"), "caf");
    EXPECT_EQ(d.decode("\xA9 \xFF!"), QString::fromUtf8("é \uFFFD!"));

    const QProcessEnvironment env = runEnvironment([] {
        QProcessEnvironment e;
        e.insert("PATH", "/home/u/bin");
        e.insert("KEEP", "1");
        return e;
    }());
    EXPECT_EQ(env.value("PATH"), "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:/opt/homebrew/bin");
    EXPECT_EQ(env.value("KEEP"), "1");
}

class CodeEditorRunTest : public codeeditortest::ProjectFolderTest {
protected:
    CodeEditorScreen *open(CodeEditorScreen::Hooks hooks = {}) {
        hooks.symbolWalk = codeeditortest::noSymbols;
        hooks = codeeditortest::quietHooks(std::move(hooks), fakeLog);
        if (!hooks.wait)
            hooks.wait = [this](int ms, QObject *context, std::function<void()> step) {
                waits << ms;
                QTimer::singleShot(ms == 400 ? 0 : ms, context, std::move(step));
            };
        screen = new CodeEditorScreen(std::move(hooks));
        screen->resize(1100, 760);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
        screen->mutableState().mode = EditorMode::local;
        screen->mutableState().localExpanded = {root};
        screen->setLocalRoot(root);
        return screen;
    }
    QStringList log() const {
        QStringList out;
        for (const TermLine &l : screen->state().runLog) out << l.text;
        return out;
    }
    // The lines after the run's three header lines, up to its closing line.
    QStringList output(const QString &command) {
        testawait::await(screen->runServer(command, root));
        QStringList lines = log();
        const int start = lines.lastIndexOf("▶ Menjalankan: " + command);
        EXPECT_GE(start, 0);
        lines = lines.mid(start + 3);
        EXPECT_GE(lines.size(), 2);
        return lines.mid(0, lines.size() - 2);
    }
    QString closingLine() const { return screen->state().runLog.isEmpty() ? QString() : screen->state().runLog.last().text; }
    QPushButton *runButton() const { return screen->topBar()->findChild<QPushButton *>("ceRunButton"); }
    OverlayPanel *sheet() const {
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == "ceRunSheet" && w->isVisible()) return static_cast<OverlayPanel *>(w);
        return nullptr;
    }
    void pick(const QString &command) {
        OverlayPanel *s = sheet();
        ASSERT_NE(s, nullptr);
        for (QPushButton *b : s->findChildren<QPushButton *>("ceRunOption"))
            if (b->property("command").toString() == command) return b->click();
        FAIL() << "no option " << command.toStdString();
    }
    QWidget *customDialog() const {
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == "ceCustomCommandDialog" && w->isVisible()) return w;
        return nullptr;
    }
    void typeCustom(const QString &text, bool enter) {
        (void)screen->showCustomCmdDialog();
        QWidget *d = customDialog();
        ASSERT_NE(d, nullptr);
        auto *field = d->findChild<QLineEdit *>("ceCustomCommandField");
        ASSERT_TRUE(field->hasFocus());
        field->setText(text);
        if (enter)
            QTest::keyClick(field, Qt::Key_Return);
        else
            d->findChild<QPushButton *>("ceCustomCommandRun")->click();
    }
    bool logHas(const QString &line, int ms = 15000) {
        return QTest::qWaitFor([&] { return log().contains(line); }, ms);
    }

    QList<int> waits;
};

} // namespace

TEST_F(CodeEditorRunTest, ACommandLineReachesTheProgramWordForWordInTheProjectFolder) {
    // The recorder writes its arguments, one per line, and the folder it ran in.
    writeFile(root + "/rec", "#!/bin/sh\npwd > args.txt\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> args.txt; done\n", true);
    writeFile(root + "/mark", "#!/bin/sh\ntouch marker\n", true);
    writeFile(root + "/package.json",
              R"({"name":"p","version":"1.0.0","scripts":{"dev":"node -e \"console.log('dev ran', process.argv.length)\""}})");
    qputenv("WF_RUN_TEST_KEPT", "kept value");
    open();
    struct Case {
        QString command;
        QByteArray args;
    };
    const QByteArray dir = QDir(root).canonicalPath().toUtf8() + "\n";
    for (const Case &c : std::vector<Case>{{"./rec install && ./mark install", "[install]\n[&&]\n[./mark]\n[install]\n"},
                                           {"./rec a  b", "[a]\n[]\n[b]\n"},
                                           {"./rec it's $HOME |", "[it's]\n[$HOME]\n[|]\n"},
                                           {"./rec", ""}}) {
        QFile::remove(root + "/args.txt");
        (void)output(c.command);
        EXPECT_EQ(readFile(root + "/args.txt"), dir + c.args) << c.command.toStdString();
        EXPECT_EQ(closingLine(), "■ Selesai (exit: 0)");
    }
    EXPECT_FALSE(QFileInfo::exists(root + "/marker")); // "&&" was a word, not an operator

    const QStringList npm = output("npm run dev");
    EXPECT_TRUE(npm.contains("> p@1.0.0 dev")) << npm.join('|').toStdString();
    EXPECT_TRUE(npm.contains("dev ran 1"));

    const QStringList env = output("env");
    EXPECT_TRUE(env.contains("PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:/opt/homebrew/bin"));
    EXPECT_TRUE(env.contains("WF_RUN_TEST_KEPT=kept value"));
    EXPECT_EQ(env.filter(QRegularExpression("^PATH=")).size(), 1);
    qunsetenv("WF_RUN_TEST_KEPT");
}

TEST_F(CodeEditorRunTest, TheLogShowsTheHeaderTheOutputAndTheExitAndAFailureFreesTheSlot) {
    open();
    testawait::await(screen->runServer("printf one\\n", root));
    const QStringList lines = log();
    ASSERT_EQ(lines.size(), 6) << lines.join('|').toStdString();
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"▶ Menjalankan: printf one\\n", "📁 Dir: " + root, kRule}));
    EXPECT_EQ(lines.mid(3), (QStringList{"one", kRule, "■ Selesai (exit: 0)"}));

    const QStringList missing = output("wf-no-such-program --x");
    ASSERT_EQ(missing.size(), 1);
    EXPECT_TRUE(missing[0].contains("not found")) << missing[0].toStdString();
    EXPECT_EQ(closingLine(), "■ Selesai (exit: 127)");
    EXPECT_FALSE(screen->state().serverRunning);
    EXPECT_TRUE(screen->state().serverProcess.isNull());
    EXPECT_FALSE(runButton()->property("running").toBool());

    // A folder that is gone cannot be a working folder: the start itself fails.
    testawait::await(screen->runServer("true", root + "/gone"));
    EXPECT_TRUE(closingLine().startsWith("⚠ Error: ")) << closingLine().toStdString();
    EXPECT_FALSE(screen->state().serverRunning);
}

TEST_F(CodeEditorRunTest, OutputIsSplitAtLineFeedsAsItArrives) {
    writeFile(root + "/out.sh",
              "#!/bin/sh\n"
              "printf 'one\\n\\n   \\ntwo\\n'\n"
              "sleep 0.3; printf 'half'; sleep 0.3; printf ' line\\n'\n"
              "sleep 0.3; printf '\\377ok\\n' >&2\n"
              "sleep 0.3; printf '\\033[32mgreen\\033[0m \\033[?25lcursor\\n'\n",
              true);
    open();
    EXPECT_EQ(output("./out.sh"), (QStringList{"one", "two", "half", " line", QString::fromUtf8("\uFFFDok"),
                                               QString::fromUtf8("green \x1b[?25lcursor")}));
}

TEST_F(CodeEditorRunTest, TheLogKeepsTheNewestThousandLinesAndPaintsOncePerFrame) {
    open();
    screen->mutableState().showRunLog = true;
    screen->rebuild();
    CodeEditorRunLog *view = screen->runLogView();
    ASSERT_TRUE(view->isVisible());
    QTest::qWait(50);
    const int paintsBefore = view->paintCount();
    for (int i = 1; i <= 1001; ++i) screen->addTermLine("line " + QString::number(i));
    ASSERT_EQ(screen->state().runLog.size(), kMaxLogLines);
    EXPECT_EQ(screen->state().runLog.first().text, "line 2");
    EXPECT_EQ(screen->state().runLog.last().text, "line 1001");
    EXPECT_TRUE(view->framePending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->paintCount() > paintsBefore && !view->framePending(); }, 2000));
    EXPECT_LE(view->paintCount() - paintsBefore, 3);
    // The eased scroll ends at the newest line.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return view->verticalScrollBar()->value() == view->verticalScrollBar()->maximum(); }, 2000));
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);

    testawait::await(screen->runServer("seq 1 1500", root));
    EXPECT_EQ(screen->state().runLog.size(), kMaxLogLines);
    EXPECT_EQ(closingLine(), "■ Selesai (exit: 0)");
    EXPECT_FALSE(screen->state().runLog.first().text.startsWith("line"));
}

TEST_F(CodeEditorRunTest, StopEndsThePhpServerWholeAndTheButtonTurnsGreenAtOnce) {
    open();
    const int port = testpeers::closedPort();
    EXPECT_FALSE(runButton()->property("running").toBool());
    EXPECT_EQ(runButton()->text(), "Run");
    typeCustom("  php -S 127.0.0.1:" + QString::number(port) + "  ", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().serverRunning && portAccepts(port); }, 15000))
        << log().join('|').toStdString();
    EXPECT_TRUE(screen->state().showRunLog);
    EXPECT_TRUE(screen->state().showTerminal);
    EXPECT_TRUE(runButton()->property("running").toBool());
    EXPECT_EQ(runButton()->text(), "Stop");
    const qint64 group = screen->state().serverProcess->processId();
    runButton()->click();
    EXPECT_FALSE(screen->state().serverRunning);
    EXPECT_FALSE(runButton()->property("running").toBool());
    EXPECT_EQ(log().last(), "■ Server dihentikan");
    ASSERT_TRUE(logHas("■ Selesai (exit: -15)"));
    // The server's own last words (php logs the probe's connection) may come in between.
    const QStringList lines = log();
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{kRule, "■ Selesai (exit: -15)"}));
    EXPECT_LT(lines.lastIndexOf("■ Server dihentikan"), lines.size() - 2);
    EXPECT_FALSE(portAccepts(port));
    EXPECT_TRUE(QTest::qWaitFor([&] { return testprocs::groupMembers(group).isEmpty(); }, 5000));
}

TEST_F(CodeEditorRunTest, StopEndsTheNpmDevServerAndTheChildItStarted) {
    const int port = testpeers::closedPort();
    int childPort = testpeers::closedPort();
    while (childPort == port) childPort = testpeers::closedPort();
    writeFile(root + "/package.json", R"({"name":"app","version":"1.0.0","scripts":{"dev":"node server.js"}})");
    writeFile(root + "/server.js", QString::fromUtf8(R"js(
const http = require('http');
const { spawn } = require('child_process');
spawn(process.execPath, ['-e', "require('net').createServer().listen(%2, '127.0.0.1')"], { stdio: 'inherit' });
http.createServer((q, s) => s.end('ok')).listen(%1, '127.0.0.1', () => console.log('listening'));
)js")
                                       .arg(port)
                                       .arg(childPort)
                                       .toUtf8());
    open();
    (void)screen->showRunSheet();
    pick("npm run dev");
    ASSERT_TRUE(logHas("listening", 30000)) << log().join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return portAccepts(childPort); }, 10000));
    ASSERT_TRUE(answersOk(port));
    const qint64 group = screen->state().serverProcess->processId();
    EXPECT_GE(testprocs::groupMembers(group).size(), 3); // sh or npm, the server and its child
    screen->stopServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return testprocs::groupMembers(group).isEmpty(); }, 10000))
        << testprocs::groupMembers(group).size();
    // A freed port may be taken at once by another test's listener, so what is checked is that
    // our server no longer answers; the child's end is the empty group above.
    EXPECT_FALSE(answersOk(port));
    EXPECT_TRUE(logHas("■ Server dihentikan"));
}

TEST_F(CodeEditorRunTest, PickingAnotherOptionWhileRunningStopsWaitsAndStarts) {
    // A stand-in artisan: serve and queue:work keep running, the others end at once.
    writeFile(root + "/artisan", "<?php\necho 'artisan ', implode(' ', array_slice($argv, 1)), \"\\n\";\n"
                                 "if (in_array($argv[1] ?? '', ['serve', 'queue:work'])) sleep(60);\n");
    open();
    (void)screen->showRunSheet();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->findChild<QPushButton *>("ceRunSheetStop"), nullptr);
    pick("php artisan serve");
    ASSERT_TRUE(logHas("artisan serve"));
    ASSERT_TRUE(screen->state().serverRunning);
    const qint64 first = screen->state().serverProcess->processId();

    (void)screen->showRunSheet();
    ASSERT_NE(sheet()->findChild<QPushButton *>("ceRunSheetStop"), nullptr);
    pick("php artisan migrate");
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(waits, QList<int>{400});
    ASSERT_TRUE(logHas("artisan migrate"));
    ASSERT_TRUE(logHas("■ Selesai (exit: 0)"));
    const QStringList lines = log();
    EXPECT_LT(lines.indexOf("■ Server dihentikan"), lines.indexOf("▶ Menjalankan: php artisan migrate"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return testprocs::groupMembers(first).isEmpty(); }, 5000));

    // The sheet's own Stop button.
    (void)screen->showRunSheet();
    pick("php artisan queue:work");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().serverRunning; }, 10000));
    (void)screen->showRunSheet();
    sheet()->findChild<QPushButton *>("ceRunSheetStop")->click();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_FALSE(screen->state().serverRunning);
    EXPECT_EQ(log().last(), "■ Server dihentikan");
}

TEST_F(CodeEditorRunTest, ALateExitOfTheOldRunLeavesTheNewRunCurrentAndStoppable) {
    // Takes a second to end after SIGTERM, so its end arrives after the next run has started;
    // "exec" makes it the group's leader in place of the shell.
    writeFile(root + "/slow.sh",
              "#!/bin/sh\ntrap 'sleep 1; echo old ended; exit 3' TERM\necho old up\nwhile :; do sleep 0.1; done\n", true);
    writeFile(root + "/long.sh", "#!/bin/sh\necho new up\nexec sleep 60\n", true);
    open();
    typeCustom("exec ./slow.sh", false);
    ASSERT_TRUE(logHas("old up"));
    typeCustom("./long.sh", false);
    ASSERT_TRUE(logHas("new up"));
    QPointer<StreamingProcess> current = screen->state().serverProcess;
    ASSERT_FALSE(current.isNull());
    ASSERT_TRUE(logHas("■ Selesai (exit: 3)", 10000)) << log().join('|').toStdString();
    EXPECT_TRUE(screen->state().serverRunning);
    EXPECT_EQ(screen->state().serverProcess, current);
    EXPECT_TRUE(runButton()->property("running").toBool());
    screen->stopServer();
    EXPECT_TRUE(logHas("■ Selesai (exit: -15)"));
}

TEST_F(CodeEditorRunTest, TheCustomDialogRunsOnlyATrimmedTextAndTheSheetNeedsAProject) {
    open();
    typeCustom("   ", true);
    EXPECT_EQ(customDialog(), nullptr);
    (void)screen->showCustomCmdDialog();
    customDialog()->findChild<QPushButton *>("ceCancel")->click();
    QTest::qWait(50);
    EXPECT_TRUE(log().isEmpty());
    EXPECT_EQ(customDialog(), nullptr);

    (void)screen->showRunSheet();
    pick(kCustomCommand);
    ASSERT_NE(customDialog(), nullptr);
    auto *field = customDialog()->findChild<QLineEdit *>("ceCustomCommandField");
    EXPECT_EQ(field->placeholderText(), "php artisan serve --port=9000");
    field->setText("  echo typed  ");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(logHas("typed"));
    EXPECT_TRUE(log().contains("▶ Menjalankan: echo typed"));

    screen->setLocalRoot(std::nullopt);
    (void)screen->showRunSheet();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(FloatingMessage::current(screen), "Open a project folder first");
}

TEST_F(CodeEditorRunTest, ClosingTheWorkspaceEndsItsRun) {
    open();
    typeCustom("sleep 60", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().serverRunning; }, 10000));
    const qint64 group = screen->state().serverProcess->processId();
    ASSERT_FALSE(testprocs::groupMembers(group).isEmpty());
    delete screen.data();
    EXPECT_TRUE(QTest::qWaitFor([&] { return testprocs::groupMembers(group).isEmpty(); }, 5000));
}

} // namespace code_editor_run_test
