#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "presentation/screens/image_tools/batch_resize_job.h"
#include "support/image_fixtures.h"
#include "utils/image_codec.h"

namespace batch_resize_job_test {

namespace {
using namespace batch_resize;
using namespace image_fixtures;

QByteArray pngOf(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    return ImageCodec::encodePng(image);
}

ResizeParams pixels(int w, int h, bool keepAspect, bool noUpscale) {
    ResizeParams p;
    p.mode = ResizeMode::byPixels;
    p.width = w;
    p.height = h;
    p.keepAspect = keepAspect;
    p.noUpscale = noUpscale;
    return p;
}

ResizeParams percent(int pct, bool noUpscale) {
    ResizeParams p;
    p.mode = ResizeMode::byPercentage;
    p.percent = pct;
    p.noUpscale = noUpscale;
    return p;
}
} // namespace

TEST(BatchResizeJob, SizesNamesAndFailures) {
    struct Case {
        const char *what;
        QSize source;
        ResizeParams params;
        QString name;
        std::optional<QSize> output; // none: the item fails
        QString outputName;
    };
    auto withFormat = [](ResizeParams p, OutputFormat f) {
        p.format = f;
        return p;
    };
    const Case cases[] = {
        {"lock on, width wins", {4000, 3000}, pixels(1024, 77, true, true), "a.png", QSize(1024, 768), "a_resized.png"},
        {"lock on, empty width", {4000, 3000}, pixels(fieldNumber(""), 600, true, true), "a.png", QSize(800, 600), "a_resized.png"},
        {"lock off, empty height", {4000, 3000}, pixels(1024, fieldNumber(""), false, true), "a.png", std::nullopt, "a_resized.png"},
        {"no upscale, both fit", {800, 600}, pixels(1024, 768, false, true), "a.png", QSize(800, 600), "a_resized.png"},
        {"no upscale, one side grows", {800, 600}, pixels(1024, 500, false, true), "a.png", QSize(1024, 500), "a_resized.png"},
        {"150 % kept", {40, 30}, percent(150, true), "a.png", QSize(40, 30), "a_resized.png"},
        {"150 % enlarged", {40, 30}, percent(150, false), "a.png", QSize(60, 45), "a_resized.png"},
        {"half of 5 rounds up", {5, 5}, percent(50, true), "a.png", QSize(3, 3), "a_resized.png"},
        {"5 % of 9 is nothing", {9, 9}, percent(5, true), "a.png", std::nullopt, "a_resized.png"},
        {"negative width", {40, 30}, pixels(fieldNumber("-4"), 0, true, true), "a.png", std::nullopt, "a_resized.png"},
        {"capital extension", {10, 10}, pixels(5, 5, false, false), "Holiday.JPEG", QSize(5, 5), "Holiday_resized.jpg"},
        {"png to jpg", {10, 10}, withFormat(pixels(5, 5, false, false), OutputFormat::jpg), "logo.png", QSize(5, 5), "logo_resized.jpg"},
        {"no extension", {10, 10}, pixels(5, 5, false, false), "scan", QSize(5, 5), "scan_resized.png"},
        {"two dots", {10, 10}, pixels(5, 5, false, false), "a.b.png", QSize(5, 5), "a.b_resized.png"},
        {"only a leading dot", {10, 10}, pixels(5, 5, false, false), ".jpg", QSize(5, 5), ".jpg_resized.png"},
        {"plain word", {10, 10}, pixels(5, 5, false, false), "photo", QSize(5, 5), "photo_resized.png"},
        {"webp chosen", {10, 10}, withFormat(pixels(5, 5, false, false), OutputFormat::webp), "p.gif", QSize(5, 5), "p_resized.webp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResizeParams p = c.params;
        p.bytes = pngOf(c.source.width(), c.source.height());
        p.inputExt = nameExtension(c.name).toLower();
        const auto result = resizeInWorker(p);
        ASSERT_EQ(result.has_value(), c.output.has_value());
        if (result) {
            EXPECT_EQ(QSize(result->width, result->height), *c.output);
            const auto back = ImageCodec::decode(result->bytes);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->size(), *c.output);
        }
        EXPECT_EQ(outputPath("/out", c.name, p.format), "/out/" + c.outputName);
    }
    EXPECT_FALSE(resizeInWorker(ResizeParams{"not a picture"}).has_value());
}

TEST(BatchResizeJob, EachOutputHoldsTheFormatItsExtensionNames) {
    QTemporaryDir dir;
    struct Case {
        QString name;
        OutputFormat format;
        QString magick;
    } cases[] = {
        {"a.jpg", OutputFormat::keepOriginal, "JPEG"}, {"a.jpeg", OutputFormat::keepOriginal, "JPEG"},
        {"a.png", OutputFormat::keepOriginal, "PNG"},  {"a", OutputFormat::keepOriginal, "PNG"},
        {"a.webp", OutputFormat::keepOriginal, "WEBP"}, {"a.gif", OutputFormat::keepOriginal, "GIF"},
        {"a.bmp", OutputFormat::keepOriginal, "BMP3"},  {"a.tiff", OutputFormat::keepOriginal, "TIFF"},
        {"a.bmp", OutputFormat::webp, "WEBP"},         {"a.webp", OutputFormat::png, "PNG"},
        {"a.gif", OutputFormat::jpg, "JPEG"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.name + " " + outputFormatLabel(c.format)).toStdString());
        ResizeParams p = pixels(8, 6, false, false);
        p.bytes = pngOf(16, 12);
        p.format = c.format;
        p.quality = 55;
        p.inputExt = nameExtension(c.name).toLower();
        const auto result = resizeInWorker(p);
        ASSERT_TRUE(result.has_value());
        const QString path = dir.filePath(QFileInfo(outputPath(dir.path(), c.name, c.format)).fileName() + ".check");
        ASSERT_TRUE(writeAll(path, result->bytes));
        EXPECT_EQ(identify(path), c.magick + " 8x6");
        if (c.magick == "JPEG") {
            EXPECT_EQ(identify(path, "%Q"), "55");
        }
    }
}

TEST(BatchResizeJob, JpegAndJpegNamesMeetInOneOutput) {
    EXPECT_EQ(outputPath("/o", "x.jpg", OutputFormat::keepOriginal), outputPath("/o", "x.jpeg", OutputFormat::keepOriginal));
    EXPECT_EQ(outputExt(OutputFormat::keepOriginal, ".tiff"), "tiff");
    EXPECT_EQ(outputExt(OutputFormat::keepOriginal, ""), "png");
}

TEST(BatchResizeJob, PresetsAndFormatsInMenuOrder) {
    const QList<SizePreset> &presets = sizePresets();
    ASSERT_EQ(presets.size(), 19);
    for (int i = 0; i < presets.size(); ++i) EXPECT_EQ(int(presets[i].id), i);
    EXPECT_EQ(presets.first().label, "Custom");
    EXPECT_FALSE(presets.first().width.has_value());
    const SizePreset &iphone = sizePreset(SizePresetId::appStoreScreenshot67);
    EXPECT_EQ(iphone.label, QString::fromUtf8("App Store · iPhone 6.7\" (1290×2796)"));
    EXPECT_EQ(std::make_pair(*iphone.width, *iphone.height), std::make_pair(1290, 2796));
    const SizePreset &feature = sizePreset(SizePresetId::playFeatureGraphic);
    EXPECT_EQ(feature.label, QString::fromUtf8("Play Store · Feature 1024×500"));
    EXPECT_EQ(sizePreset(SizePresetId::uhd4k).label, "4K UHD (3840×2160)");
    QStringList labels;
    for (OutputFormat f : outputFormats()) labels << outputFormatLabel(f);
    EXPECT_EQ(labels, QStringList({"Keep original format", "JPG (kompresi tinggi)", "PNG (lossless)", "WebP"}));
}

} // namespace batch_resize_job_test
