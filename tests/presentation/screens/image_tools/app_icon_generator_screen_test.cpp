#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "platform/url_launcher.h"
#include "presentation/screens/image_tools/app_icon_generator_screen.h"
#include "presentation/screens/image_tools/app_icon_sets.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "support/await.h"
#include "support/image_fixtures.h"
#include "support/screenshot_folder.h"
#include "utils/image_codec.h"

namespace app_icon_generator_screen_test {

namespace {
using namespace image_fixtures;
using testawait::spinUntil;

const QString kSeparator(23, QChar(0x2501));

// A source whose centre pixel differs from its edges.
QImage logoPicture(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30));
    for (int y = h / 2 - h / 8; y < h / 2 + h / 8; ++y)
        for (int x = w / 2 - w / 8; x < w / 2 + w / 8; ++x) image.setPixel(x, y, qRgb(20, 40, 220));
    return image;
}

class AppIconScreen : public ::testing::Test {
protected:
    void SetUp() override {
        FilePicker::setRequestAnswerForTesting([this](const FilePicker::Request &r) -> std::optional<QStringList> {
            requests << r;
            const std::optional<QString> answer = r.kind == FilePicker::Kind::chooseFolder ? folderAnswer : fileAnswer;
            if (!answer) return std::nullopt;
            return QStringList{*answer};
        });
        UrlLauncher::setOpenerForTesting([this](const QUrl &u) {
            opened << u;
            return openerWorks;
        });
    }
    void TearDown() override {
        FilePicker::setRequestAnswerForTesting({});
        UrlLauncher::setOpenerForTesting({});
    }
    QString source(const QString &name, const QImage &image) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeAll(path, ImageCodec::encodePng(image)));
        return path;
    }
    void pickSource(AppIconGeneratorScreen &s, const QString &path) {
        fileAnswer = path;
        const qsizetype before = s.log().size();
        s.pick();
        ASSERT_TRUE(spinUntil([&] { return s.log().size() != before || !s.log().isEmpty(); }));
    }
    // Starts a run and waits for its end.
    void generateInto(AppIconGeneratorScreen &s, const QString &out) {
        folderAnswer = out;
        s.generate();
        ASSERT_TRUE(spinUntil([&] { return s.isGenerating(); }, 5000));
        ASSERT_TRUE(spinUntil([&] { return !s.isGenerating(); }, 60000));
    }
    QStringList filesBelow(const QString &root) {
        QStringList files;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    QTemporaryDir dir;
    QList<FilePicker::Request> requests;
    std::optional<QString> fileAnswer;
    std::optional<QString> folderAnswer;
    QList<QUrl> opened;
    bool openerWorks = true;
};
} // namespace

TEST(AppIconSets, CatalogueEqualsTheGoldenTextAndJqReadsIt) {
    QFile golden(QStringLiteral(WF_TEST_SOURCE_DIR "/presentation/screens/image_tools/golden/Contents.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray text = app_icons::iosContentsJson().toUtf8();
    EXPECT_EQ(text, golden.readAll());
    const ToolRun jq = runTool("jq", {"-r", "[(.images | length), .images[14].filename, .info.author, .info.version] | @tsv"}, text);
    EXPECT_EQ(jq.out.trimmed(), "15\tIcon-1024.png\twrenfold\t1");
}

TEST(AppIconSets, SplashHasTheBackgroundAtItsCornersAndTheLogoInTheMiddle) {
    const QImage logo = logoPicture(64, 64);
    struct Case {
        int w, h;
        QRect logo;
    } cases[] = {{1080, 1920, {324, 744, 432, 432}}, {1242, 2688, {373, 1096, 497, 497}}, {2048, 2048, {614, 614, 819, 819}}};
    const QColor sky(QRgb(0x0EA5E9));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.w);
        EXPECT_EQ(app_icons::splashLogoRect(c.w, c.h), c.logo);
        const auto splash = ImageCodec::decode(app_icons::splashPng(logo, c.w, c.h, sky));
        ASSERT_TRUE(splash.has_value());
        EXPECT_EQ(splash->size(), QSize(c.w, c.h));
        for (QPoint corner : {QPoint(0, 0), QPoint(c.w - 1, 0), QPoint(0, c.h - 1), QPoint(c.w - 1, c.h - 1)})
            EXPECT_EQ(splash->pixel(corner), sky.rgb());
        EXPECT_EQ(splash->pixel(c.logo.center()), qRgb(20, 40, 220));
        // Just inside the logo's edge: the logo's own edge colour.
        EXPECT_EQ(splash->pixel(c.logo.topLeft() + QPoint(2, 2)), qRgb(200, 30, 30));
        EXPECT_EQ(splash->pixel(c.logo.topLeft() - QPoint(2, 2)), sky.rgb());
    }
}

TEST(AppIconSets, CheckLinesOfSources) {
    EXPECT_EQ(app_icons::sourceCheckLine({800, 600}),
              "⚠ " + AppStrings::of("appicon_not_square") + " (800×600). " + AppStrings::of("appicon_resize_forced"));
    EXPECT_EQ(app_icons::sourceCheckLine({512, 512}),
              "⚠ " + AppStrings::of("appicon_resolution") + " 512px " + AppStrings::of("appicon_low_res_warn"));
    EXPECT_EQ(app_icons::sourceCheckLine({1024, 1024}), "✓ " + AppStrings::of("appicon_source") + ": 1024×1024.");
}

TEST_F(AppIconScreen, AllTargetsWriteThirtyFilesOfTheirSizes) {
    AppIconGeneratorScreen s;
    pickSource(s, source("wide.png", logoPicture(300, 200)));
    ASSERT_TRUE(s.hasSource());
    EXPECT_TRUE(s.log().first().startsWith("⚠ " + AppStrings::of("appicon_not_square")));
    const QString out = dir.filePath("out");
    generateInto(s, out);
    EXPECT_EQ(s.log().last(), "✅ " + AppStrings::of("appicon_done") + " 30 " + AppStrings::of("appicon_files_written"));
    EXPECT_TRUE(s.log().contains("📂 Output: " + out));
    EXPECT_TRUE(s.log().contains("🍎 iOS: 15 icon + Contents.json → AppIcon.appiconset/"));
    EXPECT_EQ(filesBelow(out).size(), 30);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(out));

    // Every icon a square of its side (the wide source stretched), as identify reads it.
    for (const app_icons::IosIcon &icon : app_icons::iosIcons())
        EXPECT_EQ(identify(out + "/AppIcon.appiconset/" + icon.file), QStringLiteral("PNG %1x%1").arg(icon.side)) << icon.file.toStdString();
    for (const app_icons::AndroidDensity &d : app_icons::androidDensities())
        for (const char *name : {"ic_launcher.png", "ic_launcher_round.png"})
            EXPECT_EQ(identify(out + "/android/" + d.folder + "/" + name), QStringLiteral("PNG %1x%1").arg(d.side));
    EXPECT_EQ(identify(out + "/android/playstore-icon-512.png"), "PNG 512x512");
    EXPECT_EQ(identify(out + "/splash/splash-ios-1242x2688.png"), "PNG 1242x2688");
    EXPECT_EQ(readAll(out + "/AppIcon.appiconset/Contents.json"), app_icons::iosContentsJson().toUtf8());

    // A second run into the same folder replaces the same files and adds a second block.
    generateInto(s, out);
    EXPECT_EQ(filesBelow(out).size(), 30);
    EXPECT_EQ(s.log().count(kSeparator), 4);
}

TEST_F(AppIconScreen, TargetSwitchesChooseTheSections) {
    AppIconGeneratorScreen s;
    pickSource(s, source("logo.png", logoPicture(1024, 1024)));
    EXPECT_EQ(s.log(), QStringList{"✓ " + AppStrings::of("appicon_source") + ": 1024×1024."});
    s.findChild<ToggleSwitch *>("appIconIos")->click();
    s.findChild<ToggleSwitch *>("appIconAndroid")->click();
    const QString out = dir.filePath("splash_only");
    generateInto(s, out);
    EXPECT_EQ(filesBelow(out), QStringList({"splash/splash-ios-1242x2688.png", "splash/splash-portrait-1080x1920.png",
                                            "splash/splash-square-2048x2048.png"}));
    EXPECT_TRUE(s.log().last().contains(" 3 "));
    for (const QString &line : s.log()) EXPECT_FALSE(line.startsWith("🍎") || line.startsWith("🤖")) << line.toStdString();

    // The swatch row goes with the splash switch; with all off nothing asks for a folder.
    auto *swatches = s.findChild<QWidget *>("appIconSwatches");
    s.show();
    EXPECT_TRUE(swatches->isVisible());
    s.findChild<ToggleSwitch *>("appIconSplash")->click();
    EXPECT_FALSE(swatches->isVisible());
    requests.clear();
    s.generate();
    EXPECT_EQ(s.log().last(), AppStrings::of("appicon_pick_target"));
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(AppIconScreen, UndecodableSourceAddsALineAndKeepsTheOld) {
    AppIconGeneratorScreen s;
    s.generate();
    EXPECT_EQ(s.log(), QStringList{AppStrings::of("appicon_pick_first")});
    pickSource(s, source("small.png", logoPicture(512, 512)));
    ASSERT_EQ(s.log().size(), 1);
    EXPECT_TRUE(s.log().first().startsWith("⚠ " + AppStrings::of("appicon_resolution") + " 512px"));
    const QString junk = dir.filePath("junk.png");
    ASSERT_TRUE(writeAll(junk, "not a picture"));
    fileAnswer = junk;
    s.pick();
    ASSERT_TRUE(spinUntil([&] { return s.log().size() == 2; }));
    EXPECT_EQ(s.log().last(), "❌ " + AppStrings::of("appicon_read_fail"));
    EXPECT_TRUE(s.hasSource());
    EXPECT_EQ(s.findChild<QWidget *>("appIconSourceName")->property("text").toString().isEmpty(), false);
}

TEST_F(AppIconScreen, FailuresEndTheRunWithTheirText) {
    AppIconGeneratorScreen s;
    pickSource(s, source("logo.png", logoPicture(64, 64)));
    // A file where the splash folder must go.
    const QString out = dir.filePath("blocked");
    QDir().mkpath(out);
    ASSERT_TRUE(writeAll(out + "/splash", "x"));
    generateInto(s, out);
    EXPECT_TRUE(s.log().last().startsWith("❌ Error: ")) << s.log().last().toStdString();
    EXPECT_TRUE(s.log().last().contains("splash"));
    EXPECT_TRUE(QFile::exists(out + "/android/playstore-icon-512.png"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(s.findChild<QPushButton *>("appIconGenerate")->isEnabled());

    // An opener that cannot show the folder fails the run too.
    openerWorks = false;
    generateInto(s, dir.filePath("fine"));
    EXPECT_TRUE(s.log().last().startsWith("❌ Error: "));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(AppIconScreen, ClosingThePageStopsTheRun) {
    auto s = std::make_unique<AppIconGeneratorScreen>();
    pickSource(*s, source("logo.png", logoPicture(64, 64)));
    const QString out = dir.filePath("closed");
    folderAnswer = out;
    s->generate();
    ASSERT_TRUE(spinUntil([&] { return filesBelow(out).size() >= 3; }));
    s.reset();
    const int written = int(filesBelow(out).size());
    QTest::qWait(200);
    EXPECT_EQ(filesBelow(out).size(), written);
    EXPECT_LT(written, 30);
    EXPECT_TRUE(opened.isEmpty());
}

// Both looks, empty and after a run (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST_F(AppIconScreen, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        AppIconGeneratorScreen s;
        s.resize(1280, 860);
        s.show();
        QTest::qWait(50);
        shotfolder::save(s, "appicon-empty-" + suffix);
        pickSource(s, source("logo.png", logoPicture(512, 512)));
        generateInto(s, dir.filePath("shot-" + suffix));
        QTest::qWait(50);
        shotfolder::save(s, "appicon-busy-" + suffix);
    });
}

} // namespace app_icon_generator_screen_test
