// The new-project command lines: their text for the template cases, and what they do when the
// shell runs them with recording stand-ins for the tools that need the network (composer, npm,
// pip, flutter, and go and python3 where only the written files matter).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "presentation/screens/code_editor/new_project_commands.h"
#include "new_project_test_files.h"
#include "presentation/screens/code_editor/new_project_templates.h"

namespace new_project_commands_test {

using namespace NewProject;

namespace {

WizardResult result(const QString &id, const QString &name, const QString &option = {}, const QString &version = {}) {
    WizardResult r;
    r.projectName = name;
    r.parentPath = QStringLiteral("/p");
    r.frameworkId = id;
    r.option = option;
    r.version = version;
    return r;
}

// Nothing found: every tool is its fallback word.
ToolPaths fallbacks() {
    Places none;
    return resolveTools(none);
}

using new_project_test_files::readAll;
using new_project_test_files::writeScript;

} // namespace

TEST(NewProjectCommands, TheCommandLineOfEachCase) {
    const ToolPaths none = fallbacks();
    EXPECT_EQ(none.composer, "composer");
    EXPECT_EQ(none.pnpm, "npm");
    EXPECT_EQ(none.py, "python3");
    WizardResult starter = result("golang", "api");
    starter.boilerplateUrl = "https://github.com/a/b.git";
    WizardResult custom = result("custom", "x y");
    custom.customCommand = "rails new";
    WizardResult customWithout = result("custom", "x");
    const struct {
        WizardResult r;
        const char *line;
    } cases[] = {
        {result("laravel", "shop", "blank", "12.x"), "composer create-project laravel/laravel:^12.0 'shop'"},
        {result("laravel", "shop", "blank", "13.x (Latest)"), "composer create-project laravel/laravel 'shop'"},
        {result("laravel", "shop", "blank", ""), "composer create-project laravel/laravel 'shop'"},
        {result("laravel", "shop", "jetstream", "9.x"),
         "composer create-project laravel/laravel:^9.0 'shop' && cd 'shop' && composer require laravel/jetstream && php artisan "
         "jetstream:install livewire"},
        {result("nuxtjs", "n", "", "Nuxt 2"), "npm create nuxt-app@latest 'n'"},
        {result("nuxtjs", "n", "", "Nuxt 4 (Latest)"), "npm dlx nuxi@latest init 'n'"},
        {result("nextjs", "n", "", "14.x"), "npm create next-app@14 'n' --typescript --eslint --app --no-src-dir"},
        {result("nextjs", "n", "", "16.x (Latest)"), "npm create next-app@latest 'n' --typescript --eslint --app --no-src-dir"},
        {result("nextjs", "n", "", ""), "npm create next-app@latest 'n' --typescript --eslint --app --no-src-dir"},
        {result("reactjs", "r"), "npm create vite@latest 'r' -- --template react"},
        {result("svelte", "s"), "npm create svelte@latest 's'"},
        {result("rust", "r", "lib"), "cargo new --lib 'r'"},
        {result("rust", "r", "bin", "Nightly"), "cargo new --bin 'r'"},
        {result("flutter", "f"), "flutter create 'f'"},
        {starter, "git clone -- 'https://github.com/a/b.git' 'api' && echo \"✅ Boilerplate cloned ke \"'api'"},
        {custom, "rails new 'x y'"},
        {customWithout, "mkdir -p 'x'"},
        {result("elixir", "it's"), "mkdir -p 'it'\\''s'"},
    };
    for (const auto &c : cases) EXPECT_EQ(commandLine(c.r, none), c.line) << c.line;

    EXPECT_EQ(laravelPin("Dev", findFramework("laravel")->versions), "");
    EXPECT_EQ(nextTag("canary"), "latest");
    // A tool whose path needs quoting stays one word.
    ToolPaths spaced = none;
    spaced.cargo = "/home/a b/.cargo/bin/cargo";
    EXPECT_EQ(commandLine(result("rust", "r"), spaced), "'/home/a b/.cargo/bin/cargo' new --bin 'r'");
}

TEST(NewProjectCommands, ToolsResolveToTheFirstCandidateThatExists) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("a"), b = dir.filePath("b");
    for (const QString &path : {a, b}) writeScript(path, "exit 0\n");
    Places p = Places::withHome(dir.path());
    p.composer = {dir.filePath("missing"), b, a};
    p.pnpm = {dir.filePath("missing")};
    p.cargo = {a};
    const ToolPaths t = resolveTools(p);
    EXPECT_EQ(t.composer, b);
    EXPECT_EQ(t.pnpm, "npm");
    EXPECT_EQ(t.cargo, a);
    EXPECT_EQ(t.forDatabase(), (QMap<QString, QString>{{"php", t.php}, {"npm", t.npm}, {"composer", b}}));
    EXPECT_EQ(Places::withHome("/h").cargo.last(), "/h/.cargo/bin/cargo");
    EXPECT_EQ(Places::withHome("/h").path, kFixedPath);

    QProcessEnvironment base;
    base.insert("PATH", "/nowhere");
    base.insert("KEEP", "1");
    const QProcessEnvironment env = environment(base, p);
    EXPECT_EQ(env.value("PATH"), kFixedPath);
    EXPECT_EQ(env.value("HOME"), dir.path());
    EXPECT_EQ(env.value("COMPOSER_NO_INTERACTION"), "1");
    EXPECT_EQ(env.value("KEEP"), "1");

    // The home folder: HOME, else this user's passwd entry.
    QProcessEnvironment withHome;
    withHome.insert("HOME", "/somewhere");
    EXPECT_EQ(homeFolder(withHome), "/somewhere");
    QProcessEnvironment noHome;
    noHome.insert("USER", "nobody-here");
    const passwd *pw = ::getpwuid(::getuid());
    EXPECT_EQ(homeFolder(noHome), pw ? QString::fromLocal8Bit(pw->pw_dir) : QString("/home/nobody-here"));
}

TEST(NewProjectCommands, ANameMustBeOneFolderName) {
    for (const char *bad : {"a/b", "../x", ".", "..", "-x", "--help", "a\nb", "a\rb"})
        EXPECT_FALSE(nameProblem(QString::fromUtf8(bad)).isEmpty()) << bad;
    EXPECT_FALSE(nameProblem(QString("a") + QChar(0) + "b").isEmpty());
    for (const char *good : {"my-app", "it's \"my\" $app", "x-", "a.b", "...", "My Shop 2"})
        EXPECT_TRUE(nameProblem(QString::fromUtf8(good)).isEmpty()) << good;
}

TEST(NewProjectCommands, PreviewAndVersionSuffix) {
    const auto fw = [](const char *id) { return *findFramework(id); };
    const struct {
        const char *id, *name, *custom, *version;
        std::optional<QString> starter;
        const char *preview;
    } cases[] = {
        {"laravel", "", "", "11.x", std::nullopt, "$ composer create-project laravel/laravel:^11.0 my-laravel-app"},
        {"laravel", "shop", "", "13.x (Latest)", std::nullopt, "$ composer create-project laravel/laravel shop"},
        {"rust", "", "", "Nightly", std::nullopt, "$ cargo new +nightly my-rust-app"},
        {"rust", "", "", "Beta", std::nullopt, "$ cargo new +beta my-rust-app"},
        {"nextjs", "", "", "14.x", std::nullopt, "$ npx create-next-app@14 my-next-app"},
        {"golang", "", "", "1.22", std::nullopt, "$ go mod init my-go-app"},
        {"golang", "", "", "", QString("https://github.com/a/b.git"), "$ git clone https://github.com/a/b.git my-go-app"},
        {"custom", "tool", "  rails new ", "", std::nullopt, "$   rails new  tool"},
        {"custom", "", "", "", std::nullopt, "$  my-project"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(previewCommand(fw(c.id), c.name, c.custom, c.version, c.starter), c.preview) << c.preview;
    EXPECT_EQ(versionSuffix(fw("nextjs"), "canary"), "");
    EXPECT_EQ(versionSuffix(fw("flutter"), "1"), "");
}

// The lines run by the shell in a parent folder, with recording tools first in the candidates
// and on the PATH.
TEST(NewProjectCommands, TheShellRunsTheToolsWithTheseArgumentsAndWritesTheseFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bin = dir.filePath("bin"), log = dir.filePath("calls.log");
    auto record = [&](const QString &tool, const QByteArray &extra = {}) {
        const QString path = bin + "/" + tool;
        writeScript(path, "{ printf '%s' \"" + tool.toUtf8() + "@$(basename \"$PWD\")\"; for a in \"$@\"; do printf ' [%s]' \"$a\"; done;"
                          " printf '\\n'; } >> '" + log.toUtf8() + "'\n" + extra);
        return path;
    };
    // composer makes the project folder it is asked for; python3 makes a virtual environment
    // whose pip and django-admin record too.
    const QString composer = record("composer", "[ \"$1\" = create-project ] && eval \"mkdir -p -- \\\"\\${$#}\\\"\"\nexit 0\n");
    const QString npm = record("npm");
    record("php");
    record("flutter");
    const QString pnpm = record("pnpm");
    const QString go = record("go");
    record("pip");
    record("django-admin");
    const QString py = record("python3", "mkdir -p .venv/bin && cp '" + bin.toUtf8() + "/pip' '" + bin.toUtf8() +
                                             "/django-admin' .venv/bin/\n");
    Places places = Places::withHome(dir.filePath("home"));
    places.path = bin + ":" + kFixedPath;
    places.composer.prepend(composer);
    places.npm.prepend(npm);
    places.pnpm.prepend(pnpm);
    places.go.prepend(go);
    places.py.prepend(py);
    const ToolPaths tools = resolveTools(places);
    const QString name = QString::fromUtf8("it's \"my\" $app");
    const QByteArray n = name.toUtf8();

    const struct {
        WizardResult r;
        QByteArray calls;
        QList<QPair<QString, QByteArray>> files;
    } cases[] = {
        {result("laravel", "shop app", "breeze", "12.x"),
         "composer@parent [create-project] [laravel/laravel:^12.0] [shop app]\n"
         "composer@shop app [require] [laravel/breeze] [--dev]\nphp@shop app [artisan] [breeze:install]\n"
         "npm@shop app [install]\nnpm@shop app [run] [build]\n",
         {}},
        {result("nodejs", name),
         "npm@" + n + " [init] [-y]\nnpm@" + n + " [install] [express]\n",
         {{"index.js", "const express = require('express'); const app = express(); app.get('/', (req, res) => "
                       "res.send('Hello World!')); app.listen(3000);\n"}}},
        {result("vuejs", name), "npm@parent [create] [vue@latest] [" + n + "] [--] [--default]\n", {}},
        {result("nuxtjs", "nx", "", "Nuxt 3"), "pnpm@parent [dlx] [nuxi@latest] [init] [nx]\n", {}},
        {result("golang", name),
         "go@" + n + " [mod] [init] [" + n + "]\n",
         {{"main.go", "package main\nimport \"fmt\"\nfunc main() { fmt.Println(\"Hello, " + n + "!\") }\n"}}},
        {result("python", name, "fastapi"),
         "python3@" + n + " [-m] [venv] [.venv]\npip@" + n + " [install] [fastapi] [uvicorn]\n",
         {{"main.py", "from fastapi import FastAPI\napp = FastAPI()\n@app.get(\"/\")\ndef root(): return {\"message\": \"Hello " + n +
                          "\"}\n"}}},
        {result("python", name, "flask"),
         "python3@" + n + " [-m] [venv] [.venv]\npip@" + n + " [install] [flask]\n",
         {{"app.py", "from flask import Flask\napp = Flask(__name__)\n@app.route(\"/\")\ndef index(): return \"Hello " + n + "!\"\n"}}},
        {result("python", name, "django"),
         "python3@" + n + " [-m] [venv] [.venv]\npip@" + n + " [install] [django]\ndjango-admin@" + n + " [startproject] [core] [.]\n",
         {}},
        {result("python", name, "venv"),
         "python3@" + n + " [-m] [venv] [.venv]\n",
         {{"README.md", "# " + n + "\n"}, {"main.py", "print(\"Hello from " + n + "\")\n"}}},
        {result("flutter", name), "flutter@parent [create] [" + n + "]\n", {}},
        {result("nextjs", "nx", "", "14.x"), "npm@parent [create] [next-app@14] [nx] [--typescript] [--eslint] [--app] [--no-src-dir]\n", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.r.frameworkId.toStdString() + " " + c.r.option.toStdString());
        const QString parent = dir.filePath("parent");
        QDir(parent).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(parent));
        QFile::remove(log);
        QProcess shell;
        shell.setWorkingDirectory(parent);
        shell.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment(), places));
        shell.setStandardInputFile(QProcess::nullDevice());
        shell.start("/bin/sh", {"-c", commandLine(c.r, tools)});
        ASSERT_TRUE(shell.waitForFinished(30000));
        EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
        EXPECT_EQ(readAll(log), c.calls);
        for (const auto &[file, bytes] : c.files) EXPECT_EQ(readAll(parent + "/" + c.r.projectName + "/" + file), bytes) << file.toStdString();
        // The folder is exactly the name, quote, blanks and dollar included.
        if (!c.files.isEmpty()) {
            EXPECT_EQ(QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{c.r.projectName});
        }
    }
}

} // namespace new_project_commands_test
