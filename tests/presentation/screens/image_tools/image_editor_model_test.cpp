#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/image_tools/image_canvas_views.h"
#include "presentation/screens/image_tools/image_editor_model.h"
#include "utils/image_codec.h"

namespace image_editor_model_test {

using namespace image_editor;

TEST(ImageEditorState, StartsWithTheInitialValues) {
    const EditorState s;
    EXPECT_FALSE(s.sourceBytes);
    EXPECT_FALSE(s.sourceImage);
    EXPECT_TRUE(s.fileName.isEmpty());
    EXPECT_TRUE(s.formatLabel.isEmpty());
    EXPECT_FALSE(s.result);
    EXPECT_EQ(s.currentTool, Tool::select);
    EXPECT_TRUE(s.history.isEmpty());
    EXPECT_EQ(s.historyIndex, -1);
    const struct {
        const char *name;
        double value;
        double expected;
    } reals[] = {
        {"brightness", s.brightness, 1.0}, {"contrast", s.contrast, 1.0},     {"saturation", s.saturation, 1.0},
        {"hue", s.hue, 0.0},               {"exposure", s.exposure, 0.0},     {"gamma", s.gamma, 1.0},
        {"blurRadius", double(s.blurRadius), 5}, {"pixelSize", double(s.pixelSize), 10}, {"noiseSigma", s.noiseSigma, 20.0},
        {"quality", double(s.quality), 80}, {"rotationAngle", double(s.rotationAngle), 90},
        {"cropLeft", s.cropLeft, 0.1},     {"cropTop", s.cropTop, 0.1},       {"cropRight", s.cropRight, 0.9},
        {"cropBottom", s.cropBottom, 0.9}, {"bgTolerance", double(s.bgTolerance), 50},
        {"strokeWidth", s.strokeWidth, 4.0}, {"zoom", s.zoom, 1.0},
    };
    for (const auto &r : reals)
        EXPECT_DOUBLE_EQ(r.value, r.expected) << r.name;
    EXPECT_EQ(s.widthText, "800");
    EXPECT_EQ(s.heightText, "600");
    EXPECT_TRUE(s.keepAspect);
    EXPECT_EQ(s.targetFormat, "PNG");
    EXPECT_TRUE(s.bgLocal);
    EXPECT_TRUE(s.apiKey.isEmpty());
    EXPECT_TRUE(s.favicons.isEmpty());
    EXPECT_TRUE(s.strokes.isEmpty() && s.shapes.isEmpty());
    EXPECT_FALSE(s.currentStroke || s.currentShape);
    EXPECT_EQ(s.brushColor, QColor(0, 0, 0));
    EXPECT_EQ(s.shapeType, "rect");
    EXPECT_FALSE(s.shapeFilled);
    EXPECT_EQ(s.pickedColor.alpha(), 0);
    EXPECT_FALSE(s.processing);
    EXPECT_TRUE(s.processingMessage.isEmpty());
    EXPECT_FALSE(s.error);
    EXPECT_TRUE(s.transform.isIdentity());
}

TEST(ImageEditorTools, TableOrderGroupsLabelsAndIcons) {
    AppStrings::setLanguage(QStringLiteral("en"));
    const auto &rows = toolTable();
    ASSERT_EQ(rows.size(), 31u);
    QSet<QString> members;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(int(rows[i].tool), int(i)) << rows[i].member;
        members << QString::fromLatin1(rows[i].member);
        const QString key = QString::fromLatin1(rows[i].labelKey);
        EXPECT_NE(AppStrings::of(key), key) << "label key missing from the string table: " << rows[i].labelKey;
        if (MaterialIcons::available()) {
            EXPECT_TRUE(MaterialIcons::codePoint(toolIcon(rows[i].tool))) << "no such icon: " << rows[i].icon;
        }
    }
    EXPECT_EQ(members.size(), 31);

    // The group ranges that Process and the canvas rely on.
    const struct {
        int first, last;
        Operation operation;
    } groups[] = {{1, 6, Operation::adjustment}, {7, 16, Operation::filter}, {17, 17, Operation::resize},
                  {18, 18, Operation::crop},     {19, 19, Operation::rotate}, {20, 21, Operation::flip},
                  {22, 22, Operation::removeBg}, {28, 28, Operation::convert}, {29, 29, Operation::compress},
                  {30, 30, Operation::favicon}};
    QSet<int> processing;
    for (const auto &g : groups)
        for (int i = g.first; i <= g.last; ++i) {
            EXPECT_EQ(operationOf(Tool(i)), g.operation) << rows[size_t(i)].member;
            processing << i;
        }
    for (int i = 0; i < kToolCount; ++i)
        if (!processing.contains(i)) {
            EXPECT_EQ(operationOf(Tool(i)), Operation::none) << rows[size_t(i)].member;
        }

    const QSet<Tool> drawing{Tool::brush, Tool::eraser, Tool::shapes, Tool::eyedropper};
    for (int i = 0; i < kToolCount; ++i)
        EXPECT_EQ(isDrawingTool(Tool(i)), drawing.contains(Tool(i))) << rows[size_t(i)].member;

    // Colours by group, spot-checked at each group's edges.
    const std::pair<Tool, QRgb> colours[] = {{Tool::select, 0x64748B},  {Tool::brightness, 0x3B82F6}, {Tool::saturation, 0x8B5CF6},
                                             {Tool::gamma, 0x3B82F6},   {Tool::blur, 0xF59E0B},       {Tool::sketch, 0xF59E0B},
                                             {Tool::resize, 0x06B6D4},  {Tool::flipV, 0x06B6D4},      {Tool::removeBg, 0x8B5CF6},
                                             {Tool::brush, 0xEC4899},   {Tool::eyedropper, 0xEC4899}, {Tool::convert, 0x10B981},
                                             {Tool::favicon, 0x10B981}};
    for (const auto &[tool, rgb] : colours)
        EXPECT_EQ(toolColor(tool), QColor(rgb)) << toolRow(tool).member;
    EXPECT_EQ(toolLabel(Tool::emboss), "Emboss");
    EXPECT_EQ(toolLabel(Tool::blur), "Gaussian Blur");
    EXPECT_EQ(statusText(Operation::filter, Tool::blur), "Applying filter blur...");
}

TEST(ImageEditorNaming, ResultNamesAndFormatLabels) {
    const struct {
        const char *file;
        Tool tool;
        const char *format;
        const char *name;
        const char *label;
    } cases[] = {
        {"photo.jpg", Tool::blur, "JPEG", "photo_blur.png", "PNG"},
        {"photo.jpg", Tool::compress, "JPEG", "photo_compressed.jpg", "JPEG"},
        {"photo.jpg", Tool::rotate, "JPEG", "photo_rotated.jpg", "JPEG"},
        {"photo.jpg", Tool::flipV, "JPEG", "photo_flipped.jpg", "JPEG"},
        {"scan.tiff", Tool::resize, "TIFF", "scan_resized.tiff", "TIFF"},
        {"archive.tar.png", Tool::brightness, "PNG", "archive.tar_adjusted.png", "PNG"},
        {".png", Tool::gamma, "PNG", ".png_adjusted.png", "PNG"},
        {"", Tool::removeBg, "", "_no_bg.png", "PNG"},
        {"photo.final.jpg", Tool::select, "JPEG", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(resultFileName(c.tool, c.file, c.format, "PNG"), c.name) << c.file;
        EXPECT_EQ(resultFormat(c.tool, c.format, "PNG"), c.label) << c.file;
    }
    EXPECT_EQ(resultFileName(Tool::convert, "photo.jpg", "JPEG", "WEBP"), "photo.webp");
    EXPECT_EQ(resultFormat(Tool::convert, "JPEG", "WEBP"), "WEBP");

    const std::pair<const char *, const char *> bases[] = {
        {"photo.final.jpg", "photo.final"}, {".png", ".png"}, {"", ""}, {"noext", "noext"}, {"a.", "a"}};
    for (const auto &[in, out] : bases)
        EXPECT_EQ(baseName(in), out) << in;
    const std::pair<const char *, const char *> labels[] = {
        {"photo.JPG", "JPEG"}, {"scan.tiff", "TIFF"}, {"a.b.webp", "WEBP"}, {"x.jpeg", "JPEG"}, {"noext", ""}};
    for (const auto &[in, out] : labels)
        EXPECT_EQ(formatLabelOfName(in), out) << in;
}

TEST(ImageEditorResults, SizeLabelsKilobytesAndSavings) {
    const std::pair<qint64, const char *> sizes[] = {
        {1048576, "1024 KB"}, {1048577, "1.0 MB"}, {1500, "1 KB"}, {0, "0 KB"}, {5 * 1048576 + 600000, "5.6 MB"}};
    for (const auto &[n, label] : sizes) {
        ImageResult r;
        r.bytes = QByteArray(n, 'x');
        EXPECT_EQ(r.sizeLabel(), label) << n;
    }
    const std::pair<qint64, qint64> kb[] = {{512, 1}, {400, 0}, {1535, 1}, {1536, 2}, {0, 0}};
    for (const auto &[n, k] : kb)
        EXPECT_EQ(roundedKB(n), k) << n;
    EXPECT_EQ(savingPercent(1000, 600), 40);
    EXPECT_EQ(savingPercent(1000, 1000), std::nullopt);
    EXPECT_EQ(savingPercent(1000, 1200), std::nullopt);
    EXPECT_EQ(savingPercent(3, 1), 67);
}

TEST(ImageEditorEncoding, ByFormatName) {
    QImage image(12, 8, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 90));
    const std::pair<const char *, const char *> cases[] = {{"png", "png"},   {"JPEG", "jpeg"}, {"jpg", "jpeg"}, {"bmp", "bmp"},
                                                           {"gif", "gif"},   {"webp", "webp"}, {"tiff", "tiff"},
                                                           {"xyz", "jpeg"}};
    for (const auto &[name, format] : cases) {
        const QByteArray bytes = encodeImage(image, name);
        EXPECT_EQ(ImageCodec::formatOf(bytes), QByteArray(format)) << name;
        const auto back = ImageCodec::decode(bytes);
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(back->size(), image.size()) << name;
    }
}

TEST(ImageEditorZoom, StepsClampAndReadouts) {
    const struct {
        double from;
        double in, out;
    } steps[] = {{4.9, 5.0, 4.65}, {5.0, 5.0, 4.75}, {0.2, 0.45, 0.1}, {0.1, 0.35, 0.1}, {1.0, 1.25, 0.75}};
    for (const auto &s : steps) {
        EXPECT_DOUBLE_EQ(zoomedIn(s.from), s.in) << s.from;
        EXPECT_DOUBLE_EQ(zoomedOut(s.from), s.out) << s.from;
    }
    EXPECT_EQ(zoomText(1.25), "125%");
    EXPECT_EQ(zoomText(2.37), "237%");
    EXPECT_EQ(zoomText(0.1), "10%");

    EditorState s;
    s.transform = QTransform::fromTranslate(40, 12);
    setZoom(s, 2.5);
    EXPECT_EQ(s.transform, QTransform::fromScale(2.5, 2.5)) << "a pure scale: the pan is dropped";
    EXPECT_DOUBLE_EQ(largestScale(QTransform(2, 0, 0, 3, 10, 10)), 3.0);
}

TEST(ImageEditorHistory, KeepsTwentyAndDropsRedoEntries) {
    EditorState s;
    pushHistory(s);
    EXPECT_TRUE(s.history.isEmpty()) << "nothing without a picture";
    for (int i = 0; i <= 25; ++i) {
        s.sourceBytes = QByteArray::number(i);
        pushHistory(s);
    }
    EXPECT_EQ(s.history.size(), 20);
    EXPECT_EQ(historyPosition(s), "20/20");
    EXPECT_EQ(s.history.first(), "6");
    EXPECT_FALSE(stepForward(s));
    int undone = 0;
    while (stepBack(s))
        ++undone;
    EXPECT_EQ(undone, 19);
    EXPECT_EQ(s.historyIndex, 0);
    stepForward(s);
    s.sourceBytes = QByteArray("new");
    pushHistory(s);
    EXPECT_EQ(historyPosition(s), "3/3");
    EXPECT_FALSE(s.canRedo());
}

TEST(ImageEditorCanvas, CheckerboardCellsAndFittedBox) {
    QImage canvas(35, 25, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter p(&canvas);
        paintCheckerboard(p, canvas.rect());
    }
    const QColor even(0xE8, 0xE8, 0xE8), odd(0xF5, 0xF5, 0xF5);
    const struct {
        int x, y;
        QColor colour;
    } probes[] = {{0, 0, even}, {9, 9, even}, {10, 0, odd}, {0, 10, odd}, {15, 15, even}, {34, 24, odd}, {34, 0, odd}};
    for (const auto &p : probes)
        EXPECT_EQ(canvas.pixelColor(p.x, p.y), p.colour) << p.x << "," << p.y;

    EXPECT_EQ(fittedBox(QSizeF(1000, 500), QSizeF(100, 100)), QRectF(275, 25, 450, 450));
    EXPECT_TRUE(fittedBox(QSizeF(1000, 500), QSizeF()).isEmpty());
}

} // namespace image_editor_model_test
