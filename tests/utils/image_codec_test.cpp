#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "support/image_fixtures.h"
#include "utils/image_codec.h"

namespace image_codec_test {

namespace {
using namespace image_fixtures;

QImage filled(int w, int h, QColor colour, QImage::Format format = QImage::Format_ARGB32) {
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// A picture with something in every row, so each row has a filter to choose.
QImage noisy(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgba((x * 37 + y * 11) % 256, (x * y) % 256, (y * 53) % 256, 255));
    return image;
}
} // namespace

TEST(ImageCodec, DecodesEveryFormatByContentAndReadsTheHeaderSize) {
    QTemporaryDir dir;
    struct Case {
        const char *file;
        QByteArray format;
    } cases[] = {{"a.png", "png"}, {"a.jpg", "jpeg"}, {"a.webp", "webp"}, {"a.bmp", "bmp"}, {"a.gif", "gif"}, {"a.tiff", "tiff"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = makePicture(dir.filePath(QString::fromLatin1(c.file)), {"-size", "9x7", "gradient:red-blue"});
        ASSERT_FALSE(path.isEmpty());
        // The name lies: the bytes alone choose the decoder.
        const QByteArray bytes = readAll(path);
        EXPECT_EQ(ImageCodec::formatOf(bytes), c.format);
        const auto image = ImageCodec::decode(bytes);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), QSize(9, 7));
        const auto header = ImageCodec::headerSize(bytes);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(*header, QSize(9, 7));
    }
    // A PNG under a JPEG name (ImageMagick writes PNG when told so by the prefix).
    const QString lying = dir.filePath("png_really.jpg");
    ASSERT_EQ(runTool("convert", {"-size", "3x2", "xc:red", "png:" + lying}).exitCode, 0);
    EXPECT_EQ(ImageCodec::formatOf(readAll(lying)), QByteArray("png"));
    EXPECT_EQ(ImageCodec::decode(readAll(lying))->size(), QSize(3, 2));
}

TEST(ImageCodec, GivesNothingForDataNoDecoderTakes) {
    QTemporaryDir dir;
    const QByteArray png = readAll(makePicture(dir.filePath("p.png"), {"-size", "20x20", "plasma:"}));
    ASSERT_FALSE(png.isEmpty());
    const QList<QByteArray> broken{QByteArray(), QByteArray("not a picture at all"), png.left(40),
                                   QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>")};
    for (const QByteArray &bytes : broken) {
        SCOPED_TRACE(bytes.left(20).toStdString());
        EXPECT_FALSE(ImageCodec::decode(bytes).has_value());
        EXPECT_FALSE(ImageCodec::decodeScaled(bytes, QSize(8, 8)).has_value());
    }
    EXPECT_FALSE(ImageCodec::headerSize("not a picture").has_value());
}

TEST(ImageCodec, DecodesScaledWithinTheBox) {
    QTemporaryDir dir;
    const QByteArray jpeg = readAll(makePicture(dir.filePath("big.jpg"), {"-size", "400x200", "gradient:white-black"}));
    const auto thumb = ImageCodec::decodeScaled(jpeg, QSize(100, 100));
    ASSERT_TRUE(thumb.has_value());
    EXPECT_EQ(thumb->size(), QSize(100, 50));
    // Small pictures are not enlarged.
    const auto small = ImageCodec::decodeScaled(jpeg, QSize(1000, 1000));
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->size(), QSize(400, 200));
}

TEST(ImageCodec, EncodersWriteTheFormatTheirNameSays) {
    QTemporaryDir dir;
    const QImage picture = noisy(11, 6);
    struct Case {
        const char *file;
        QByteArray (*encode)(const QImage &);
        const char *magick;
    } cases[] = {
        {"o.png", &ImageCodec::encodePng, "PNG"},
        {"paeth.png", &ImageCodec::encodePngPaeth, "PNG"},
        {"o.jpg", [](const QImage &i) { return ImageCodec::encodeJpeg(i, 80); }, "JPEG"},
        {"o.bmp", &ImageCodec::encodeBmp, "BMP3"}, // ImageMagick names the BMP version
        {"o.gif", &ImageCodec::encodeGif, "GIF"},
        {"o.webp", [](const QImage &i) { return ImageCodec::encodeWebp(i); }, "WEBP"},
        {"o.tiff", &ImageCodec::encodeTiff, "TIFF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = c.encode(picture);
        // Written under a neutral name so identify reads the content too.
        const QString path = dir.filePath(QStringLiteral("out_") + QString::fromLatin1(c.file) + QStringLiteral(".bin"));
        ASSERT_TRUE(writeAll(path, bytes));
        EXPECT_EQ(identify(path), QStringLiteral("%1 11x6").arg(QString::fromLatin1(c.magick)));
        const auto back = ImageCodec::decode(bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->size(), QSize(11, 6));
    }
    EXPECT_THROW(ImageCodec::encodePng(QImage()), AppException);
    EXPECT_THROW(ImageCodec::encodeGif(QImage()), AppException);
    EXPECT_THROW(ImageCodec::encodePngPaeth(QImage()), AppException);
}

TEST(ImageCodec, JpegKeepsTheQualityAskedFor) {
    QTemporaryDir dir;
    for (int quality : {1, 37, 90, 100}) {
        SCOPED_TRACE(quality);
        const QString path = dir.filePath(QStringLiteral("q%1.jpg").arg(quality));
        ASSERT_TRUE(writeAll(path, ImageCodec::encodeJpeg(noisy(16, 16), quality)));
        EXPECT_EQ(identify(path, "%Q"), QString::number(quality));
    }
}

TEST(ImageCodec, PaethPngFiltersEveryRowWithPaeth) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.png");
    ASSERT_TRUE(writeAll(path, ImageCodec::encodePngPaeth(noisy(13, 9))));
    const ToolRun check = runTool("pngcheck", {"-vv", path});
    ASSERT_EQ(check.exitCode, 0) << check.out.toStdString();
    const qsizetype at = check.out.indexOf("row filters");
    ASSERT_GE(at, 0) << check.out.toStdString();
    // The line after the legend lists one filter number per row.
    const QString rows = check.out.mid(at).section('\n', 1, 1).trimmed();
    EXPECT_EQ(rows, QStringLiteral("4 4 4 4 4 4 4 4 4 (9 out of 9)")) << check.out.toStdString();
}

TEST(ImageCodec, GifHasAFullPaletteAndATransparentIndexForAlpha) {
    QTemporaryDir dir;
    QImage picture = filled(8, 8, Qt::red);
    for (int x = 0; x < 8; ++x) picture.setPixel(x, 0, qRgba(0, 0, 0, 0));
    const QString path = dir.filePath("t.gif");
    ASSERT_TRUE(writeAll(path, ImageCodec::encodeGif(picture)));
    const ToolRun info = runTool("gifsicle", {"--info", path});
    ASSERT_EQ(info.exitCode, 0) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("global color table [256]")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("transparent")) << info.out.toStdString();
    const auto back = ImageCodec::decode(readAll(path));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(qAlpha(back->pixel(3, 0)), 0);
    EXPECT_EQ(back->pixel(3, 4), qRgb(255, 0, 0));

    // Opaque pictures have no transparent index.
    const QString opaque = dir.filePath("o.gif");
    ASSERT_TRUE(writeAll(opaque, ImageCodec::encodeGif(noisy(20, 20))));
    EXPECT_FALSE(runTool("gifsicle", {"--info", opaque}).out.contains("transparent"));
}

TEST(ImageCodec, ResamplesToExactlyTheSizeAskedFor) {
    // Area: each target pixel is the mean of what it covers.
    QImage square(2, 2, QImage::Format_RGB32);
    square.setPixel(0, 0, qRgb(0, 0, 0));
    square.setPixel(1, 0, qRgb(100, 40, 8));
    square.setPixel(0, 1, qRgb(200, 80, 16));
    square.setPixel(1, 1, qRgb(100, 40, 0));
    const QImage one = ImageCodec::resizeArea(square, 1, 1);
    ASSERT_EQ(one.size(), QSize(1, 1));
    EXPECT_EQ(one.pixel(0, 0), qRgb(100, 40, 6));

    // Three pixels into two: the middle one counts half for each side.
    QImage row(3, 1, QImage::Format_RGB32);
    row.setPixel(0, 0, qRgb(0, 0, 0));
    row.setPixel(1, 0, qRgb(90, 90, 90));
    row.setPixel(2, 0, qRgb(180, 180, 180));
    const QImage two = ImageCodec::resizeArea(row, 2, 1);
    EXPECT_EQ(qRed(two.pixel(0, 0)), 30);
    EXPECT_EQ(qRed(two.pixel(1, 0)), 150);

    // Bilinear: a gradient keeps its ends and stays monotonic, both ways.
    QImage gradient(5, 1, QImage::Format_RGB32);
    for (int x = 0; x < 5; ++x) gradient.setPixel(x, 0, qRgb(x * 60, 0, 255 - x * 60));
    for (int width : {2, 3, 9, 17}) {
        SCOPED_TRACE(width);
        const QImage out = ImageCodec::resizeBilinear(gradient, width, 3);
        ASSERT_EQ(out.size(), QSize(width, 3));
        EXPECT_EQ(out.pixel(0, 1), qRgb(0, 0, 255));
        EXPECT_EQ(out.pixel(width - 1, 1), qRgb(240, 0, 15));
        for (int x = 1; x < width; ++x) EXPECT_GE(qRed(out.pixel(x, 1)), qRed(out.pixel(x - 1, 1)));
    }
    const QImage mid = ImageCodec::resizeBilinear(gradient, 9, 1);
    EXPECT_EQ(qRed(mid.pixel(1, 0)), 30);

    // Stretching to another aspect ratio, and alpha survives.
    const QImage clear = ImageCodec::resizeArea(filled(10, 10, QColor(0, 0, 255, 0)), 3, 7);
    EXPECT_EQ(clear.size(), QSize(3, 7));
    EXPECT_EQ(qAlpha(clear.pixel(1, 1)), 0);
    EXPECT_TRUE(ImageCodec::resizeBilinear(square, 0, 4).isNull());
}

} // namespace image_codec_test
