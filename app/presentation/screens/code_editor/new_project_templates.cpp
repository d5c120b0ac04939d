#include "presentation/screens/code_editor/new_project_templates.h"

#include <QRegularExpression>

namespace NewProject {

namespace {
const QString kPartSeparator = QStringLiteral("|||");
const QString kGithubPrefix = QStringLiteral("https://github.com/");

QString gh(const char *path) { return kGithubPrefix + QLatin1String(path) + QStringLiteral(".git"); }
} // namespace

const QList<Framework> &frameworks() {
    static const QList<Framework> list = {
        {"laravel",
         "Laravel",
         "PHP web framework",
         "my-laravel-app",
         "composer create-project laravel/laravel",
         "php",
         0xFFFF2D20,
         {"Blank", "Breeze", "Jetstream"},
         {"13.x (Latest)", "12.x", "11.x", "10.x", "9.x"},
         {{"Laravel API Starter", gh("cretueusebiu/laravel-vue-spa"), "Laravel + Vue SPA starter"},
          {"Laravel Admin Starter", gh("rappasoft/laravel-boilerplate"), "Laravel admin panel boilerplate"}}},
        {"nodejs",
         "Node.js",
         "Express REST API",
         "my-express-app",
         "npm init -y + express",
         "javascript",
         0xFF68A063,
         {},
         {"24.x LTS (Latest)", "22.x LTS", "20.x LTS", "18.x LTS"},
         {{"Express REST API", gh("hagopj13/node-express-boilerplate"), "Production-ready REST API with JWT"},
          {"Express TypeScript", gh("w3tecch/express-typescript-boilerplate"), "TS + Express by w3tecch"},
          {"Fastify Typescript", gh("yonathan06/fastify-typescript-starter"), "Fastify + TypeScript starter"}}},
        {"vuejs",
         "Vue.js",
         "npm create vue",
         "my-vue-app",
         "npm create vue@latest",
         "change_history",
         0xFF41B883,
         {},
         {"Vue 3.5+ (Latest)", "Vue 3", "Vue 2"},
         {{"Vue 3 + Vite + Pinia", gh("antfu/vitesse"), "Vue 3 with Pinia state management"},
          {"Vue Admin Dashboard", gh("PanJiaChen/vue-element-admin"), "Feature-rich admin panel (47k stars)"}}},
        {"nuxtjs",
         "Nuxt.js",
         "nuxi init",
         "my-nuxt-app",
         "pnpm dlx nuxi init",
         "filter_hdr",
         0xFF00DC82,
         {},
         {"Nuxt 4 (Latest)", "Nuxt 3", "Nuxt 2"},
         {{"Nuxt 3 Minimal", gh("nuxt/starter"), "Official Nuxt 3 minimal starter"},
          {"Nuxt UI Pro Starter", gh("nuxt-ui-pro/dashboard"), "Nuxt 3 + Tailwind dashboard"}}},
        {"reactjs",
         "React.js",
         "Vite + React",
         "my-react-app",
         "npm create vite --template react",
         "blur_circular",
         0xFF61DAFB,
         {},
         {"React 19 (Latest)", "React 18", "React 17"},
         {{"React Admin Dashboard", gh("devias-io/material-kit-react"), "Material UI admin dashboard"},
          {"React + Redux Toolkit", gh("reduxjs/redux-templates"), "Redux Toolkit + React Vite template"}}},
        {"nextjs",
         "Next.js",
         "Create Next App",
         "my-next-app",
         "npx create-next-app",
         "web",
         0xFF888888,
         {},
         {"16.x (Latest)", "15.x", "14.x", "13.x"},
         {{"Next.js Enterprise", gh("Blazity/next-enterprise"), "Enterprise-grade Next.js boilerplate"},
          {"T3 Stack", gh("t3-oss/create-t3-app"), "Next.js + tRPC + Prisma + Tailwind"}}},
        {"golang",
         "Go",
         "go mod init boilerplate",
         "my-go-app",
         "go mod init",
         "speed",
         0xFF00ACD7,
         {},
         {"1.26 (Latest)", "1.25", "1.24", "1.23", "1.22"},
         {{"Go Clean Architecture", gh("bxcodec/go-clean-arch"), "Clean architecture Golang REST API"},
          {"Gin REST API", gh("amitshekhariitbhu/go-backend-clean-architecture"), "Gin + MongoDB clean arch"},
          {"Go Fiber Boilerplate", gh("gofiber/boilerplate"), "Fiber framework starter (Go)"},
          {"Standard Go Layout", gh("golang-standards/project-layout"), "Standard Go project layout"}}},
        {"python",
         "Python",
         "venv + main.py",
         "my-python-app",
         "python3 -m venv",
         "code",
         0xFF3572A5,
         {"venv", "FastAPI", "Django", "Flask"},
         {"3.14 (Latest)", "3.13", "3.12", "3.11", "3.10"},
         {{"FastAPI Production", gh("fastapi/full-stack-fastapi-template"), "FastAPI production template"},
          {"Django REST API", gh("gothinkster/django-realworld-example-app"), "Django + REST Framework starter"},
          {"Flask Boilerplate", gh("realpython/flask-boilerplate"), "Flask production boilerplate"}}},
        {"rust",
         "Rust",
         "cargo new project",
         "my-rust-app",
         "cargo new",
         "settings",
         0xFFDEA584,
         {"bin", "lib"},
         {"Stable (Latest)", "Beta", "Nightly"},
         {{"Actix REST API", gh("SakaDream/actix-web-rest-api-with-jwt"), "Actix-web REST API boilerplate"},
          {"Axum + SQLx", gh("launchbadge/realworld-axum-sqlx"), "Axum framework + SQLite"},
          {"Rust CLI Template", gh("skanehira/rust-cli-template"), "CLI app template with clap"}}},
        {"flutter",
         "Flutter",
         "flutter create",
         "my_flutter_app",
         "flutter create",
         "flutter_dash",
         0xFF54C5F8,
         {},
         {},
         {{"Flutter Clean Arch", gh("ResoCoder/flutter-tdd-clean-architecture-course"), "TDD + Clean Architecture"},
          {"GetX Starter", gh("kauemurakami/getx_pattern"), "GetX state management boilerplate"}}},
        {"svelte",
         "Svelte",
         "SvelteKit starter",
         "my-svelte-app",
         "npm create svelte@latest",
         "local_fire_department",
         0xFFFF3E00,
         {},
         {},
         {{"SvelteKit Blog", gh("josh-collinsworth/sveltekit-blog-starter"), "SvelteKit blog starter"}}},
        {"custom", "Custom", "Ketik command sendiri", "my-project", "", "terminal", 0xFFA78BFA, {}, {}, {}},
    };
    return list;
}

const Framework *findFramework(const QString &id) {
    for (const Framework &f : frameworks())
        if (f.id == id) return &f;
    return nullptr;
}

Boilerplate parseSavedStarter(const QString &entry) {
    const QStringList parts = entry.split(kPartSeparator);
    return Boilerplate{parts.value(0), parts.value(1), parts.value(2)};
}

QString savedStarterEntry(const Boilerplate &b) { return b.name + kPartSeparator + b.url + kPartSeparator + b.description; }

QStringList withSavedStarter(QStringList entries, const Boilerplate &b) {
    for (const QString &e : entries) {
        const QStringList parts = e.split(kPartSeparator);
        if (parts.size() >= 2 && parts[1] == b.url) return entries;
    }
    entries << savedStarterEntry(b);
    return entries;
}

QStringList withoutSavedStarter(QStringList entries, const Boilerplate &b) {
    // By the parsed name and address: a bare prefix would miss an entry without "|||" and take
    // one whose address merely begins with this one's.
    entries.removeIf([&](const QString &e) {
        const Boilerplate stored = parseSavedStarter(e);
        return stored.name == b.name && stored.url == b.url;
    });
    return entries;
}

QString shortUrl(const QString &url) {
    QString s = url;
    const int at = s.indexOf(kGithubPrefix);
    if (at >= 0) s.replace(at, kGithubPrefix.size(), QStringLiteral("github: "));
    return s;
}

QString versionChipLabel(const QString &version) {
    static const QRegularExpression parenthesised(QStringLiteral("\\s*\\([^)]*\\)"));
    return QString(version).remove(parenthesised).trimmed();
}

} // namespace NewProject
