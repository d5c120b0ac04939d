#include "domain/services/local_terminal/local_shell.h"

#include <QSet>
#include <gtest/gtest.h>

namespace local_shell_test {

using namespace lterm;

LocalShellContext context(QMap<QString, QString> env, QString passwd, QSet<QString> files, bool enUs = true) {
    LocalShellContext c;
    c.environment = std::move(env);
    c.passwordShell = std::move(passwd);
    c.currentFolder = "/app/cwd";
    c.fileExists = [files](const QString &p) { return files.contains(p); };
    c.localeInstalled = [enUs](const QString &) { return enUs; };
    return c;
}

TEST(LocalShellTest, ProgramChoice) {
    struct Case {
        QMap<QString, QString> env;
        QString passwd;
        QSet<QString> files;
        const char *program;
    } cases[] = {
        {{{"SHELL", "/usr/bin/fish"}}, "/bin/zsh", {"/usr/bin/fish", "/bin/zsh"}, "/usr/bin/fish"},
        {{}, "/bin/zsh", {"/bin/zsh", "/bin/bash"}, "/bin/zsh"},
        {{}, "", {"/bin/bash"}, "/bin/bash"},
        {{{"SHELL", "/opt/gone"}}, "/bin/zsh", {"/bin/zsh"}, "/bin/sh"},
        {{}, "/usr/sbin/nologin-gone", {"/bin/bash"}, "/bin/sh"},
    };
    for (const Case &c : cases) {
        const PtyLaunch l = localShellLaunch(context(c.env, c.passwd, c.files), std::nullopt);
        EXPECT_EQ(l.program, c.program);
        EXPECT_EQ(l.arguments, QStringList{"-l"});
    }
}

TEST(LocalShellTest, EnvironmentAndFolder) {
    struct Case {
        QMap<QString, QString> env;
        bool enUs;
        std::optional<QString> cwd;
        const char *lang, *colorterm, *folder;
    } cases[] = {
        {{{"HOME", "/home/u"}}, true, std::nullopt, "en_US.UTF-8", "truecolor", "/home/u"},
        {{{"HOME", "/home/u"}}, false, QString("/srv/x"), "C.UTF-8", "truecolor", "/srv/x"},
        {{{"LANG", "id_ID.UTF-8"}, {"COLORTERM", "24bit"}}, false, QString(""), "id_ID.UTF-8", "24bit", "/app/cwd"},
    };
    for (const Case &c : cases) {
        QMap<QString, QString> env = c.env;
        env.insert("TERM", "dumb");
        env.insert("PATH", "/usr/bin");
        const PtyLaunch l = localShellLaunch(context(env, "", {"/bin/bash"}, c.enUs), c.cwd);
        EXPECT_EQ(l.environment.value("TERM"), "xterm-256color");
        EXPECT_EQ(l.environment.value("LANG"), c.lang);
        EXPECT_EQ(l.environment.value("COLORTERM"), c.colorterm);
        EXPECT_EQ(l.environment.value("PATH"), "/usr/bin") << "the rest of the environment is kept";
        EXPECT_EQ(l.workingDirectory, c.folder);
    }
}

} // namespace local_shell_test
