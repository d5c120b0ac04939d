#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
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
#include "presentation/screens/image_tools/image_canvas_views.h"
#include "presentation/screens/image_tools/image_crop_view.h"
#include "presentation/screens/image_tools/image_editor_workers.h"
#include "presentation/screens/image_tools/image_tools_screen.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/image_fixtures.h"
#include "utils/image_codec.h"

namespace image_drawing_tools_test {

namespace {
using namespace image_editor;
using namespace image_fixtures;
using testawait::spinUntil;

// A picture whose every pixel tells its place: red = 20·x, green = 20·y, blue 200.
QImage drawingToolsPicture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) image.setPixelColor(x, y, QColor((20 * x) % 256, (20 * y) % 256, 200));
    return image;
}

class DrawingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        AppStrings::setLanguage(QStringLiteral("en"));
        FilePicker::setRequestAnswerForTesting([this](const FilePicker::Request &r) -> std::optional<QStringList> {
            if (r.kind == FilePicker::Kind::saveFile) return savePath ? std::optional<QStringList>(QStringList{*savePath}) : std::nullopt;
            return pick ? std::optional<QStringList>(QStringList{*pick}) : std::nullopt;
        });
        makeScreen();
    }
    void TearDown() override {
        screen.reset();
        FilePicker::setRequestAnswerForTesting({});
    }
    void makeScreen() {
        screen = std::make_unique<ImageToolsScreen>();
        screen->resize(1280, 860);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get(), 2000));
    }
    const EditorState &st() const { return screen->state(); }
    void open(const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(writeAll(path, bytes));
        pick = path;
        screen->pickFile();
        ASSERT_TRUE(spinUntil([&] { return st().hasPicture() && st().fileName == name; }));
    }
    void openPng(const QString &name, QSize size) { open(name, ImageCodec::encodePng(drawingToolsPicture(size))); }
    template <typename T = QWidget> QList<T *> live(const char *name = nullptr) {
        QList<T *> out;
        for (T *w : screen->findChildren<T *>(name))
            if (!Kit::isDiscarded(w, screen.get())) out << w;
        return out;
    }
    template <typename T = QWidget> T *one(const char *name) {
        const auto l = live<T>(name);
        return l.isEmpty() ? nullptr : l.first();
    }
    QString text(const char *name) {
        auto *l = one<QLabel>(name);
        return l ? l->text() : QString();
    }
    QWidget *canvasPage() { return screen->findChild<QStackedWidget *>("imgCanvas")->currentWidget(); }
    ImageDrawingArea *area() { return screen->findChild<ImageDrawingArea *>("imgDrawingArea"); }
    // The area's local point over the centre of picture pixel (x, y).
    QPoint over(double x, double y) {
        const QSize picture = st().sourceImage->size();
        return QPoint(int((x + 0.5) * area()->width() / picture.width()), int((y + 0.5) * area()->height() / picture.height()));
    }
    void click(QWidget *w, QPoint at) {
        QTest::mousePress(w, Qt::LeftButton, {}, at);
        QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    }
    void drag(QWidget *w, QList<QPoint> path) {
        QTest::mousePress(w, Qt::LeftButton, {}, path.first());
        for (qsizetype i = 1; i < path.size(); ++i) QTest::mouseMove(w, path.at(i));
        QTest::mouseRelease(w, Qt::LeftButton, {}, path.last());
    }
    void slideTo(QSlider *s, double value) {
        const double lo = s->property("valueMin").toDouble(), hi = s->property("valueMax").toDouble();
        s->setValue(int(std::lround((value - lo) / (hi - lo) * s->maximum())));
    }
    QSlider *slider() { return one<QSlider>("imgSlider"); }
    QString badge() { return text("imgSliderBadge"); }
    void tap(QWidget *w) { click(w, w->rect().center()); }

    QTemporaryDir dir;
    std::optional<QString> pick;
    std::optional<QString> savePath;
    std::unique_ptr<ImageToolsScreen> screen;
};
} // namespace

TEST_F(DrawingFixture, BrushClickLeavesADotOfItsWidth) {
    openPng("dot.png", QSize(40, 30));
    screen->switchTool(Tool::brush);
    ASSERT_EQ(canvasPage()->objectName(), "imageFittedView");
    screen->stateForTesting().brushColor = QColor(255, 255, 0);
    click(area(), over(20, 15));
    ASSERT_EQ(st().strokes.size(), 1);
    EXPECT_EQ(st().strokes.first().points.size(), 1) << "a press without movement is a one-point stroke";
    EXPECT_NEAR(st().strokes.first().points.first().x(), 20.5, 0.1);

    const QImage shown = area()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double sx = double(area()->width()) / 40;
    const int row = over(20, 15).y();
    int yellow = 0;
    for (int x = 0; x < shown.width(); ++x) yellow += shown.pixelColor(x, row) == QColor(255, 255, 0);
    EXPECT_NEAR(yellow, 4 * sx, 3) << "4 picture pixels across";

    // A drag adds its points; the panel counts the strokes and undoes one at a time.
    drag(area(), {over(2, 2), over(10, 2), over(10, 10)});
    ASSERT_EQ(st().strokes.size(), 2);
    EXPECT_EQ(st().strokes.last().points.size(), 3);
    EXPECT_EQ(text("imgStrokeCount"), "2 strokes");
    EXPECT_EQ(text("imgStatusDrawing"), "2 strokes · 0 shapes");
    tap(one("imgUndoStroke"));
    EXPECT_EQ(st().strokes.size(), 1);
    EXPECT_EQ(text("imgStrokeCount"), "1 stroke");
    tap(one("imgUndoStroke"));
    EXPECT_TRUE(st().strokes.isEmpty());
    EXPECT_EQ(one("imgUndoStroke"), nullptr) << "nothing left to undo";

    // The eraser has no colour section; its strokes are marked.
    screen->switchTool(Tool::eraser);
    EXPECT_TRUE(live("imgSwatch").isEmpty());
    click(area(), over(5, 5));
    ASSERT_EQ(st().strokes.size(), 1);
    EXPECT_TRUE(st().strokes.first().eraser);
}

TEST_F(DrawingFixture, EraserShowsThePictureThroughAndShapesStayOnTop) {
    openPng("layers.png", QSize(40, 30));
    screen->switchTool(Tool::brush);
    EditorState &s = screen->stateForTesting();
    s.brushColor = QColor(255, 0, 255);
    s.strokeWidth = 8;
    drag(area(), {over(2, 15), over(38, 15)});
    screen->switchTool(Tool::eraser);
    click(area(), over(10, 15));
    screen->switchTool(Tool::brush);
    QImage shown = area()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QSize box = area()->size();
    auto at = [&](double x, double y) { return shown.pixelColor(over(x, y)); };
    const QColor under = drawingToolsPicture(QSize(40, 30)).pixelColor(10, 15);
    const QColor hole = at(10, 15);
    EXPECT_LE(std::abs(hole.red() - under.red()) + std::abs(hole.green() - under.green()) + std::abs(hole.blue() - under.blue()), 6)
        << "the picture through the hole";
    EXPECT_EQ(at(30, 15), QColor(255, 0, 255));

    // A shape drawn first still lies above a stroke drawn later.
    screen->switchTool(Tool::shapes);
    s.brushColor = QColor(0, 255, 0);
    s.shapeFilled = true;
    drag(area(), {over(20, 5), over(26, 25)});
    ASSERT_EQ(st().shapes.size(), 1);
    screen->switchTool(Tool::brush);
    s.brushColor = QColor(255, 0, 0);
    drag(area(), {over(23, 2), over(23, 28)});
    shown = area()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(area()->size(), box);
    EXPECT_EQ(at(23, 15), QColor(0, 255, 0));
    EXPECT_EQ(at(23, 27), QColor(255, 0, 0));
}

TEST_F(DrawingFixture, EyedropperPicksAndFollowsToTheEdge) {
    openPng("pick.png", QSize(8, 6));
    screen->switchTool(Tool::eyedropper);
    const QImage picture = drawingToolsPicture(QSize(8, 6));
    drag(area(), {over(2, 1), over(5, 1), over(30, 1)});
    EXPECT_EQ(st().brushColor, picture.pixelColor(2, 1)) << "the brush keeps the colour of the press";
    EXPECT_EQ(st().pickedColor, picture.pixelColor(7, 1)) << "past the picture: the nearest edge pixel";
    EXPECT_EQ(text("imgPickedHex"), "#8C14C8");
    EXPECT_EQ(text("imgPickedRgb"), "RGB(140, 20, 200)");
    EXPECT_TRUE(st().strokes.isEmpty() && st().shapes.isEmpty());
    one<QPushButton>("imgCopyHex")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "#8C14C8");
    EXPECT_EQ(FloatingMessage::current(screen.get()), "Color copied!");

    // Without a decoded source nothing is picked.
    const QColor before = st().pickedColor;
    screen->stateForTesting().sourceImage.reset();
    screen->drawingDragStart(QPointF(0, 0));
    EXPECT_EQ(st().pickedColor, before);
}

TEST_F(DrawingFixture, SharedWidthSwatchesAndCustomColour) {
    openPng("width.png", QSize(40, 30));
    screen->switchTool(Tool::brush);
    EXPECT_EQ(badge(), "4 px");
    slideTo(slider(), 30);
    EXPECT_EQ(badge(), "30 px");
    screen->switchTool(Tool::shapes);
    EXPECT_EQ(slider()->value(), slider()->maximum()) << "the 1–20 slider rests at its end";
    EXPECT_EQ(badge(), "30 px");
    drag(area(), {over(5, 5), over(15, 12)});
    ASSERT_EQ(st().shapes.size(), 1);
    EXPECT_NEAR(st().shapes.first().strokeWidth, 30, 0.01);
    EXPECT_EQ(st().shapes.first().type, "rect");
    slideTo(slider(), 12);
    EXPECT_NEAR(st().strokeWidth, 12, 0.01);

    // Type chips and Filled are taken at the start of the next drag.
    for (auto *chip : live("imgChipToggle"))
        if (chip->property("label").toString() == "Circle") tap(chip);
    one<QCheckBox>("imgFilled")->setChecked(true);
    drag(area(), {over(20, 5), over(30, 15)});
    ASSERT_EQ(st().shapes.size(), 2);
    EXPECT_EQ(st().shapes.last().type, "circle");
    EXPECT_TRUE(st().shapes.last().filled);
    EXPECT_EQ(text("imgShapeCount"), "2 shapes");
    tap(one("imgUndoShape"));
    EXPECT_EQ(st().shapes.size(), 1);
    tap(one("imgUndoShape"));
    EXPECT_EQ(one("imgUndoShape"), nullptr);

    // Swatches: the current one has the violet border; a tap chooses.
    screen->switchTool(Tool::brush);
    const auto swatches = live("imgSwatch");
    ASSERT_EQ(swatches.size(), 12);
    EXPECT_TRUE(swatches.first()->property("current").toBool()) << "black by default";
    tap(swatches.at(3));
    EXPECT_EQ(st().brushColor, QColor(0x2196F3));
    EXPECT_TRUE(live("imgSwatch").at(3)->property("current").toBool());

    const struct {
        const char *typed;
        std::optional<QRgb> colour;
    } customs[] = {{"#FF0000", 0xFFFF0000}, {"00FF00", 0xFF00FF00}, {"F00", std::nullopt}, {"FF0000FF", std::nullopt},
                   {"GG0000", std::nullopt}};
    for (const auto &c : customs) {
        screen->stateForTesting().brushColor = QColor(1, 2, 3);
        screen->refresh();
        auto *field = one<QLineEdit>("imgCustomColour");
        ASSERT_TRUE(field);
        EXPECT_TRUE(field->text().isEmpty()) << "the field is not filled from the brush colour";
        field->setFocus();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(st().brushColor.rgba(), c.colour.value_or(QColor(1, 2, 3).rgba())) << c.typed;
    }
}

TEST_F(DrawingFixture, FlattenBurnsTheDrawingIn) {
    openPng("flat.png", QSize(20, 12));
    screen->switchTool(Tool::brush);
    EXPECT_EQ(one("imgFlatten"), nullptr) << "nothing pending, no button";
    screen->flattenDrawing();
    EXPECT_FALSE(st().processing);
    EXPECT_EQ(st().history.size(), 1) << "a call with nothing pending does nothing";

    EditorState &s = screen->stateForTesting();
    s.strokes << DrawingStroke{{QPointF(5, 5)}, QColor(255, 255, 0), 4, false};
    s.shapes << ShapeItem{"line", QPointF(0, 11), QPointF(19, 11), QColor(0, 0, 0), 10, false};
    screen->refresh();
    ASSERT_TRUE(one("imgFlatten"));
    // Two presses during one run: each flattens the same source and drawing.
    one<QPushButton>("imgFlatten")->click();
    EXPECT_TRUE(st().processing);
    EXPECT_EQ(canvasPage()->objectName(), "imgProgressView");
    ASSERT_TRUE(one<QPushButton>("imgFlatten"));
    EXPECT_TRUE(one<QPushButton>("imgFlatten")->isEnabled());
    one<QPushButton>("imgFlatten")->click();
    ASSERT_TRUE(spinUntil([&] { return st().history.size() == 3 && !st().processing; }));
    EXPECT_EQ(st().history.at(1), st().history.at(2)) << "the second run ends with the same picture";
    EXPECT_FALSE(st().hasDrawing());
    EXPECT_EQ(st().formatLabel, "PNG");
    const QImage flat = ImageCodec::decode(*st().sourceBytes)->convertToFormat(QImage::Format_RGBA8888);
    EXPECT_EQ(flat.pixelColor(5, 5), QColor(255, 255, 0));
    EXPECT_EQ(flat.pixelColor(7, 5), drawingToolsPicture(QSize(20, 12)).pixelColor(7, 5)) << "radius 2: (7, 5) untouched";
    EXPECT_EQ(flat.pixelColor(10, 11), QColor(0, 0, 0));
    EXPECT_EQ(flat.pixelColor(10, 10), drawingToolsPicture(QSize(20, 12)).pixelColor(10, 10)) << "one pixel wide";
    EXPECT_EQ(one("imgFlatten"), nullptr);
}

TEST_F(DrawingFixture, JpegBecomesPngWithTransparentEraserPixels) {
    const QString jpeg = makePicture(dir.filePath("photo.jpg"), {"-size", "24x16", "xc:#3366cc"});
    ASSERT_FALSE(jpeg.isEmpty());
    pick = jpeg;
    screen->pickFile();
    ASSERT_TRUE(spinUntil([&] { return st().hasPicture(); }));
    EXPECT_EQ(st().formatLabel, "JPEG");
    screen->switchTool(Tool::eraser);
    screen->stateForTesting().strokeWidth = 6;
    click(area(), over(12, 8));
    screen->flattenDrawing();
    ASSERT_TRUE(spinUntil([&] { return !st().processing && !st().hasDrawing(); }));
    EXPECT_EQ(st().formatLabel, "PNG");
    EXPECT_TRUE(st().sourceBytes->startsWith("\x89PNG"));
    const QImage flat = ImageCodec::decode(*st().sourceBytes)->convertToFormat(QImage::Format_RGBA8888);
    EXPECT_EQ(flat.pixelColor(12, 8).alpha(), 0);
    EXPECT_EQ(flat.pixelColor(2, 2).alpha(), 255);
    bool pngChip = false;
    for (auto *chip : live<QLabel>("imgChip")) pngChip |= chip->text() == "PNG";
    EXPECT_TRUE(pngChip);
}

TEST_F(DrawingFixture, AFailingStepShowsTheErrorAndKeepsTheDrawing) {
    openPng("fail.png", QSize(20, 12));
    screen->setFlattenerForTesting([](QByteArray, QList<DrawingStroke>, QList<ShapeItem>) {
        return async::ready(FlattenReply{std::nullopt, QStringLiteral("encoder refused")});
    });
    screen->switchTool(Tool::brush);
    click(area(), over(3, 3));
    const QByteArray source = *st().sourceBytes;
    screen->flattenDrawing();
    ASSERT_TRUE(spinUntil([&] { return !st().processing; }));
    EXPECT_EQ(st().error, "Error: encoder refused");
    EXPECT_EQ(canvasPage()->objectName(), "imgErrorView");
    EXPECT_EQ(*st().sourceBytes, source);
    EXPECT_EQ(st().strokes.size(), 1);
    EXPECT_EQ(st().history.size(), 1);
}

TEST_F(DrawingFixture, ClosingWithAPendingDrawingFlattensAndSaves) {
    openPng("pending.png", QSize(20, 12));
    screen->switchTool(Tool::brush);
    screen->stateForTesting().brushColor = QColor(255, 255, 0);
    click(area(), over(10, 6));
    ASSERT_TRUE(screen->hasUnsavedChanges()) << "a drawing not flattened is pending work";
    savePath = dir.filePath("kept.png");
    QFuture<bool> saving = Unsaved::settle(screen.get(), Unsaved::holders(screen.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedSave", 5000));
    EXPECT_TRUE(testawait::await(saving));
    const auto saved = ImageCodec::decode(readAll(*savePath));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pixelColor(10, 6), QColor(255, 255, 0)) << "the saved picture holds the drawing";
    EXPECT_FALSE(st().hasDrawing());
    EXPECT_FALSE(screen->hasUnsavedChanges());

    // Discarding drops a pending drawing.
    click(area(), over(3, 3));
    QFuture<bool> discarding = Unsaved::settle(screen.get(), Unsaved::holders(screen.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedDiscard", 5000));
    EXPECT_TRUE(testawait::await(discarding));
    EXPECT_FALSE(st().hasDrawing());
}

TEST_F(DrawingFixture, CropCanvasDragsResetsAndApplies) {
    openPng("wide.png", QSize(1000, 500));
    screen->switchTool(Tool::crop);
    ASSERT_EQ(canvasPage()->objectName(), "imgCropCanvas");
    EXPECT_EQ(text("imgCropSize"), "800 × 400 px");
    auto *cropper = screen->findChild<ImageInteractiveCropper *>("imgCropper");
    ASSERT_TRUE(cropper);
    QCoreApplication::processEvents();

    // The bottom-right handle dragged past the top-left corner stops 5 % short.
    const QRectF im = cropper->imageRect();
    drag(cropper, {cropper->cropRect().bottomRight().toPoint(), im.center().toPoint(), QPoint(1, 1)});
    EXPECT_NEAR(st().cropRight, 0.15, 1e-9);
    EXPECT_NEAR(st().cropBottom, 0.15, 1e-9);
    EXPECT_EQ(text("imgCropSize"), "50 × 25 px");
    EXPECT_EQ(cropper->activeHandle(), -1);

    // A press far from every handle, inside the rectangle too, moves nothing.
    screen->stateForTesting().cropRight = screen->stateForTesting().cropBottom = 0.9;
    screen->refresh();
    const QPoint inside = cropper->cropRect().center().toPoint();
    drag(cropper, {inside, inside + QPoint(60, 40)});
    EXPECT_NEAR(st().cropRight, 0.9, 1e-9);
    EXPECT_NEAR(st().cropLeft, 0.1, 1e-9);

    // The parent's values win at the next sync.
    screen->stateForTesting().cropLeft = 0.3;
    screen->refresh();
    EXPECT_NEAR(cropper->fractions().left, 0.3, 1e-9);

    // Reset: the first rectangle, and a result cleared.
    screen->stateForTesting().result = ImageResult{*st().sourceBytes, "x.png", "PNG", 1000, 500};
    screen->refresh();
    ASSERT_TRUE(one<QPushButton>("imgCropSave")->isVisible());
    one<QPushButton>("imgCropReset")->click();
    EXPECT_FALSE(st().result);
    EXPECT_FALSE(one<QPushButton>("imgCropSave")->isVisible());
    EXPECT_EQ(text("imgCropSize"), "800 × 400 px");

    // While a job runs, Apply Crop is disabled and the crop canvas stays.
    auto held = async::startedPromise<OperationOutcome>();
    screen->setOperationForTesting([held](const OperationRequest &) { return held->future(); });
    one<QPushButton>("imgApplyCrop")->click();
    EXPECT_TRUE(st().processing);
    EXPECT_EQ(canvasPage()->objectName(), "imgCropCanvas");
    EXPECT_FALSE(one<QPushButton>("imgApplyCrop")->isEnabled());
    held->addResult(OperationOutcome{});
    held->finish();
    ASSERT_TRUE(spinUntil([&] { return !st().processing; }));

    // The real crop: a new history entry and the select tool.
    screen->setOperationForTesting({});
    const qsizetype entries = st().history.size();
    one<QPushButton>("imgApplyCrop")->click();
    ASSERT_TRUE(spinUntil([&] { return !st().processing && st().currentTool == Tool::select; }));
    EXPECT_EQ(st().history.size(), entries + 1);
    EXPECT_EQ(st().sourceImage->size(), QSize(800, 400));
}

TEST_F(DrawingFixture, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    const QString photo = makePicture(dir.filePath("landscape.png"), {"-size", "1200x800", "gradient:#1e3a8a-#f59e0b"});
    auto save = [this](const QString &suffix) {
        QTest::qWait(300);
        QString path = qEnvironmentVariable("WF_SCREENSHOT");
        path.replace(".png", "-" + suffix + ".png");
        screen->grab().save(path);
    };
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString look = dark ? "dark" : "light";
        makeScreen();
        pick = photo;
        screen->pickFile();
        ASSERT_TRUE(spinUntil([&] { return st().hasPicture(); }));
        screen->switchTool(Tool::brush);
        EditorState &s = screen->stateForTesting();
        s.strokeWidth = 24;
        s.brushColor = QColor(0xF44336);
        drag(area(), {over(100, 600), over(300, 500), over(500, 650), over(700, 450)});
        screen->switchTool(Tool::shapes);
        s.brushColor = QColor(0xFFEB3B);
        s.strokeWidth = 8;
        drag(area(), {over(700, 150), over(1050, 400)});
        s.shapeType = "circle";
        s.brushColor = QColor(0x4CAF50);
        s.shapeFilled = true;
        drag(area(), {over(200, 100), over(450, 300)});
        save("shapes-" + look);
        screen->switchTool(Tool::brush);
        save("brush-" + look);
        screen->switchTool(Tool::eyedropper);
        click(area(), over(600, 400));
        save("eyedropper-" + look);
        screen->switchTool(Tool::brush);
        screen->flattenDrawing();
        ASSERT_TRUE(spinUntil([&] { return !st().processing; }));
        save("flattened-" + look);
        screen->switchTool(Tool::crop);
        save("crop-" + look);
    }
    AppTheme::apply(false);
}

} // namespace image_drawing_tools_test
