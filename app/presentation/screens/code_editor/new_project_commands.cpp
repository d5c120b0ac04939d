#include "presentation/screens/code_editor/new_project_commands.h"

#include <QFileInfo>
#include <pwd.h>
#include <unistd.h>

#include "core/utils/shell_quote.h"
#include "presentation/screens/code_editor/new_project_templates.h"

namespace NewProject {

namespace {

QString leadingDigits(const QString &text) {
    int n = 0;
    while (n < text.size() && text[n].isDigit() && text[n].unicode() < 128) ++n;
    return text.left(n);
}

QString firstExisting(const QStringList &candidates, const QString &fallback) {
    for (const QString &c : candidates)
        if (QFileInfo::exists(c)) return c;
    return fallback;
}

// A file of the given lines, each ended by a line feed; printf takes every line as one quoted
// word, so nothing in a line is read by the shell or by printf.
QString writeLines(const QString &file, const QStringList &lines) {
    QString out = QStringLiteral("printf '%s\\n'");
    for (const QString &l : lines) out += QLatin1Char(' ') + singleQuoted(l);
    return out + QStringLiteral(" > ") + file;
}

} // namespace

QString homeFolder(const QProcessEnvironment &environment) {
    const QString home = environment.value(QStringLiteral("HOME"));
    if (!home.isEmpty()) return home;
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return QString::fromLocal8Bit(pw->pw_dir);
    const QString user = environment.value(QStringLiteral("USER"));
    return QStringLiteral("/home/") + (user.isEmpty() ? QStringLiteral("user") : user);
}

Places Places::withHome(const QString &home) {
    Places p;
    p.home = home;
    p.path = kFixedPath;
    p.composer = {"/opt/homebrew/bin/composer", "/usr/local/bin/composer", "/usr/bin/composer"};
    p.npm = {"/opt/homebrew/bin/npm", "/usr/local/bin/npm", "/usr/bin/npm"};
    p.pnpm = {"/opt/homebrew/bin/pnpm", "/usr/local/bin/pnpm"};
    p.go = {"/opt/homebrew/bin/go", "/usr/local/go/bin/go", "/usr/bin/go"};
    p.py = {"/opt/homebrew/bin/python3", "/usr/local/bin/python3", "/usr/bin/python3"};
    p.php = {"/opt/homebrew/bin/php", "/usr/local/bin/php", "/usr/bin/php", "/Applications/XAMPP/xamppfiles/bin/php"};
    p.cargo = {"/opt/homebrew/bin/cargo", "/usr/local/bin/cargo", home + QStringLiteral("/.cargo/bin/cargo")};
    return p;
}

Places Places::system() { return withHome(homeFolder(QProcessEnvironment::systemEnvironment())); }

QMap<QString, QString> ToolPaths::forDatabase() const {
    return {{QStringLiteral("php"), php}, {QStringLiteral("npm"), npm}, {QStringLiteral("composer"), composer}};
}

ToolPaths resolveTools(const Places &p) {
    return ToolPaths{firstExisting(p.composer, QStringLiteral("composer")), firstExisting(p.npm, QStringLiteral("npm")),
                     firstExisting(p.pnpm, QStringLiteral("npm")),          firstExisting(p.go, QStringLiteral("go")),
                     firstExisting(p.py, QStringLiteral("python3")),        firstExisting(p.php, QStringLiteral("php")),
                     firstExisting(p.cargo, QStringLiteral("cargo"))};
}

QString laravelPin(const QString &version, const QStringList &laravelVersions) {
    if (version.isEmpty() || (!laravelVersions.isEmpty() && version == laravelVersions.first())) return {};
    const QString digits = leadingDigits(version);
    return digits.isEmpty() ? QString() : QStringLiteral(":^") + digits + QStringLiteral(".0");
}

QString nextTag(const QString &version) {
    const QString digits = leadingDigits(version);
    if (version.isEmpty() || version.contains(QLatin1String("Latest")) || digits.isEmpty()) return QStringLiteral("latest");
    return digits;
}

QString commandLine(const WizardResult &r, const ToolPaths &tools) {
    const QString n = singleQuoted(r.projectName);
    if (r.boilerplateUrl)
        // The notice's name stands outside the double quotes, as a quoted word of its own.
        return QStringLiteral("git clone -- ") + singleQuoted(*r.boilerplateUrl) + QLatin1Char(' ') + n +
               QStringLiteral(" && echo \"✅ Boilerplate cloned ke \"") + n;
    if (r.frameworkId == QLatin1String("custom") && r.customCommand) return *r.customCommand + QLatin1Char(' ') + n;

    // Tool paths are words too: a home folder with a blank in it stays one word.
    const QString composer = shellQuote(tools.composer), npm = shellQuote(tools.npm), pnpm = shellQuote(tools.pnpm),
                  go = shellQuote(tools.go), py = shellQuote(tools.py), cargo = shellQuote(tools.cargo);
    const QString into = QStringLiteral("mkdir -p ") + n + QStringLiteral(" && cd ") + n + QStringLiteral(" && ");
    const QString venv = into + py + QStringLiteral(" -m venv .venv");
    const QString &id = r.frameworkId;
    const QString &option = r.option;

    if (id == QLatin1String("laravel")) {
        const Framework *laravel = findFramework(QStringLiteral("laravel"));
        const QString create = composer + QStringLiteral(" create-project laravel/laravel") +
                               laravelPin(r.version, laravel ? laravel->versions : QStringList()) + QLatin1Char(' ') + n;
        if (option == QLatin1String("breeze"))
            return create + QStringLiteral(" && cd ") + n + QStringLiteral(" && ") + composer +
                   QStringLiteral(" require laravel/breeze --dev && php artisan breeze:install && ") + npm +
                   QStringLiteral(" install && ") + npm + QStringLiteral(" run build");
        if (option == QLatin1String("jetstream"))
            return create + QStringLiteral(" && cd ") + n + QStringLiteral(" && ") + composer +
                   QStringLiteral(" require laravel/jetstream && php artisan jetstream:install livewire");
        return create;
    }
    if (id == QLatin1String("nodejs"))
        return into + npm + QStringLiteral(" init -y && ") +
               writeLines(QStringLiteral("index.js"), {QStringLiteral("const express = require('express'); const app = express(); "
                                                                      "app.get('/', (req, res) => res.send('Hello World!')); "
                                                                      "app.listen(3000);")}) +
               QStringLiteral(" && ") + npm + QStringLiteral(" install express");
    if (id == QLatin1String("vuejs")) return npm + QStringLiteral(" create vue@latest ") + n + QStringLiteral(" -- --default");
    if (id == QLatin1String("nuxtjs")) {
        if (r.version.contains(QLatin1Char('2'))) return npm + QStringLiteral(" create nuxt-app@latest ") + n;
        return pnpm + QStringLiteral(" dlx nuxi@latest init ") + n;
    }
    if (id == QLatin1String("reactjs"))
        return npm + QStringLiteral(" create vite@latest ") + n + QStringLiteral(" -- --template react");
    if (id == QLatin1String("nextjs"))
        return npm + QStringLiteral(" create next-app@") + nextTag(r.version) + QLatin1Char(' ') + n +
               QStringLiteral(" --typescript --eslint --app --no-src-dir");
    if (id == QLatin1String("golang"))
        return into + go + QStringLiteral(" mod init ") + n + QStringLiteral(" && ") +
               writeLines(QStringLiteral("main.go"), {QStringLiteral("package main"), QStringLiteral("import \"fmt\""),
                                                      QStringLiteral("func main() { fmt.Println(\"Hello, ") + r.projectName +
                                                          QStringLiteral("!\") }")});
    if (id == QLatin1String("python")) {
        if (option == QLatin1String("fastapi"))
            return venv + QStringLiteral(" && .venv/bin/pip install fastapi uvicorn && ") +
                   writeLines(QStringLiteral("main.py"),
                              {QStringLiteral("from fastapi import FastAPI"), QStringLiteral("app = FastAPI()"),
                               QStringLiteral("@app.get(\"/\")"),
                               QStringLiteral("def root(): return {\"message\": \"Hello ") + r.projectName + QStringLiteral("\"}")});
        if (option == QLatin1String("django"))
            return venv + QStringLiteral(" && .venv/bin/pip install django && .venv/bin/django-admin startproject core .");
        if (option == QLatin1String("flask"))
            return venv + QStringLiteral(" && .venv/bin/pip install flask && ") +
                   writeLines(QStringLiteral("app.py"),
                              {QStringLiteral("from flask import Flask"), QStringLiteral("app = Flask(__name__)"),
                               QStringLiteral("@app.route(\"/\")"),
                               QStringLiteral("def index(): return \"Hello ") + r.projectName + QStringLiteral("!\"")});
        return venv + QStringLiteral(" && ") + writeLines(QStringLiteral("README.md"), {QStringLiteral("# ") + r.projectName}) +
               QStringLiteral(" && ") +
               writeLines(QStringLiteral("main.py"), {QStringLiteral("print(\"Hello from ") + r.projectName + QStringLiteral("\")")});
    }
    if (id == QLatin1String("rust"))
        return cargo + QStringLiteral(" new ") +
               (option == QLatin1String("lib") ? QStringLiteral("--lib") : QStringLiteral("--bin")) + QLatin1Char(' ') + n;
    if (id == QLatin1String("flutter")) return QStringLiteral("flutter create ") + n;
    if (id == QLatin1String("svelte")) return npm + QStringLiteral(" create svelte@latest ") + n;
    return QStringLiteral("mkdir -p ") + n;
}

QProcessEnvironment environment(const QProcessEnvironment &base, const Places &places) {
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("PATH"), places.path);
    env.insert(QStringLiteral("HOME"), places.home);
    env.insert(QStringLiteral("COMPOSER_NO_INTERACTION"), QStringLiteral("1"));
    return env;
}

QString nameProblem(const QString &name) {
    const bool bad = name == QLatin1String(".") || name == QLatin1String("..") || name.startsWith(QLatin1Char('-')) ||
                     name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name.contains(QLatin1Char('\n')) ||
                     name.contains(QLatin1Char('\r'));
    if (!bad) return {};
    return QStringLiteral("The project name must be one folder name: no \"/\" or line break in it, not \".\" or \"..\", "
                          "and not starting with \"-\".");
}

QString versionSuffix(const Framework &f, const QString &version) {
    if (version.isEmpty() || f.versions.isEmpty() || version == f.versions.first()) return {};
    const QString digits = leadingDigits(version);
    if (f.id == QLatin1String("laravel"))
        return digits.isEmpty() ? QString() : QStringLiteral(":^") + digits + QStringLiteral(".0");
    if (f.id == QLatin1String("nextjs")) return digits.isEmpty() ? QString() : QStringLiteral("@") + digits;
    if (f.id == QLatin1String("rust")) {
        if (version.startsWith(QLatin1String("Nightly"))) return QStringLiteral(" +nightly");
        if (version.startsWith(QLatin1String("Beta"))) return QStringLiteral(" +beta");
    }
    return {};
}

QString previewCommand(const Framework &f, const QString &name, const QString &customCommand, const QString &version,
                       const std::optional<QString> &starterUrl) {
    const QString n = name.isEmpty() ? f.defaultName : name;
    if (f.id == QLatin1String("custom")) return (QStringLiteral("$ ") + customCommand + QLatin1Char(' ') + n).trimmed();
    if (starterUrl) return QStringLiteral("$ git clone ") + *starterUrl + QLatin1Char(' ') + n;
    return QStringLiteral("$ ") + f.command + versionSuffix(f, version) + QLatin1Char(' ') + n;
}

} // namespace NewProject
