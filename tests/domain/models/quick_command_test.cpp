// The saved quick command: its stored form, decoding defaults and failures, the templates and
// the command line a folder makes (the quoting that keeps a folder name one word).
#include <QProcess>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/models/quick_command.h"
#include "support/qt_printers.h"
#include "support/time_zone_for_test.h"

namespace quick_command_test {

namespace {

QuickCommand sample() {
    QuickCommand c;
    c.id = "qc_1";
    c.name = "Deploy";
    c.command = "pm2 restart all";
    c.description = "";
    c.group = "Deploy";
    c.workingDirectory = "~/app";
    c.runCount = 3;
    return c;
}

TEST(QuickCommandTest, JsonGoldenTextsKeepKeyOrderAndTheDateForm) {
    TimeZoneForTest zone("Asia/Jakarta");
    QuickCommand c = sample();
    c.updatedAt = {QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 8), Qt::LocalTime), 0};
    EXPECT_EQ(
        c.toJsonString(),
        R"({"id":"qc_1","name":"Deploy","command":"pm2 restart all","description":"","targetProfileId":null,)"
        R"("group":"Deploy","workingDirectory":"~/app","runCount":3,"lastRun":null,"updatedAt":"2025-03-04T05:06:07.008"})");

    c.targetProfileId = "ssh-9";
    c.lastRun = QuickCommandTime{QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999), Qt::LocalTime), 42};
    c.updatedAt.micros = 500;
    const QString text = c.toJsonString();
    EXPECT_TRUE(text.contains(R"("targetProfileId":"ssh-9")"));
    EXPECT_TRUE(text.contains(R"("lastRun":"2025-12-31T23:59:59.999042")"));
    EXPECT_TRUE(text.contains(R"("updatedAt":"2025-03-04T05:06:07.008500")"));
    EXPECT_EQ(QuickCommand::fromJsonString(text), c) << "a record reads back as written";

    // A zone in the stored text is honoured; the text written is the local time.
    const QuickCommand utc = QuickCommand::fromJsonString(R"({"id":"a","updatedAt":"2025-01-01T00:00:00.000Z"})");
    EXPECT_TRUE(utc.toJsonString().contains(R"("updatedAt":"2025-01-01T07:00:00.000")"));
}

TEST(QuickCommandTest, DecodingDefaultsAndFailures) {
    const QuickCommand bare = QuickCommand::fromJsonString(R"({"id":"x","name":"n","command":"ls","lastRun":"yesterday"})");
    EXPECT_EQ(bare.group, "General");
    EXPECT_EQ(bare.updatedAt.time, QuickCommand::epoch());
    EXPECT_EQ(bare.updatedAt.time.toMSecsSinceEpoch(), 0);
    EXPECT_FALSE(bare.lastRun) << "a lastRun that is no date stays absent";
    EXPECT_FALSE(bare.targetProfileId);
    EXPECT_EQ(bare.runCount, 0);
    EXPECT_EQ(bare.workingDirectory, "");
    EXPECT_EQ(QuickCommand::fromJsonString(R"({"id":"x","group":null,"updatedAt":"garbage"})").updatedAt.time,
              QuickCommand::epoch());

    const char *broken[] = {
        R"({"id":"x","runCount":"3"})", // runCount as text
        R"({"name":"no id"})",          R"({"id":7})",   R"({"id":"x","name":5})",
        R"({"id":"x","lastRun":12})",   R"(["id","x"])", R"(not json)",
    };
    for (const char *text : broken) EXPECT_THROW(QuickCommand::fromJsonString(text), AppException) << text;
}

TEST(QuickCommandTest, CopyWithNeverClearsTheLastRun) {
    QuickCommand c = sample();
    c.targetProfileId = "t";
    c.lastRun = QuickCommandTime{QDateTime::currentDateTime(), 0};
    QuickCommand::Changes renamed;
    renamed.name = "Other";
    const QuickCommand copy = c.copyWith(renamed);
    EXPECT_EQ(copy.name, "Other");
    EXPECT_EQ(copy.lastRun, c.lastRun);
    EXPECT_EQ(copy.id, c.id);
    EXPECT_EQ(copy.targetProfileId, c.targetProfileId);
    EXPECT_EQ(copy.updatedAt, c.updatedAt);
    EXPECT_EQ(copy.runCount, 3);
}

TEST(QuickCommandTest, TheThirteenTemplatesInOrder) {
    const QList<QuickCommand> t = QuickCommand::builtInTemplates();
    QStringList ids;
    for (const auto &c : t) ids << c.id;
    EXPECT_EQ(ids, QStringList({"tpl_pm2_restart", "tpl_pm2_status", "tpl_git_pull", "tpl_git_status", "tpl_nginx_test",
                                "tpl_nginx_reload", "tpl_docker_ps", "tpl_docker_compose_up", "tpl_disk_usage", "tpl_memory",
                                "tpl_composer", "tpl_artisan_migrate", "tpl_artisan_cache"}));
    const QuickCommand &docker = t[6];
    EXPECT_EQ(docker.command,
              QString("docker ps --format \"table {{.Names}}") + QChar('\\') + "t{{.Status}}" + QChar('\\') + "t{{.Ports}}\"");
    EXPECT_FALSE(docker.command.contains(QChar('\t')));
    EXPECT_EQ(docker.description, "Lihat container Docker yang berjalan");
    EXPECT_EQ(t[3].command, "git status && git log --oneline -5");
    EXPECT_EQ(t[9].command, "free -h && ps aux --sort=-%mem | head -10");
    EXPECT_EQ(t[12].description, "Bersihkan semua cache Laravel");
    for (const auto &c : t) {
        EXPECT_TRUE(c.workingDirectory.isEmpty() && c.runCount == 0 && !c.lastRun && !c.targetProfileId) << c.id.toStdString();
        EXPECT_EQ(c.updatedAt.time.toMSecsSinceEpoch(), 0);
    }
}

// What the remote shell makes of the cd word: its one argument, read by bash itself.
TEST(QuickCommandTest, FolderQuotingTable) {
    const struct {
        const char *folder;
        const char *line;
    } cases[] = {
        {"", "ls"},
        {"   ", "ls"},
        {" ~/app ", R"(cd ~/"app" && ls)"},
        {"~", "cd ~ && ls"},
        {"~/", "cd ~/ && ls"},
        {"/srv/app", R"(cd "/srv/app" && ls)"},
        {"/srv/my app", R"(cd "/srv/my app" && ls)"},
        {"$HOME/x", R"(cd "$HOME/x" && ls)"},
        {"${HOME}/x", R"(cd "${HOME}/x" && ls)"},
        {"$(id)", R"q(cd "\$(id)" && ls)q"},
        {"${HOME:-/}", R"(cd "\${HOME:-/}" && ls)"},
        {"a$", R"(cd "a\$" && ls)"},
        {"$1", R"(cd "\$1" && ls)"},
        {"a`id`b", R"(cd "a\`id\`b" && ls)"},
        {R"(q"uo\te)", R"(cd "q\"uo\\te" && ls)"},
        {"it's; rm", R"(cd "it's; rm" && ls)"},
        {"~user/x", R"(cd "~user/x" && ls)"},
    };
    for (const auto &c : cases) EXPECT_EQ(quickCommandLine(c.folder, "ls"), c.line) << c.folder;

    QuickCommand cmd = sample();
    cmd.workingDirectory = "/srv/app";
    cmd.command = "git pull";
    EXPECT_EQ(cmd.fullCommand(), R"(cd "/srv/app" && git pull)");
    EXPECT_EQ(cmd.workingDirectory, "/srv/app") << "the stored folder stays as typed";
}

// bash reads the word back as the folder, with names expanded and nothing run.
TEST(QuickCommandTest, BashReadsTheFolderWordAsTheFolder) {
    const struct {
        const char *folder;
        const char *expected; // HOME=/h
    } cases[] = {{"/srv/my app", "/srv/my app"},
                 {"$(touch /nonexistent/pwned)", "$(touch /nonexistent/pwned)"},
                 {"a`id`b", "a`id`b"},
                 {R"(q"uo\te)", R"(q"uo\te)"},
                 {"it's; ls", "it's; ls"},
                 {"trail ", "trail"},
                 {"~/app", "/h/app"},
                 {"$HOME/x y", "/h/x y"},
                 {"${HOME}!", "/h!"},
                 {"$", "$"}};
    for (const auto &c : cases) {
        QProcess bash;
        bash.setProgram("bash");
        bash.setArguments({"--noprofile", "--norc", "-c", "printf '%s|' " + quickCommandFolderWord(QString(c.folder).trimmed())});
        QProcessEnvironment env;
        env.insert("HOME", "/h");
        env.insert("PATH", "/usr/bin:/bin");
        bash.setProcessEnvironment(env);
        bash.start();
        ASSERT_TRUE(bash.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(bash.readAllStandardOutput()), QString(c.expected) + "|") << c.folder;
    }
}

} // namespace

} // namespace quick_command_test
