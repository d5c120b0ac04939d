#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QSemaphore>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "platform/url_launcher.h"
#include "presentation/screens/image_tools/batch_image_resize_screen.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "support/await.h"
#include "support/image_fixtures.h"
#include "support/screenshot_folder.h"
#include "utils/image_codec.h"

namespace batch_image_resize_screen_test {

namespace {
using namespace batch_resize;
using namespace image_fixtures;
using testawait::spinUntil;

// Records what each item's worker got and can hold an item until the test lets it go.
struct WorkerSeam {
    QMutex mutex;
    QList<ResizeParams> calls;
    QSemaphore gate;
    bool holding = false;
    std::atomic<int> waiting{0};

    BatchImageResizeScreen::Worker worker() {
        return [this](const ResizeParams &p) {
            bool hold = false;
            {
                QMutexLocker lock(&mutex);
                calls << p;
                hold = holding;
            }
            if (hold) {
                ++waiting;
                gate.tryAcquire(1, 10000);
                --waiting;
            }
            return resizeInWorker(p);
        };
    }
    int count() {
        QMutexLocker lock(&mutex);
        return int(calls.size());
    }
    ResizeParams call(int i) {
        QMutexLocker lock(&mutex);
        return calls.at(i);
    }
};

class ResizeScreen : public ::testing::Test {
protected:
    void SetUp() override {
        out = dir.filePath("out");
        QDir().mkpath(out);
        FilePicker::setRequestAnswerForTesting([this](const FilePicker::Request &r) -> std::optional<QStringList> {
            if (r.kind == FilePicker::Kind::chooseFolder) {
                folderTitles << r.title;
                return QStringList{out};
            }
            return picks;
        });
        UrlLauncher::setOpenerForTesting([this](const QUrl &u) {
            opened << u;
            return false;
        });
    }
    void TearDown() override {
        FilePicker::setRequestAnswerForTesting({});
        UrlLauncher::setOpenerForTesting({});
    }
    QString picture(const QString &name, int w, int h) {
        const QString path = dir.filePath(name);
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(40, 160, 90));
        const QString ext = QFileInfo(name).suffix().toLower();
        const QByteArray bytes = ext == "jpg" ? ImageCodec::encodeJpeg(image, 90) : ImageCodec::encodePng(image);
        EXPECT_TRUE(writeAll(path, bytes));
        return path;
    }
    void pick(BatchImageResizeScreen &s, const QStringList &paths, int expected) {
        picks = paths;
        s.pickFiles();
        ASSERT_TRUE(spinUntil([&] { return s.items().size() == expected; }));
    }
    void waitForSizes(BatchImageResizeScreen &s, int known) {
        ASSERT_TRUE(spinUntil([&] {
            return std::count_if(s.items().cbegin(), s.items().cend(), [](const BatchItem &i) { return i.width > 0; }) == known;
        }));
    }
    void runAll(BatchImageResizeScreen &s) {
        s.runBatchResize();
        ASSERT_TRUE(spinUntil([&] { return s.isProcessing(); }, 5000));
        ASSERT_TRUE(spinUntil([&] { return !s.isProcessing(); }, 30000));
    }
    QStringList tileTexts(BatchImageResizeScreen &s, const char *name) {
        QStringList texts;
        for (QWidget *tile : s.findChildren<QWidget *>("resizeTile")) {
            if (Kit::isDiscarded(tile, &s)) continue;
            auto *label = tile->findChild<QLabel *>(name);
            texts << (label ? label->text() : QString());
        }
        return texts;
    }

    QTemporaryDir dir;
    QString out;
    std::optional<QStringList> picks;
    QStringList folderTitles;
    QList<QUrl> opened;
};
} // namespace

TEST_F(ResizeScreen, PicksOnlyNewFilesAndAnUndecodableOneFailsAlone) {
    BatchImageResizeScreen s;
    const QString big = picture("big.png", 2000, 1000);
    const QString small = picture("small.jpg", 300, 200);
    const QString junk = dir.filePath("junk.png");
    ASSERT_TRUE(writeAll(junk, "no picture here"));
    pick(s, {big, small}, 2);
    pick(s, {small, junk, big}, 3);
    EXPECT_EQ(s.items().at(2).name, "junk.png");
    waitForSizes(s, 2);
    QTest::qWait(50);
    EXPECT_EQ(tileTexts(s, "tileSize"), QStringList({"2000×1000", "300×200", "reading…"}));
    picks = std::nullopt; // a cancelled pick changes nothing
    s.pickFiles();
    QTest::qWait(20);
    EXPECT_EQ(s.items().size(), 3);

    runAll(s);
    EXPECT_EQ(folderTitles, QStringList{AppStrings::of("imgresize_pick_output_folder")});
    EXPECT_EQ(s.items().at(0).status, BatchStatus::done);
    EXPECT_EQ(s.items().at(2).status, BatchStatus::error);
    EXPECT_EQ(s.items().at(2).error, AppStrings::of("imgresize_cannot_decode"));
    EXPECT_EQ(identify(out + "/big_resized.png"), "PNG 1024x512");
    EXPECT_EQ(identify(out + "/small_resized.jpg"), "JPEG 300x200");
    EXPECT_EQ(tileTexts(s, "tileSize"), QStringList({"2000×1000 → 1024×512", "300×200 → 300×200", "reading…"}));
    EXPECT_EQ(tileTexts(s, "tileBadge"), QStringList({"Done", "Done", "Error"}));
    EXPECT_EQ(*s.summary(), QStringLiteral("2 %1, 1 %2 %3\n%4")
                                .arg(AppStrings::of("imgresize_success"), AppStrings::of("imgresize_failed"),
                                     AppStrings::of("imgresize_saved_in"), out));
    // The finished box opens the folder; the opener's refusal is ignored.
    s.findChild<QPushButton *>("resizeOpenFolder")->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(out)});
}

TEST_F(ResizeScreen, SummariesCountWhatSucceededAndFailed) {
    {
        BatchImageResizeScreen s;
        pick(s, {picture("a.png", 40, 30), picture("b.png", 20, 20)}, 2);
        runAll(s);
        EXPECT_EQ(*s.summary(), QStringLiteral("2 %1\n%2").arg(AppStrings::of("imgresize_files_resized"), out));
    }
    BatchImageResizeScreen s;
    const QString junk1 = dir.filePath("x.png"), junk2 = dir.filePath("y.gif");
    ASSERT_TRUE(writeAll(junk1, "1") && writeAll(junk2, "2"));
    pick(s, {junk1, junk2}, 2);
    runAll(s);
    EXPECT_EQ(*s.summary(), QStringLiteral("0 %1, 2 %2 %3\n%4")
                                .arg(AppStrings::of("imgresize_success"), AppStrings::of("imgresize_failed"),
                                     AppStrings::of("imgresize_saved_in"), out));
}

TEST_F(ResizeScreen, SecondRunResetsBadgesAndKeepsSizesUntilDone) {
    WorkerSeam seam;
    BatchImageResizeScreen s;
    s.setWorkerForTesting(seam.worker());
    pick(s, {picture("a.png", 2048, 1024), picture("b.png", 4096, 1024)}, 2);
    waitForSizes(s, 2);
    runAll(s);
    ASSERT_EQ(s.items().at(1).newWidth, 1024);

    seam.holding = true;
    s.runBatchResize();
    ASSERT_TRUE(spinUntil([&] { return seam.waiting == 1; }));
    QTest::qWait(20);
    EXPECT_EQ(s.items().at(0).status, BatchStatus::processing);
    EXPECT_EQ(s.items().at(1).status, BatchStatus::waiting);
    EXPECT_FALSE(s.summary().has_value());
    EXPECT_EQ(tileTexts(s, "tileBadge"), QStringList({"Processing", ""}));
    EXPECT_EQ(tileTexts(s, "tileSize"), QStringList({"2048×1024 → 1024×512", "4096×1024 → 1024×256"}));
    EXPECT_FALSE(s.findChild<QPushButton *>("resizeAddImages")->isEnabled());
    EXPECT_FALSE(s.findChild<QPushButton *>("resizeClear")->isEnabled());
    EXPECT_EQ(s.findChild<QLabel *>("resizeProgressText")->text(), "0/2 " + AppStrings::of("imgresize_done_lower"));
    s.removeItem(0); // the tiles' control does nothing during a run
    s.findChildren<QPushButton *>("tileRemove").first()->click();
    EXPECT_EQ(s.items().size(), 2);

    // A quality change during the run reaches only the items not started yet.
    s.findChild<QComboBox *>("resizeFormat")->setCurrentIndex(int(OutputFormat::jpg));
    emit s.findChild<QComboBox *>("resizeFormat")->activated(int(OutputFormat::jpg));
    s.findChild<QSlider *>("resizeQuality")->setValue(40 / 5);
    seam.gate.release(2);
    ASSERT_TRUE(spinUntil([&] { return !s.isProcessing(); }, 30000));
    ASSERT_EQ(seam.count(), 4);
    EXPECT_EQ(seam.call(2).format, OutputFormat::keepOriginal);
    EXPECT_EQ(seam.call(3).format, OutputFormat::jpg);
    EXPECT_EQ(seam.call(3).quality, 40);
    EXPECT_EQ(identify(out + "/b_resized.jpg", "%m %Q"), "JPEG 40");
}

TEST_F(ResizeScreen, PresetsModesAndTheQualitySlider) {
    BatchImageResizeScreen s;
    s.resize(1000, 800);
    s.show();
    pick(s, {picture("wide.png", 3000, 1000)}, 1);
    waitForSizes(s, 1);
    s.applyPreset(SizePresetId::playFeatureGraphic);
    auto *width = s.findChild<QLineEdit *>("resizeWidth");
    auto *height = s.findChild<QLineEdit *>("resizeHeight");
    EXPECT_EQ(width->text(), "1024");
    EXPECT_EQ(height->text(), "500");
    EXPECT_FALSE(s.findChild<ToggleSwitch *>("resizeKeepAspect")->isChecked());
    s.applyPreset(SizePresetId::custom);
    EXPECT_EQ(height->text(), "500");
    EXPECT_EQ(s.findChild<QComboBox *>("resizePreset")->currentText(), "Custom");
    runAll(s);
    EXPECT_EQ(identify(out + "/wide_resized.png"), "PNG 1024x500");

    // Percent mode hides the pixel settings, yet "don't enlarge" still holds at 150 %.
    s.findChild<QPushButton *>("resizeModePercent")->click();
    EXPECT_FALSE(width->isVisible());
    s.findChild<QSlider *>("resizePercent")->setValue(150 / 5);
    runAll(s);
    EXPECT_EQ(identify(out + "/wide_resized.png"), "PNG 3000x1000");

    auto *quality = s.findChild<QSlider *>("resizeQuality");
    EXPECT_FALSE(quality->isVisible());
    auto *format = s.findChild<QComboBox *>("resizeFormat");
    for (OutputFormat f : outputFormats()) {
        emit format->activated(int(f));
        EXPECT_EQ(quality->isVisible(), f == OutputFormat::jpg) << int(f);
    }
    EXPECT_EQ(quality->minimum() * 5, 10);
    EXPECT_EQ(quality->maximum() * 5, 100);
}

TEST_F(ResizeScreen, SettingsMoveBesideTheGridFrom900Wide) {
    BatchImageResizeScreen s;
    s.show();
    pick(s, {picture("a.png", 10, 10)}, 1);
    auto *panel = s.findChild<QWidget *>("resizeSettings");
    auto *grid = s.findChild<QWidget *>("resizeGridScroll");
    for (int w : {899, 900}) {
        SCOPED_TRACE(w);
        s.resize(w, 800);
        QTest::qWait(30);
        const QPoint p = panel->mapTo(&s, QPoint()), g = grid->mapTo(&s, QPoint());
        if (w >= 900) {
            EXPECT_GT(p.x(), g.x());
            EXPECT_EQ(panel->width(), 320);
        } else {
            EXPECT_GT(p.y(), g.y());
            EXPECT_LE(panel->height(), 360);
        }
    }
}

TEST_F(ResizeScreen, AnOutputNeverReplacesAnInput) {
    BatchImageResizeScreen s;
    // The output folder holds the inputs, and one input is named like another's output.
    const QString a = picture("a.png", 20, 20);
    out = dir.path();
    const QString clash = picture("a_resized.png", 20, 20);
    const QByteArray before = readAll(clash);
    pick(s, {a, clash}, 2);
    runAll(s);
    EXPECT_EQ(s.items().at(0).status, BatchStatus::error);
    EXPECT_EQ(s.items().at(0).error, AppStrings::of("imgresize_would_overwrite"));
    EXPECT_EQ(readAll(clash), before);
    EXPECT_EQ(s.items().at(1).status, BatchStatus::done);

    // An earlier output of the same run is replaced (x.jpg, then x.jpeg).
    BatchImageResizeScreen t;
    out = dir.filePath("jpgs");
    QDir().mkpath(out);
    pick(t, {picture("x.jpg", 30, 30), picture("x.jpeg", 40, 40)}, 2);
    runAll(t);
    EXPECT_EQ(t.items().at(1).status, BatchStatus::done);
    EXPECT_EQ(identify(out + "/x_resized.jpg"), "JPEG 40x40");
}

TEST_F(ResizeScreen, ClosingThePageMidRunWritesOnlyTheCurrentFile) {
    WorkerSeam seam;
    auto s = std::make_unique<BatchImageResizeScreen>();
    s->setWorkerForTesting(seam.worker());
    pick(*s, {picture("one.png", 50, 50), picture("two.png", 50, 50)}, 2);
    seam.holding = true;
    s->runBatchResize();
    ASSERT_TRUE(spinUntil([&] { return seam.waiting == 1; }));
    s.reset();
    seam.gate.release(2);
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(out + "/one_resized.png"); }));
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(out + "/two_resized.png"));
    EXPECT_EQ(seam.count(), 1);
}

// Both looks, empty and busy (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST_F(ResizeScreen, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    const QStringList files{picture("holiday.jpg", 1600, 1200), picture("logo.png", 512, 512), picture("banner.png", 2400, 600)};
    const QString junk = dir.filePath("broken.png");
    writeAll(junk, "x");
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        BatchImageResizeScreen s;
        s.resize(1280, 860);
        s.show();
        QTest::qWait(50);
        shotfolder::save(s, "resize-empty-" + suffix);
        pick(s, QStringList(files) << junk, 4);
        waitForSizes(s, 3);
        QTest::qWait(300);
        runAll(s);
        QTest::qWait(300);
        shotfolder::save(s, "resize-done-" + suffix);
        s.resize(800, 860);
        QTest::qWait(100);
        shotfolder::save(s, "resize-narrow-" + suffix);
    });
}

} // namespace batch_image_resize_screen_test
