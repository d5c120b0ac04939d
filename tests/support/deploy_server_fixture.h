#pragma once
// The deploy tests' server side: programs run as the harness login, and a bare origin with its
// project clone in the login's home, made per test.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <unistd.h>

#include "domain/services/ssh/ssh_test_env.h"

namespace deploytest {

// Runs a program as the harness login (so what it makes belongs to the server's user).
inline bool asServerUser(const QString &cwd, const QStringList &argv, QString *out = nullptr) {
    QProcess p;
    p.setWorkingDirectory(cwd);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *k : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"}) env.insert(k, "Deploy Test");
    for (const char *k : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"}) env.insert(k, "deploy@test.invalid");
    p.setProcessEnvironment(env);
    if (geteuid() == 0)
        p.start("runuser", QStringList{"-u", "wftest", "--"} + argv);
    else
        p.start(argv.first(), argv.mid(1));
    if (!p.waitForFinished(60000)) return false;
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (p.exitCode() != 0) ADD_FAILURE() << argv.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.exitCode() == 0;
}

// A bare origin with commits on main and on "feature", its clone as the project folder inside a
// folder whose name holds a quote and a space, a seed clone to push new commits from, and .env.
class DeployFixture {
public:
    explicit DeployFixture(const QString &user) : root(user) {
        root.folder("o'brien dir");
        git(root.path(), {"init", "-q", "--bare", "-b", "main", "origin.git"});
        git(root.path(), {"clone", "-q", origin(), "seed"});
        root.file("seed/a.txt", "one\n");
        git(seed(), {"add", "-A"});
        git(seed(), {"commit", "-q", "-m", "first"});
        git(seed(), {"push", "-q", "origin", "main"});
        git(seed(), {"checkout", "-q", "-b", "feature"});
        root.file("seed/f.txt", "feature\n");
        git(seed(), {"add", "-A"});
        git(seed(), {"commit", "-q", "-m", "feature work"});
        git(seed(), {"push", "-q", "origin", "feature"});
        git(seed(), {"checkout", "-q", "main"});
        git(root.path(), {"clone", "-q", origin(), project()});
        root.file("o'brien dir/app/.env", "APP_KEY=\"a b\"\nDEBUG=false\n");
        root.file("o'brien dir/app/.git/info/exclude", ".env\n"); // as a project's .gitignore would
    }
    QString origin() const { return root / "origin.git"; }
    QString seed() const { return root / "seed"; }
    QString project() const { return root / "o'brien dir/app"; }
    QString sha(const QString &dir, const QString &rev = "HEAD") const {
        QString out;
        asServerUser(dir, {"git", "rev-parse", rev}, &out);
        return out;
    }
    void git(const QString &cwd, const QStringList &args) const { EXPECT_TRUE(asServerUser(cwd, QStringList{"git"} + args)); }
    // A new commit on origin's main.
    void pushCommit(const QString &file) const {
        root.file("seed/" + file, file.toUtf8());
        git(seed(), {"add", "-A"});
        git(seed(), {"commit", "-q", "-m", "add " + file});
        git(seed(), {"push", "-q", "origin", "main"});
    }

    sshtest::ServerFolder root;
};

} // namespace deploytest
