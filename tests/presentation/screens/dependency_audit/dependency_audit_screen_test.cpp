#include "presentation/screens/dependency_audit/dependency_audit_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

namespace dependency_audit_screen_test {

namespace {

using testawait::spinUntil;

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList recents() { return Preferences::instance().getStringList("local_dev_recents").value_or(QStringList()); }

// Visible rows' names, top to bottom.
QStringList rowNames(const QWidget &screen) {
    QStringList names;
    for (auto *row : screen.findChildren<QWidget *>("daRow"))
        if (!row->property("discarded").toBool() && !row->parentWidget()->property("discarded").toBool())
            names << row->property("depName").toString();
    return names;
}

QWidget *rowOf(const QWidget &screen, const QString &name) {
    for (auto *row : screen.findChildren<QWidget *>("daRow"))
        if (row->property("depName").toString() == name && !row->parentWidget()->property("discarded").toBool()) return row;
    return nullptr;
}

template <typename T> T *live(const QWidget &screen, const char *name) {
    for (auto *w : screen.findChildren<T *>(name))
        if (!w->property("discarded").toBool() && !(w->parentWidget() && w->parentWidget()->property("discarded").toBool())) return w;
    return nullptr;
}

class DependencyAuditScreenTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        AppStrings::setLanguage("en");
        FilePicker::setAnswerForTesting({});
        UrlLauncher::setOpenerForTesting([this](const QUrl &u) {
            opened << u.toString();
            return true;
        });
        server = std::make_unique<LoopbackHttpServer>([this](const HttpExchange &ex) { return answer(ex); });
        for (const char *key : {"dep_audit_npm_url", "dep_audit_packagist_url", "dep_audit_pub_url", "dep_audit_osv_url"})
            (void)Preferences::instance().setString(key, server->baseUrl());
    }
    void TearDown() override {
        FilePicker::setAnswerForTesting({});
        UrlLauncher::setOpenerForTesting({});
    }

    // A project: react 17 (locked) behind 18, lodash up to date, left-pad dev behind by a
    // patch, typescript without a version.
    QString npmProject(const char *name = "web") {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        writeFile(path + "/package.json", R"({"dependencies":{"react":"^17.0.0","lodash":"^4.17.21","typescript":"latest"},
                                              "devDependencies":{"left-pad":"^1.3.0"}})");
        writeFile(path + "/package-lock.json", R"({"packages":{"node_modules/react":{"version":"17.0.2"},
                                                   "node_modules/lodash":{"version":"4.17.21"},"node_modules/left-pad":{"version":"1.3.0"}}})");
        return path;
    }

    HttpAnswer answer(const HttpExchange &ex) {
        if (ex.path == "/v1/querybatch") {
            HttpAnswer a = osvAnswer;
            a.delayMs = osvDelayMs;
            return a;
        }
        if (ex.path.startsWith("/v1/vulns/")) return {200, advisory};
        const QHash<QString, QByteArray> latest{{"/react", "18.2.0"}, {"/lodash", "4.17.21"}, {"/left-pad", "1.3.1"}, {"/typescript", "5.4.0"}};
        HttpAnswer a{200, R"({"dist-tags":{"latest":")" + latest.value(ex.path, "0.0.0") + R"("}})"};
        // Spaced answers, so every count shows.
        const qsizetype order = QStringList({"/react", "/lodash", "/left-pad", "/typescript"}).indexOf(ex.path);
        a.delayMs = registryDelayMs * int(1 + std::max<qsizetype>(0, order));
        return a;
    }

    void scanAndWait(DependencyAuditScreen &screen) {
        screen.scan();
        ASSERT_TRUE(spinUntil([&] { return !screen.scanning(); }, 15000));
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<LoopbackHttpServer> server;
    QStringList opened;
    HttpAnswer osvAnswer{200, R"({"results":[]})"};
    QByteArray advisory = R"({"summary":"bad"})";
    int osvDelayMs = 0;
    int registryDelayMs = 0;
};

TEST_F(DependencyAuditScreenTest, OpensFromExistingRecentFoldersOnly) {
    {
        DependencyAuditScreen screen;
        EXPECT_TRUE(screen.projects().isEmpty());
        EXPECT_TRUE(screen.project().isEmpty());
        EXPECT_NE(live<QLabel>(screen, "daIntro"), nullptr);
        EXPECT_FALSE(screen.findChild<QPushButton *>("daScan")->isEnabled());
    }
    (void)Preferences::instance().setStringList("local_dev_recents", {dir.filePath("gone"), dir.filePath("also-gone")});
    {
        DependencyAuditScreen screen;
        EXPECT_TRUE(screen.projects().isEmpty());
        EXPECT_TRUE(screen.project().isEmpty());
        EXPECT_EQ(screen.findChild<QComboBox *>("daProjectPicker")->count(), 0);
        EXPECT_NE(live<QLabel>(screen, "daIntro"), nullptr);
    }
    const QString web = npmProject();
    QDir().mkpath(dir.filePath("empty"));
    (void)Preferences::instance().setStringList("local_dev_recents", {dir.filePath("gone"), dir.filePath("empty"), web});
    DependencyAuditScreen screen;
    EXPECT_EQ(screen.projects(), QStringList({dir.filePath("empty"), web}));
    EXPECT_EQ(screen.project(), dir.filePath("empty"));
    EXPECT_EQ(screen.errorText(), "No package.json, composer.json, or pubspec.yaml in this folder.");
    EXPECT_FALSE(screen.findChild<QPushButton *>("daScan")->isEnabled());
    EXPECT_EQ(screen.findChild<QComboBox *>("daProjectPicker")->currentText(), "empty");
    // The list read is left as it was.
    EXPECT_EQ(recents().size(), 3);
}

TEST_F(DependencyAuditScreenTest, BrowsingAddsNewFoldersFirstAndKeepsTwenty) {
    QStringList stored;
    for (int i = 0; i < 20; ++i) {
        stored << dir.filePath(QString("p%1").arg(i));
        QDir().mkpath(stored.last());
    }
    (void)Preferences::instance().setStringList("local_dev_recents", stored);
    DependencyAuditScreen screen;
    QString answer = stored[5];
    FilePicker::setAnswerForTesting([&](FilePicker::Kind kind, const QString &) -> std::optional<QString> {
        EXPECT_EQ(kind, FilePicker::Kind::chooseFolder);
        return answer;
    });
    screen.browse();
    ASSERT_TRUE(spinUntil([&] { return screen.project() == stored[5]; }));
    EXPECT_EQ(recents(), stored); // known: neither moved nor written

    answer = npmProject("fresh");
    screen.browse();
    ASSERT_TRUE(spinUntil([&] { return screen.project() == answer; }));
    QStringList expected = stored.mid(0, 19);
    expected.prepend(answer);
    EXPECT_EQ(recents(), expected);
    EXPECT_EQ(screen.projects().size(), 21);
    EXPECT_EQ(screen.projects().first(), answer);
    EXPECT_EQ(screen.ecosystem(), PkgEcosystem::npm);

    FilePicker::setAnswerForTesting([](FilePicker::Kind, const QString &) -> std::optional<QString> { return std::nullopt; });
    screen.browse();
    QTest::qWait(50);
    EXPECT_EQ(screen.project(), answer); // a cancel changes nothing
}

TEST_F(DependencyAuditScreenTest, EcosystemChipsAndChoosingOneClearsTheResult) {
    const QString path = npmProject();
    writeFile(path + "/composer.json", R"({"require":{"monolog/monolog":"^3.0"}})");
    (void)Preferences::instance().setStringList("local_dev_recents", {path});
    DependencyAuditScreen screen;
    EXPECT_EQ(screen.ecosystem(), PkgEcosystem::npm);
    EXPECT_EQ(live<QAbstractButton>(screen, "daEco_npm") != nullptr, true);
    EXPECT_NE(live<QAbstractButton>(screen, "daEco_composer"), nullptr);
    EXPECT_EQ(live<QAbstractButton>(screen, "daEco_pub"), nullptr);
    scanAndWait(screen);
    ASSERT_NE(screen.result(), nullptr);
    live<QAbstractButton>(screen, "daEco_npm")->click(); // the chosen one too
    EXPECT_EQ(screen.result(), nullptr);
    scanAndWait(screen);
    live<QAbstractButton>(screen, "daEco_composer")->click();
    EXPECT_EQ(screen.ecosystem(), PkgEcosystem::composer);
    EXPECT_EQ(screen.result(), nullptr);
}

TEST_F(DependencyAuditScreenTest, ScanShowsStagesCountsAndRows) {
    (void)Preferences::instance().setStringList("local_dev_recents", {npmProject()});
    osvDelayMs = 400;
    registryDelayMs = 150;
    osvAnswer = {200, R"({"results":[{},{},{"vulns":[{"id":"GHSA-1"}]}]})"}; // left-pad, lodash, react in name order
    advisory = R"({"summary":"XSS","database_specific":{"severity":"high"},"affected":[{"ranges":[{"events":[{"fixed":"17.0.3"}]}]}]})";
    DependencyAuditScreen screen;
    screen.resize(1280, 860);
    auto *caption = screen.findChild<QLabel *>("daCaption");
    QStringList captions;
    screen.scan();
    EXPECT_TRUE(screen.scanning());
    EXPECT_FALSE(screen.findChild<QPushButton *>("daScan")->isEnabled());
    captions << caption->text();
    ASSERT_TRUE(spinUntil([&] {
        if (captions.last() != caption->text()) captions << caption->text();
        return !screen.scanning();
    }));
    EXPECT_EQ(captions.first(), "Fetching latest versions — 0/4");
    for (const char *count : {"1/4", "2/4", "3/4"})
        EXPECT_TRUE(captions.contains(QStringLiteral("Fetching latest versions — ") + count)) << captions.join(" | ").toStdString();
    EXPECT_EQ(captions.last(), AppStrings::of("da_stage_osv") + " — 4/4");
    EXPECT_TRUE(screen.errorText().isEmpty());
    EXPECT_TRUE(screen.findChild<QPushButton *>("daScan")->isEnabled());
    QCoreApplication::processEvents();
    // Vulnerable first, then by gap, then by name; the empty installed version comes last.
    EXPECT_EQ(rowNames(screen), QStringList({"react", "left-pad", "lodash", "typescript"}));
    EXPECT_EQ(live<QLabel>(*rowOf(screen, "typescript"), "daRowInstalled")->text(), "—");
    EXPECT_EQ(live<QLabel>(*rowOf(screen, "typescript"), "daRowGap"), nullptr);
    EXPECT_EQ(live<QLabel>(*rowOf(screen, "react"), "daRowGap")->text(), "major");
    EXPECT_EQ(live<QLabel>(*rowOf(screen, "lodash"), "daRowGap")->text(), "ok");
    EXPECT_NE(live<QLabel>(*rowOf(screen, "left-pad"), "daRowDev"), nullptr);
    EXPECT_EQ(live<QLabel>(*rowOf(screen, "react"), "daRowVulns")->text(), "1 CVE");
    EXPECT_EQ(screen.result()->outdated(), 2);
    EXPECT_EQ(live<QLabel>(screen, "daNoLock"), nullptr);

    // Opening the list and its link.
    QTest::mouseClick(rowOf(screen, "react"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return live<QLabel>(screen, "daVulnLink") != nullptr; }));
    auto *link = live<QLabel>(screen, "daVulnLink");
    EXPECT_EQ(live<QLabel>(screen, "daVulnSeverity")->text(), "HIGH");
    EXPECT_EQ(live<QLabel>(screen, "daVulnFixed")->text(), "fixed in 17.0.3");
    emit link->linkActivated(link->property("url").toString());
    EXPECT_EQ(opened, QStringList({"https://github.com/advisories/GHSA-1"}));
}

TEST_F(DependencyAuditScreenTest, FiltersHideDevAndCopyTheUpgradeCommand) {
    (void)Preferences::instance().setStringList("local_dev_recents", {npmProject()});
    DependencyAuditScreen screen;
    screen.resize(1280, 860);
    screen.show();
    scanAndWait(screen);
    struct Case {
        DepAuditFilter filter;
        bool hideDev;
        QStringList rows;
    } cases[] = {
        {DepAuditFilter::all, false, {"react", "left-pad", "lodash", "typescript"}},
        {DepAuditFilter::all, true, {"react", "lodash", "typescript"}},
        {DepAuditFilter::outdated, false, {"react", "left-pad"}},
        {DepAuditFilter::outdated, true, {"react"}},
        {DepAuditFilter::major, false, {"react"}},
        {DepAuditFilter::vulnerable, false, {}},
    };
    for (const auto &c : cases) {
        screen.setFilter(c.filter);
        screen.setHideDev(c.hideDev);
        EXPECT_EQ(rowNames(screen), c.rows) << int(c.filter) << c.hideDev;
        EXPECT_EQ(live<QLabel>(screen, "daNothing") != nullptr, c.rows.isEmpty());
    }
    // Nothing ticked: every outdated one, the hidden development one included, in name order.
    screen.setFilter(DepAuditFilter::major);
    screen.setHideDev(true);
    auto *copy = screen.findChild<QPushButton *>("daCopy");
    EXPECT_EQ(copy->text(), "Copy upgrade command");
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "npm install react@latest\nnpm install --save-dev left-pad@latest");
    EXPECT_EQ(FloatingMessage::current(&screen), "Upgrade command copied (2)");
    // Two ticked names.
    screen.setFilter(DepAuditFilter::all);
    screen.setHideDev(false);
    live<QCheckBox>(*rowOf(screen, "typescript"), "daRowTick")->click();
    QCoreApplication::processEvents();
    live<QCheckBox>(*rowOf(screen, "lodash"), "daRowTick")->click();
    ASSERT_TRUE(spinUntil([&] { return copy->text() == "Copy command (2)"; }));
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "npm install lodash@latest typescript@latest");
}

TEST_F(DependencyAuditScreenTest, NothingOutdatedCopiesNothingAndLongSummariesAreCut) {
    const QString path = dir.filePath("pub");
    QDir().mkpath(path);
    writeFile(path + "/pubspec.yaml", "dependencies:\n  http: 1.2.2\n");
    (void)Preferences::instance().setStringList("local_dev_recents", {path});
    server->setHandler([](const HttpExchange &ex) -> HttpAnswer {
        if (ex.path == "/v1/querybatch") return {200, R"({"results":[{"vulns":[{"id":"PUB-1"}]}]})"};
        if (ex.path == "/v1/vulns/PUB-1") return {200, QByteArray(R"({"summary":")") + QByteArray(400, 'x') + R"("})"};
        return {200, R"({"latest":{"version":"1.2.2"}})"};
    });
    DependencyAuditScreen screen;
    scanAndWait(screen);
    EXPECT_NE(live<QLabel>(screen, "daNoLock"), nullptr);
    EXPECT_TRUE(live<QLabel>(screen, "daNoLock")->text().endsWith(" (pubspec.lock)"));
    QGuiApplication::clipboard()->setText("before");
    screen.copyUpgrade();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    screen.toggleExpanded("http");
    auto *summary = live<QLabel>(screen, "daVulnSummary");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), QString(320, 'x') + "…");
}

TEST_F(DependencyAuditScreenTest, AFailedVulnerabilityQueryKeepsTheRows) {
    (void)Preferences::instance().setStringList("local_dev_recents", {npmProject()});
    osvAnswer.closeWithoutAnswer = true;
    DependencyAuditScreen screen;
    scanAndWait(screen);
    EXPECT_FALSE(screen.errorText().isEmpty());
    EXPECT_TRUE(live<QLabel>(screen, "daError")->isVisibleTo(&screen));
    EXPECT_EQ(rowNames(screen).size(), 4);
    EXPECT_EQ(live<QLabel>(*rowOf(screen, "react"), "daRowLatest")->text(), "18.2.0");
    EXPECT_TRUE(screen.findChild<QPushButton *>("daCopy")->isVisibleTo(&screen));

    // A manifest that vanished: its message.
    QFile::remove(screen.project() + "/package.json");
    scanAndWait(screen);
    EXPECT_EQ(screen.errorText(), "package.json tidak ada di " + screen.project());
}

TEST_F(DependencyAuditScreenTest, AFolderChangeDuringAScanDropsItsResult) {
    const QString first = npmProject("first");
    const QString second = dir.filePath("second");
    QDir().mkpath(second);
    writeFile(second + "/package.json", R"({"dependencies":{"only":"1.0.0"}})");
    (void)Preferences::instance().setStringList("local_dev_recents", {first, second});
    registryDelayMs = 200;
    DependencyAuditScreen screen;
    screen.scan();
    ASSERT_TRUE(screen.scanning());
    screen.pickProject(second);
    ASSERT_TRUE(spinUntil([&] { return !screen.scanning(); }));
    QTest::qWait(1000); // the first scan's lookups end meanwhile
    EXPECT_EQ(screen.result(), nullptr);
    EXPECT_TRUE(rowNames(screen).isEmpty());
    EXPECT_TRUE(screen.findChild<QPushButton *>("daScan")->isEnabled());
    scanAndWait(screen);
    EXPECT_EQ(rowNames(screen), QStringList({"only"}));
}

TEST_F(DependencyAuditScreenTest, CancellingAScanStopsItsRequestsAndKeepsTheRows) {
    const QString path = dir.filePath("big");
    QDir().mkpath(path);
    QStringList deps;
    for (int i = 0; i < 40; ++i) deps << QStringLiteral("\"p%1\":\"1.0.0\"").arg(i, 2, 10, QChar('0'));
    writeFile(path + "/package.json", "{\"dependencies\":{" + deps.join(',').toUtf8() + "}}");
    (void)Preferences::instance().setStringList("local_dev_recents", {path});
    registryDelayMs = 100;
    DependencyAuditScreen screen;
    screen.scan();
    auto *cancel = screen.findChild<QPushButton *>("daCancel");
    EXPECT_TRUE(cancel->isVisibleTo(&screen));
    ASSERT_TRUE(spinUntil([&] { return server->requests().size() >= 8; }));
    cancel->click();
    EXPECT_FALSE(screen.scanning());
    EXPECT_FALSE(cancel->isVisibleTo(&screen));
    EXPECT_TRUE(screen.findChild<QPushButton *>("daScan")->isEnabled());
    QTest::qWait(500); // the first group's answers arrive meanwhile
    EXPECT_EQ(server->requests().size(), 8); // no further group, no vulnerability query
    EXPECT_EQ(rowNames(screen).size(), 40);
    EXPECT_TRUE(screen.errorText().isEmpty());
}

// By hand: WF_SCREENSHOT=/tmp/x.png gives a result with outdated and vulnerable rows, one of
// them opened, in both themes.
TEST_F(DependencyAuditScreenTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    (void)Preferences::instance().setStringList("local_dev_recents", {npmProject()});
    osvAnswer = {200, R"({"results":[{"vulns":[{"id":"CVE-2021-1"}]},{},{"vulns":[{"id":"GHSA-1"},{"id":"GHSA-2"}]}]})"};
    advisory = R"({"summary":"Cross-site scripting in server rendering when attribute names come from user input.","database_specific":{"severity":"high"},"affected":[{"ranges":[{"events":[{"fixed":"17.0.3"}]}]}]})";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        DependencyAuditScreen screen;
        screen.resize(1280, 860);
        screen.show();
        scanAndWait(screen);
        screen.toggleExpanded("react");
        QTest::qWait(300);
        shotfolder::save(screen, dark ? "dark" : "light");
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace dependency_audit_screen_test
