#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "presentation/screens/image_tools/image_pixel_ops.h"
#include "presentation/screens/image_tools/image_tools_screen.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "support/await.h"
#include "support/image_fixtures.h"
#include "utils/image_codec.h"

namespace image_tool_settings_test {

namespace {
using namespace image_editor;
using namespace image_fixtures;
using testawait::spinUntil;

// The real operations behind the screen, pictures made at test time.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        AppStrings::setLanguage(QStringLiteral("en"));
        FilePicker::setRequestAnswerForTesting([this](const FilePicker::Request &r) -> std::optional<QStringList> {
            requests << r;
            if (r.kind == FilePicker::Kind::chooseFolder)
                return folder ? std::optional<QStringList>(QStringList{*folder}) : std::nullopt;
            return pick ? std::optional<QStringList>(QStringList{*pick}) : std::nullopt;
        });
        screen = std::make_unique<ImageToolsScreen>();
        screen->resize(1280, 860);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get(), 2000));
    }
    void TearDown() override {
        screen.reset();
        FilePicker::setRequestAnswerForTesting({});
    }
    const EditorState &st() const { return screen->state(); }
    void open(const QString &name, const QImage &image) {
        const QString path = dir.filePath(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ImageCodec::encodePng(image));
        f.close();
        pick = path;
        screen->pickFile();
        ASSERT_TRUE(spinUntil([&] { return st().hasPicture() && st().fileName == name; }));
    }
    template <typename T = QWidget> QList<T *> live(const char *name = nullptr) {
        QList<T *> out;
        for (T *w : screen->findChildren<T *>(name))
            if (!Kit::isDiscarded(w, screen.get())) out << w;
        return out;
    }
    QString badge() {
        const auto l = live<QLabel>("imgSliderBadge");
        return l.isEmpty() ? QString() : l.first()->text();
    }
    QSlider *slider() {
        const auto l = live<QSlider>("imgSlider");
        return l.isEmpty() ? nullptr : l.first();
    }
    // Moves the slider to the position of `value`, as a drag would.
    void slideTo(double value) {
        QSlider *s = slider();
        ASSERT_TRUE(s);
        const double lo = s->property("valueMin").toDouble(), hi = s->property("valueMax").toDouble();
        s->setValue(int(std::lround((value - lo) / (hi - lo) * s->maximum())));
    }
    void processAndWait() {
        screen->process();
        ASSERT_TRUE(spinUntil([&] { return !st().processing; }, 20000));
    }
    void click(QWidget *w) {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QCoreApplication::processEvents();
    }
    QWidget *chipNamed(const QString &label) {
        for (QWidget *w : live<QWidget>("imgChipToggle"))
            if (w->property("label").toString() == label) return w;
        return nullptr;
    }

    QTemporaryDir dir;
    std::optional<QString> pick;
    std::optional<QString> folder;
    QList<FilePicker::Request> requests;
    std::unique_ptr<ImageToolsScreen> screen;
};

QImage settingsPicture(QSize size, QColor c = QColor(90, 120, 200)) {
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(c);
    return image;
}
} // namespace

TEST_F(SettingsFixture, SliderBadgesRoundAsShown) {
    open("a.png", settingsPicture(QSize(20, 10)));
    const struct {
        Tool tool;
        double value;
        const char *badge;
    } cases[] = {
        {Tool::brightness, 1.35, "35%"}, {Tool::brightness, 0.5, "-50%"}, {Tool::contrast, 1.0, "0%"},
        {Tool::saturation, 2.0, "100%"}, {Tool::hue, 359.6, "360°"},      {Tool::exposure, -2.04, "-2.0"},
        {Tool::gamma, 0.2, "0.2"},       {Tool::noise, 20.4, "20"},
    };
    for (const auto &c : cases) {
        EditorState &s = screen->stateForTesting();
        s.brightness = s.contrast = s.saturation = c.value;
        s.hue = s.exposure = s.gamma = s.noiseSigma = c.value;
        screen->switchTool(c.tool);
        EXPECT_EQ(badge(), c.badge) << toolLabel(c.tool).toStdString() << " " << c.value;
    }
    screen->switchTool(Tool::hue);
    EXPECT_EQ(live<QLabel>("imgPropLabel").first()->text(), "Hue°");

    // Dragging the blur slider to 7.6 stores 8, shows 8 px and schedules a run.
    screen->switchTool(Tool::blur);
    slideTo(7.6);
    EXPECT_EQ(st().blurRadius, 8);
    EXPECT_EQ(badge(), "8 px");
    EXPECT_TRUE(screen->autoProcessPending());
    screen->switchTool(Tool::pixelate);
    EXPECT_FALSE(screen->autoProcessPending()) << "a tool switch drops the pending run";

    // The tolerance and quality sliders store rounded values and start nothing.
    screen->switchTool(Tool::compress);
    slideTo(55.4);
    EXPECT_EQ(st().quality, 55);
    EXPECT_EQ(badge(), "55%");
    screen->switchTool(Tool::removeBg);
    slideTo(77.6);
    EXPECT_EQ(st().bgTolerance, 78);
    EXPECT_FALSE(screen->autoProcessPending());
}

TEST_F(SettingsFixture, ABusySliderShowsAProgressCircleAndStillMoves) {
    open("a.png", settingsPicture(QSize(20, 10)));
    auto hold = async::startedPromise<OperationOutcome>();
    screen->setOperationForTesting([hold](const OperationRequest &) { return hold->future(); });
    screen->switchTool(Tool::brightness);
    screen->process();
    ASSERT_TRUE(st().processing);
    EXPECT_TRUE(badge().isEmpty());
    EXPECT_EQ(live<QWidget>("imgSliderBusy").size(), 1);
    ASSERT_TRUE(slider());
    EXPECT_TRUE(slider()->isEnabled());
    slideTo(1.5);
    EXPECT_DOUBLE_EQ(st().brightness, 1.5);
    hold->addResult(OperationOutcome{});
    hold->finish();
    ASSERT_TRUE(spinUntil([&] { return !st().processing; }));
    EXPECT_EQ(badge(), "50%");
}

TEST_F(SettingsFixture, InputsChipsAndTheLock) {
    open("a.png", settingsPicture(QSize(20, 10)));
    screen->switchTool(Tool::resize);
    auto height = [&] { return live<QLineEdit>("imgHeightInput").first(); };
    EXPECT_FALSE(height()->isEnabled()) << "locked: the height cannot be edited or focused";
    EXPECT_EQ(height()->text(), "10");
    click(live<QPushButton>("imgAspectLock").first());
    EXPECT_FALSE(st().keepAspect);
    EXPECT_TRUE(height()->isEnabled());
    EXPECT_EQ(height()->text(), "10");
    QLineEdit *width = live<QLineEdit>("imgWidthInput").first();
    width->setFocus();
    QTest::keyClicks(width, "5");
    EXPECT_EQ(st().widthText, "205");
    EXPECT_FALSE(screen->autoProcessPending()) << "typing starts no run";

    // The rotation chips: 270 highlighted after a tap.
    screen->switchTool(Tool::rotate);
    for (QLabel *chip : live<QLabel>("imgChoiceChip"))
        if (chip->text() == "270°") click(chip);
    EXPECT_EQ(st().rotationAngle, 270);
    QStringList selected;
    for (QLabel *chip : live<QLabel>("imgChoiceChip"))
        if (chip->property("selected").toBool()) selected << chip->text();
    EXPECT_EQ(selected, QStringList{"270°"});

    screen->switchTool(Tool::convert);
    QStringList formats;
    for (QLabel *chip : live<QLabel>("imgChoiceChip")) formats << chip->text();
    EXPECT_EQ(formats, (QStringList{"PNG", "JPEG", "WEBP", "BMP", "GIF"}));

    // The key: bullets only, kept across Local and API, never shown in clear.
    screen->switchTool(Tool::removeBg);
    EXPECT_TRUE(live<QLineEdit>("imgApiKeyInput").isEmpty());
    click(chipNamed("API"));
    EXPECT_FALSE(st().bgLocal);
    QLineEdit *key = live<QLineEdit>("imgApiKeyInput").first();
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    EXPECT_EQ(key->placeholderText(), AppStrings::of("img_removebg_key_hint"));
    key->setFocus();
    QTest::keyClicks(key, "sk-123");
    EXPECT_EQ(st().apiKey, "sk-123");
    EXPECT_EQ(key->displayText(), QString(6, QChar(0x2022)));
    click(chipNamed("Local"));
    EXPECT_TRUE(st().bgLocal);
    click(chipNamed("API"));
    EXPECT_EQ(live<QLineEdit>("imgApiKeyInput").first()->text(), "sk-123");
}

TEST_F(SettingsFixture, RealOperationsThroughTheScreen) {
    // The contrast tool after the brightness slider applies both.
    open("a.png", settingsPicture(QSize(20, 10), QColor(100, 100, 100)));
    screen->switchTool(Tool::brightness);
    slideTo(1.5);
    screen->switchTool(Tool::contrast);
    slideTo(1.5);
    processAndWait();
    ASSERT_TRUE(st().result) << st().error.value_or("").toStdString();
    EXPECT_EQ(st().result->fileName, "a_adjusted.png");
    // 100 × 1.5 = 150 → (150/255 − 0.5) × 1.5 + 0.5 → 161.25.
    EXPECT_EQ(ImageCodec::decode(st().result->bytes)->pixelColor(3, 3), QColor(161, 161, 161));

    // A refused size reports it and leaves the source.
    const QByteArray source = *st().sourceBytes;
    screen->switchTool(Tool::resize);
    screen->stateForTesting().widthText = "0";
    processAndWait();
    EXPECT_EQ(st().error, "Error: Invalid size: 0 × 0 px (width and height must be at least 1)");
    EXPECT_EQ(*st().sourceBytes, source);

    // Crop of 1000 × 500 at the first rectangle.
    open("wide.png", settingsPicture(QSize(1000, 500)));
    screen->switchTool(Tool::crop);
    processAndWait();
    EXPECT_EQ(st().sourceImage->size(), QSize(800, 400));
    EXPECT_EQ(st().widthText, "800");
    EXPECT_EQ(st().heightText, "400");
    EXPECT_EQ(QRectF(QPointF(st().cropLeft, st().cropTop), QPointF(st().cropRight, st().cropBottom)), QRectF(0, 0, 1, 1));
    EXPECT_EQ(st().history.size(), 2);
    EXPECT_EQ(st().currentTool, Tool::select);
    EXPECT_EQ(st().formatLabel, "PNG");
    EXPECT_FALSE(st().result);
    EXPECT_EQ(FloatingMessage::current(screen.get()), "✅ Crop applied successfully");
}

TEST_F(SettingsFixture, FaviconGridAndSaveAll) {
    open("logo.png", settingsPicture(QSize(1000, 500)));
    screen->switchTool(Tool::favicon);
    processAndWait();
    ASSERT_EQ(st().favicons.keys(), faviconSizes());
    EXPECT_FALSE(st().result);
    auto *canvas = screen->findChild<QStackedWidget *>("imgCanvas");
    EXPECT_EQ(canvas->currentWidget()->objectName(), "imgFaviconView");
    QStringList tiles;
    for (QWidget *tile : live<QWidget>("imgFaviconTile"))
        tiles << tile->findChild<QLabel *>("imgFaviconSize")->text() + " " + tile->findChild<QLabel *>("imgFaviconCaption")->text();
    EXPECT_EQ(tiles, (QStringList{"16px Tab", "32px Retina", "48px Desktop", "64px Icon", "128px App", "180px Apple", "192px Android",
                                  "512px PWA"}));
    QPushButton *saveAll = live<QPushButton>("imgFaviconSaveAll").first();

    // A cancelled dialog writes nothing and shows nothing.
    const QString out = dir.filePath("icons");
    ASSERT_TRUE(QDir().mkpath(out));
    folder.reset();
    click(saveAll);
    EXPECT_TRUE(QDir(out).isEmpty());
    EXPECT_TRUE(FloatingMessage::current(screen.get()).isEmpty());
    EXPECT_EQ(requests.last().title, "Choose favicon output folder");

    // Twice into one folder: the second save overwrites all nine files.
    folder = out;
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            for (const QString &name : QDir(out).entryList(QDir::Files)) writeAll(QDir(out).filePath(name), "stale");
        click(saveAll);
        ASSERT_TRUE(spinUntil([&] { return QString::fromUtf8(readAll(out + "/favicon-snippet.html")) == faviconSnippet(); }));
        EXPECT_EQ(FloatingMessage::current(screen.get()), "✅ Favicon saved in " + out);
        for (int s : faviconSizes()) EXPECT_EQ(readAll(QDir(out).filePath(faviconFileName(s))), st().favicons.value(s)) << s;
    }

    // A folder standing where favicon-16x16.png goes: a red notice, nothing after it.
    const QString blocked = dir.filePath("blocked");
    ASSERT_TRUE(QDir().mkpath(blocked + "/favicon-16x16.png"));
    folder = blocked;
    click(saveAll);
    ASSERT_TRUE(spinUntil([&] { return FloatingMessage::current(screen.get()).startsWith("❌ "); }));
    EXPECT_TRUE(FloatingMessage::current(screen.get()).startsWith("❌ " + blocked + "/favicon-16x16.png"));
    EXPECT_FALSE(QFile::exists(blocked + "/favicon-32x32.png"));
    EXPECT_FALSE(QFile::exists(blocked + "/favicon-snippet.html"));
}

TEST_F(SettingsFixture, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    const QString photo = makePicture(dir.filePath("portrait.png"),
                                      {"-size", "900x600", "xc:white", "-fill", "#1e3a8a", "-draw", "circle 450,300 450,120"});
    auto save = [this](const QString &suffix) {
        QTest::qWait(250);
        QString path = qEnvironmentVariable("WF_SCREENSHOT");
        path.replace(".png", "-" + suffix + ".png");
        screen->grab().save(path);
    };
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString look = dark ? "dark" : "light";
        screen = std::make_unique<ImageToolsScreen>();
        screen->resize(1280, 860);
        screen->show();
        pick = photo;
        screen->pickFile();
        ASSERT_TRUE(spinUntil([&] { return st().hasPicture(); }));
        const struct {
            Tool tool;
            const char *name;
            bool run;
        } shots[] = {{Tool::exposure, "exposure", true}, {Tool::emboss, "emboss", true},   {Tool::rotate, "rotate", true},
                     {Tool::resize, "resize", false},    {Tool::convert, "convert", false}, {Tool::compress, "compress", true},
                     {Tool::removeBg, "removebg", true}, {Tool::favicon, "favicon", true}};
        for (const auto &shot : shots) {
            screen->switchTool(shot.tool);
            if (shot.tool == Tool::exposure) screen->stateForTesting().exposure = 1.2;
            if (shot.tool == Tool::exposure) screen->switchTool(shot.tool);
            if (shot.run) processAndWait();
            save(QString::fromLatin1(shot.name) + "-" + look);
        }
        screen->switchTool(Tool::removeBg);
        click(chipNamed("API"));
        QTest::keyClicks(live<QLineEdit>("imgApiKeyInput").first(), "secret");
        save("removebg-api-" + look);
    }
    AppTheme::apply(false);
}

} // namespace image_tool_settings_test
