// The new-project template table and the stored form of saved starters.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "core/theme/material_icons.h"
#include "domain/services/db/project_db_service.h"
#include "presentation/screens/code_editor/new_project_templates.h"

namespace new_project_templates_test {

using namespace NewProject;

TEST(NewProjectTemplates, TheTwelveTemplatesInOrderWithTheirLists) {
    const struct {
        const char *id, *name, *defaultName, *command;
        QRgb color;
        QStringList options, versions;
        int starters;
    } expected[] = {
        {"laravel",
         "Laravel",
         "my-laravel-app",
         "composer create-project laravel/laravel",
         0xFFFF2D20,
         {"Blank", "Breeze", "Jetstream"},
         {"13.x (Latest)", "12.x", "11.x", "10.x", "9.x"},
         2},
        {"nodejs", "Node.js", "my-express-app", "npm init -y + express", 0xFF68A063, {}, {"24.x LTS (Latest)", "22.x LTS", "20.x LTS", "18.x LTS"}, 3},
        {"vuejs", "Vue.js", "my-vue-app", "npm create vue@latest", 0xFF41B883, {}, {"Vue 3.5+ (Latest)", "Vue 3", "Vue 2"}, 2},
        {"nuxtjs", "Nuxt.js", "my-nuxt-app", "pnpm dlx nuxi init", 0xFF00DC82, {}, {"Nuxt 4 (Latest)", "Nuxt 3", "Nuxt 2"}, 2},
        {"reactjs", "React.js", "my-react-app", "npm create vite --template react", 0xFF61DAFB, {}, {"React 19 (Latest)", "React 18", "React 17"}, 2},
        {"nextjs", "Next.js", "my-next-app", "npx create-next-app", 0xFF888888, {}, {"16.x (Latest)", "15.x", "14.x", "13.x"}, 2},
        {"golang", "Go", "my-go-app", "go mod init", 0xFF00ACD7, {}, {"1.26 (Latest)", "1.25", "1.24", "1.23", "1.22"}, 4},
        {"python",
         "Python",
         "my-python-app",
         "python3 -m venv",
         0xFF3572A5,
         {"venv", "FastAPI", "Django", "Flask"},
         {"3.14 (Latest)", "3.13", "3.12", "3.11", "3.10"},
         3},
        {"rust", "Rust", "my-rust-app", "cargo new", 0xFFDEA584, {"bin", "lib"}, {"Stable (Latest)", "Beta", "Nightly"}, 3},
        {"flutter", "Flutter", "my_flutter_app", "flutter create", 0xFF54C5F8, {}, {}, 2},
        {"svelte", "Svelte", "my-svelte-app", "npm create svelte@latest", 0xFFFF3E00, {}, {}, 1},
        {"custom", "Custom", "my-project", "", 0xFFA78BFA, {}, {}, 0},
    };
    const QList<Framework> &all = frameworks();
    ASSERT_EQ(all.size(), int(std::size(expected)));
    int starters = 0;
    QSet<QString> urls;
    for (int i = 0; i < all.size(); ++i) {
        const Framework &f = all[i];
        const auto &e = expected[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(f.id, e.id);
        EXPECT_EQ(f.name, e.name);
        EXPECT_EQ(f.defaultName, e.defaultName);
        EXPECT_EQ(f.command, e.command);
        EXPECT_EQ(f.color, e.color);
        EXPECT_EQ(f.options, e.options);
        EXPECT_EQ(f.versions, e.versions);
        EXPECT_EQ(f.boilerplates.size(), e.starters);
        if (!f.versions.isEmpty()) {
            EXPECT_TRUE(f.versions.first().endsWith("(Latest)"));
        }
        // The id is the suffix of a preference key as it stands.
        EXPECT_TRUE(QRegularExpression("^[a-z]+$").match(f.id).hasMatch());
        EXPECT_EQ(savedStartersKey(f.id), "custom_bp_" + f.id);
        if (MaterialIcons::available()) {
            EXPECT_TRUE(MaterialIcons::codePoint(f.icon).has_value()) << f.icon.toStdString();
        }
        EXPECT_EQ(ProjectDbService::supportsDb(f.id), QStringList({"laravel", "nodejs", "nextjs", "nuxtjs", "python", "golang", "rust"})
                                                          .contains(f.id));
        for (const Boilerplate &b : f.boilerplates) {
            EXPECT_TRUE(QRegularExpression("^https://github\\.com/[A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+\\.git$").match(b.url).hasMatch())
                << b.url.toStdString();
            EXPECT_FALSE(b.description.isEmpty());
            urls.insert(b.url);
            ++starters;
        }
    }
    EXPECT_EQ(starters, 26);
    EXPECT_EQ(urls.size(), 26);
    EXPECT_EQ(all.first().options.first(), "Blank");
    EXPECT_EQ(findFramework("python")->options.first(), "venv");
    EXPECT_EQ(findFramework("rust")->options.first(), "bin");
    EXPECT_TRUE(findFramework("nodejs")->boilerplates[1].description.startsWith("TS + Express by "));
    EXPECT_EQ(findFramework("golang")->boilerplates.first().name, "Go Clean Architecture");
    EXPECT_EQ(findFramework("nope"), nullptr);
}

TEST(NewProjectTemplates, SavedStartersKeepTheirStoredForm) {
    EXPECT_EQ(parseSavedStarter("Only a name"), (Boilerplate{"Only a name", "", ""}));
    EXPECT_EQ(parseSavedStarter("A|||https://h/a.git"), (Boilerplate{"A", "https://h/a.git", ""}));
    EXPECT_EQ(parseSavedStarter("A|||u|||d|||extra"), (Boilerplate{"A", "u", "d"}));
    EXPECT_EQ(savedStarterEntry({"A", "u", ""}), "A|||u|||");

    const QStringList stored = {"Only a name", "A|||https://h/a.git|||first"};
    // An address already stored is not stored again, whatever the name; an entry without a second
    // part matches no address.
    EXPECT_EQ(withSavedStarter(stored, {"Other", "https://h/a.git", "x"}), stored);
    EXPECT_EQ(withSavedStarter(stored, {"B", "", "d"}), stored + QStringList{"B||||||d"});
    EXPECT_EQ(withSavedStarter(stored, {"Only a name", "https://h/b.git", ""}),
              stored + QStringList{"Only a name|||https://h/b.git|||"});
    // Deleting removes every entry of the name and address, also one stored without "|||", and
    // keeps one whose address only begins with the same text.
    EXPECT_EQ(withoutSavedStarter(stored + QStringList{"A|||https://h/a.git|||again", "A|||https://h/a.git2|||"},
                                  {"A", "https://h/a.git", "x"}),
              (QStringList{"Only a name", "A|||https://h/a.git2|||"}));
    EXPECT_EQ(withoutSavedStarter(stored, {"Only a name", "", ""}), QStringList{"A|||https://h/a.git|||first"});
}

TEST(NewProjectTemplates, ChipLabelsAndShortAddresses) {
    const struct {
        const char *version, *label;
    } chips[] = {{"13.x (Latest)", "13.x"}, {"24.x LTS (Latest)", "24.x LTS"}, {"Vue 3.5+ (Latest)", "Vue 3.5+"},
                 {"Nightly", "Nightly"},    {"a (b) c (d)", "a c"}};
    for (const auto &c : chips) EXPECT_EQ(versionChipLabel(c.version), c.label) << c.version;
    EXPECT_EQ(shortUrl("https://github.com/gofiber/boilerplate.git"), "github: gofiber/boilerplate.git");
    EXPECT_EQ(shortUrl("git@github.com:a/b.git"), "git@github.com:a/b.git");
    EXPECT_EQ(shortUrl("https://gitlab.com/a/b.git"), "https://gitlab.com/a/b.git");
}

} // namespace new_project_templates_test
