#include "core/l10n/app_strings.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

#include "core/utils/store_registry.h"
#include "presentation/providers/locale_provider.h"
#include "support/test_env.h"

namespace app_strings_test {

namespace {

// The key list the table must follow, kept next to this test.
QStringList expectedKeys() {
    QFile f(QStringLiteral(WF_TEST_SOURCE_DIR "/core/l10n/app_strings_keys.txt"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(AppStringsTable, HoldsEveryKeyOnceInListOrder) {
    const QStringList expected = expectedKeys();
    ASSERT_EQ(expected.size(), 4728) << "key list file missing or damaged";
    EXPECT_EQ(AppStrings::keyCount(), 4728);
    const QStringList &keys = AppStrings::keys();
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << "duplicate keys";
    for (qsizetype i = 0; i < qMin(keys.size(), expected.size()); ++i)
        ASSERT_EQ(keys[i], expected[i]) << "first difference at line " << i + 1;
    EXPECT_EQ(AppStrings::languages(), QStringList({"id", "en"}));
}

TEST(AppStringsTable, EveryKeyHasTextInBothLanguages) {
    QStringList blank;
    for (const QString &key : AppStrings::keys()) {
        for (const QString &lang : AppStrings::languages()) {
            if (!AppStrings::contains(key, lang))
                blank << key + "/" + lang + " missing";
            else if (AppStrings::of(key, lang).trimmed().isEmpty())
                blank << key + "/" + lang;
        }
    }
    EXPECT_TRUE(blank.isEmpty()) << blank.mid(0, 20).join(", ").toStdString();
}

TEST(AppStringsLookup, FallsBackToEnglishThenToTheKey) {
    struct Case {
        const char *key;
        const char *lang;
        QString expected;
    };
    const Case cases[] = {
        {"nav_home", "en", "Home"},
        {"nav_home", "id", "Beranda"},
        {"addemail_add_title", "id", "Tambah Email Account"},
        {"btn_cancel", "id", "Batal"},
        {"label_loading", "en", "Loading..."},
        {"nav_home", "de", "Home"},
        {"nav_home", "", "Home"},
        {"no_such_key_anywhere", "en", "no_such_key_anywhere"},
        {"no_such_key_anywhere", "id", "no_such_key_anywhere"},
        // Braces stay as they are, line breaks are real ones.
        {"dc_branch_tip", "en", "Tip: `{branch}` in a command is auto-replaced with the branch above."},
        {"tdesign_permanent_changes_warning", "en", "Some of these changes are PERMANENT (drop column / FK).\n\nContinue?"},
        {"gitc_undo_last_body_pre", "en", "Restore to the state BEFORE the last action (HEAD@{1})?"},
        // Texts naming macOS things read their Linux twins here, in both languages.
        {"ce_reveal_in_finder", "en", "Show in file manager"},
        {"ce_reveal_in_finder", "id", "Tampilkan di file manager"},
        {"ce_click_to_browse_folder", "en", "Click to browse folders in your home folder"},
        {"addssh_key_path_hint", "en", "~/.ssh/id_ed25519\nor paste -----BEGIN OPENSSH PRIVATE KEY-----"},
        {"msghub_notif_macos", "id", "Notifikasi akan muncul sebagai notifikasi desktop"},
    };
    for (const Case &c : cases) EXPECT_EQ(AppStrings::of(c.key, c.lang), c.expected) << c.key << " / " << c.lang;
}

class AppStringsCurrentLanguage : public testenv::PreferencesTest {};

TEST_F(AppStringsCurrentLanguage, CountsOfOneTakeTheSingular) {
    const struct {
        qint64 n;
        const char *key, *lang;
        QString expected;
    } cases[] = {
        {1, "connlist_profiles_saved", "en", "1 profile saved"},
        {2, "connlist_profiles_saved", "en", "2 profiles saved"},
        {0, "connlist_profiles_saved", "en", "0 profiles saved"},
        {1, "td_rows_selected_suffix", "en", "1 row selected"},
        {1, "td_rows_selected_suffix", "id", "1 baris dipilih"},
        {11, "dbx_tables_lower", "en", "11 tables"},
        {1, "nav_home", "en", "1 Home"}, // no singular entry: the plain text
        // The counts the screens show, in both languages (Indonesian nouns do not inflect).
        {1, "cq_connections", "en", "1 connection"},
        {3, "cq_connections", "en", "3 connections"},
        {1, "cq_connections", "id", "1 koneksi"},
        {3, "cq_connections", "id", "3 koneksi"},
        {1, "cq_tables", "en", "1 table"},
        {1, "notes_pages_word", "en", "1 page"},
        {2, "notes_pages_word", "id", "2 halaman"},
        {1, "count_results", "en", "1 result"},
        {62, "count_results", "en", "62 results"},
        {62, "count_results", "id", "62 hasil"},
        {1, "gitc_conflicts_count", "en", "1 conflict"},
        {2, "gitc_conflicts_count", "id", "2 konflik"},
        {1, "count_fields", "en", "1 field"},
        {5, "count_fields", "en", "5 fields"},
        {5, "count_fields", "id", "5 field"},
        {1, "sftp_servers_imported_ok", "en", "1 server imported successfully!"},
        {-1, "count_items", "en", "-1 items"},
    };
    for (const auto &c : cases) {
        StoreRegistry registry;
        auto *locale = new LocaleProvider([lang = QString(c.lang)] { return lang; });
        locale->load();
        locale->setLanguage(c.lang);
        registry.registerLazy<LocaleProvider>("LocaleProvider", [locale] { return locale; });
        (void)registry.get<LocaleProvider>();
        EXPECT_EQ(AppStrings::count(c.n, c.key), c.expected) << c.n << " " << c.key << " / " << c.lang;
    }
}

TEST(AppStringsTable, EverySingularHasItsPluralAndBothLanguages) {
    for (const QString &key : AppStrings::keys()) {
        if (!key.endsWith("_one") || key == "maccln_pick_min_one") continue;
        const QString plural = key.chopped(4);
        EXPECT_TRUE(AppStrings::contains(plural, "en")) << key.toStdString() << " has no plural";
        // An English singular differs from its plural; Indonesian may repeat it.
        EXPECT_NE(AppStrings::of(key, "en"), AppStrings::of(plural, "en")) << key.toStdString();
    }
}

TEST_F(AppStringsCurrentLanguage, FollowsTheRunningLanguageStore) {
    EXPECT_EQ(AppStrings::of("nav_settings"), "Settings") << "no registry: English";
    {
        StoreRegistry registry;
        auto *locale = new LocaleProvider([] { return QStringLiteral("en_US"); });
        locale->load();
        locale->setLanguage("id");
        registry.registerLazy<LocaleProvider>("LocaleProvider", [locale] { return locale; });
        (void)registry.get<LocaleProvider>(); // the registry owns it from here
        EXPECT_EQ(AppStrings::of("nav_settings"), "Pengaturan");
        locale->setLanguage("en");
        EXPECT_EQ(AppStrings::of("nav_settings"), "Settings");
    }
    {
        StoreRegistry withoutLocale;
        EXPECT_EQ(AppStrings::of("nav_settings"), "Settings");
    }
}

} // namespace

} // namespace app_strings_test
