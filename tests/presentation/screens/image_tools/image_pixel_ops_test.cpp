#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <random>

#include "presentation/screens/image_tools/image_editor_workers.h"
#include "presentation/screens/image_tools/image_pixel_ops.h"
#include "support/await.h"
#include "support/image_fixtures.h"
#include "utils/image_codec.h"

namespace image_pixel_ops_test {

namespace {
using namespace image_editor;
using namespace image_fixtures;

QImage pixFlat(QColor c, QSize size = QSize(12, 10)) {
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(c);
    return image;
}

// Deterministic colour noise, for the filters that need texture.
QImage pixNoisy(QSize size, unsigned seed = 7) {
    std::mt19937 gen(seed);
    QImage image(size, QImage::Format_RGBA8888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) image.setPixelColor(x, y, QColor(int(gen() % 256), int(gen() % 256), int(gen() % 256)));
    return image;
}

QColor at(const QImage &image, int x, int y) { return image.pixelColor(x, y); }

double pixVariance(const QImage &image) {
    double sum = 0, sq = 0;
    const int n = image.width() * image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double v = image.pixelColor(x, y).red();
            sum += v;
            sq += v * v;
        }
    return sq / n - (sum / n) * (sum / n);
}

double pixPsnr(const QImage &a, const QImage &b) {
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888), y = b.convertToFormat(QImage::Format_RGBA8888);
    double se = 0;
    qint64 n = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width() * 4; ++c) {
            if (c % 4 == 3) continue;
            const double d = double(x.constScanLine(r)[c]) - double(y.constScanLine(r)[c]);
            se += d * d;
            ++n;
        }
    return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (se / double(n)));
}

// Pixel for pixel, whatever colour space the files carry.
bool pixEqual(const QImage &a, const QImage &b) {
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888), y = b.convertToFormat(QImage::Format_RGBA8888);
    if (x.size() != y.size()) return false;
    for (int r = 0; r < x.height(); ++r)
        if (memcmp(x.constScanLine(r), y.constScanLine(r), size_t(x.width()) * 4) != 0) return false;
    return true;
}
} // namespace

TEST(ImagePixelOps, AdjustmentsOnKnownColours) {
    const QImage noisy = pixNoisy(QSize(9, 7));
    EXPECT_TRUE(pixEqual(adjustColours(noisy, Adjustments{}), noisy)) << "all six neutral";
    EXPECT_TRUE(pixEqual(adjustColours(noisy, adjustmentsOf({})), noisy)) << "missing keys are neutral";

    const struct {
        const char *name;
        QColor in;
        Adjustments a;
        QColor out;
    } cases[] = {
        {"brightness 2 doubles", QColor(60, 100, 20), {2.0, 1, 1, 0, 1, 0}, QColor(120, 200, 40)},
        {"brightness 2 clamps", QColor(200, 130, 0), {2.0, 1, 1, 0, 1, 0}, QColor(255, 255, 0)},
        {"contrast 0 gives mid-grey", QColor(10, 240, 90), {1, 0.0, 1, 0, 1, 0}, QColor(128, 128, 128)},
        {"saturation 0 gives the luminance", QColor(200, 100, 50), {1, 1, 0.0, 0, 1, 0}, QColor(124, 124, 124)},
        {"gamma 2 squares", QColor(128, 255, 0), {1, 1, 1, 0, 2.0, 0}, QColor(64, 255, 0)},
        {"exposure +1 doubles", QColor(50, 60, 70), {1, 1, 1, 0, 1, 1.0}, QColor(100, 120, 140)},
        {"exposure −1 halves", QColor(100, 120, 140), {1, 1, 1, 0, 1, -1.0}, QColor(50, 60, 70)},
    };
    for (const auto &c : cases) {
        const QImage out = adjustColours(pixFlat(c.in, QSize(2, 2)), c.a);
        EXPECT_EQ(at(out, 1, 1), c.out) << c.name;
    }
    // Hue 120 turns pure red green.
    const QColor green = at(adjustColours(pixFlat(Qt::red, QSize(1, 1)), {1, 1, 1, 120, 1, 0}), 0, 0);
    EXPECT_EQ(green.red(), 0);
    EXPECT_EQ(green.blue(), 0);
    EXPECT_GT(green.green(), 100);
    // Alpha kept.
    EXPECT_EQ(at(adjustColours(pixFlat(QColor(10, 20, 30, 77)), {2, 0.5, 0.5, 40, 1.5, 1}), 0, 0).alpha(), 77);
}

TEST(ImagePixelOps, FiltersOnFlatAndEdgedPictures) {
    const QImage flat = pixFlat(QColor(90, 140, 200));
    for (const char *name : {"blur", "sharpen"}) EXPECT_TRUE(pixEqual(applyFilter(flat, name, {}), flat)) << name << " keeps a flat picture";
    EXPECT_EQ(at(applyFilter(flat, "emboss", {}), 5, 5), QColor(127, 127, 127));
    EXPECT_EQ(at(applyFilter(flat, "edge", {}), 5, 5), QColor(0, 0, 0));
    EXPECT_TRUE(pixEqual(applyFilter(flat, "unknown", {}), flat));

    // A step edge: black left half, white right half.
    QImage step = pixFlat(Qt::black, QSize(10, 6));
    for (int y = 0; y < 6; ++y)
        for (int x = 5; x < 10; ++x) step.setPixelColor(x, y, Qt::white);
    const QImage edge = applyFilter(step, "edge", {});
    EXPECT_EQ(at(edge, 4, 3), QColor(255, 255, 255));
    EXPECT_EQ(at(edge, 1, 3), QColor(0, 0, 0));
    const QImage drawn = applyFilter(step, "sketch", {});
    EXPECT_EQ(at(drawn, 4, 3), QColor(0, 0, 0)) << "sketch: dark lines";
    EXPECT_EQ(at(drawn, 1, 3), QColor(255, 255, 255)) << "on white";

    // Blur lowers the noise's variance, more at radius 10 than at 1; radius 0 changes nothing.
    const QImage noisy = pixNoisy(QSize(60, 60));
    const double v0 = pixVariance(noisy), v1 = pixVariance(gaussianBlur(noisy, 1)), v10 = pixVariance(gaussianBlur(noisy, 10));
    EXPECT_LT(v1, v0);
    EXPECT_LT(v10, v1);
    EXPECT_TRUE(pixEqual(gaussianBlur(noisy, 0), noisy));

    // Pixelate: every block is its top-left pixel; size 1 changes nothing, size 2 does.
    const QImage blocks = applyFilter(noisy, "pixelate", {{"size", 7}});
    bool same = true;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) same = same && at(blocks, x, y) == at(noisy, x - x % 7, y - y % 7);
    EXPECT_TRUE(same);
    EXPECT_TRUE(pixEqual(pixelate(noisy, 1), noisy));
    EXPECT_FALSE(pixEqual(pixelate(noisy, 2), noisy));

    // Vignette: the centre kept, the corners darker.
    const QImage grey = pixFlat(QColor(200, 200, 200), QSize(41, 41));
    const QImage v = applyFilter(grey, "vignette", {});
    EXPECT_EQ(at(v, 20, 20), QColor(200, 200, 200));
    EXPECT_LT(at(v, 0, 0).red(), 100);
    EXPECT_LT(at(v, 40, 40).red(), 100);

    // Invert twice is the identity, alpha kept.
    QImage translucent = pixNoisy(QSize(8, 8));
    translucent.setPixelColor(3, 3, QColor(10, 20, 30, 40));
    const QImage once = applyFilter(translucent, "invert", {});
    EXPECT_EQ(at(once, 3, 3), QColor(245, 235, 225, 40));
    EXPECT_TRUE(pixEqual(applyFilter(once, "invert", {}), translucent));
}

TEST(ImagePixelOps, SepiaTintsAGreyRampBrownAndNoiseIsGaussianAndFresh) {
    QImage ramp(64, 1, QImage::Format_RGBA8888);
    for (int x = 0; x < 64; ++x) ramp.setPixelColor(x, 0, QColor(x * 3 + 20, x * 3 + 20, x * 3 + 20));
    const QImage sepia = applyFilter(ramp, "sepia", {});
    for (int x = 0; x < 64; x += 9) {
        const QColor c = at(sepia, x, 0);
        EXPECT_GT(c.red(), c.green()) << x;
        EXPECT_GT(c.green(), c.blue()) << x;
    }

    const QImage grey = pixFlat(QColor(128, 128, 128), QSize(100, 100));
    const QImage a = applyFilter(grey, "noise", {{"sigma", 12.0}});
    const QImage b = applyFilter(grey, "noise", {{"sigma", 12.0}});
    double sum = 0, sq = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const double d = at(a, x, y).green() - 128.0;
            sum += d;
            sq += d * d;
        }
    EXPECT_NEAR(sum / 10000, 0.0, 0.6);
    EXPECT_NEAR(std::sqrt(sq / 10000), 12.0, 0.8);
    EXPECT_FALSE(pixEqual(a, b)) << "two runs differ";
}

TEST(ImagePixelOps, AgreesWithImageMagickAndVips) {
    QTemporaryDir dir;
    const QImage noisy = pixNoisy(QSize(80, 60), 11);
    const QString in = dir.filePath("in.png");
    ASSERT_TRUE(writeAll(in, ImageCodec::encodePng(noisy)));

    ASSERT_EQ(runTool("convert", {in, "-channel", "RGB", "-negate", dir.filePath("neg.png")}).exitCode, 0);
    EXPECT_TRUE(pixEqual(applyFilter(noisy, "invert", {}), *ImageCodec::decode(readAll(dir.filePath("neg.png")))));

    // A smooth picture, so the two kernels' different truncations stay small.
    const QImage smooth = gaussianBlur(pixNoisy(QSize(120, 90), 3), 3);
    const QString smoothIn = dir.filePath("smooth.png");
    ASSERT_TRUE(writeAll(smoothIn, ImageCodec::encodePng(smooth)));
    for (int radius : {2, 6}) {
        const QString out = dir.filePath(QStringLiteral("blur%1.png").arg(radius));
        // vips takes σ and a minimum amplitude; ours has σ = 2r / 3.
        const auto run = runTool("vips", {"gaussblur", smoothIn, out, QString::number(2.0 * radius / 3.0), "--precision", "float",
                                          "--min-ampl", "0.32"});
        ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
        const auto theirs = ImageCodec::decode(readAll(out));
        ASSERT_TRUE(theirs);
        EXPECT_GT(pixPsnr(gaussianBlur(smooth, radius), *theirs), 35.0) << radius;
    }
}

TEST(ImagePixelOps, BackgroundRemovalFillsFromTheCorners) {
    // A dark subject on white, a white hole inside it.
    QImage picture = pixFlat(Qt::white, QSize(30, 30));
    for (int y = 8; y < 22; ++y)
        for (int x = 8; x < 22; ++x) picture.setPixelColor(x, y, QColor(30, 30, 40));
    for (int y = 13; y < 17; ++y)
        for (int x = 13; x < 17; ++x) picture.setPixelColor(x, y, Qt::white);
    const QImage out = removeBackground(picture, 50);
    EXPECT_EQ(at(out, 0, 0).alpha(), 0);
    EXPECT_EQ(at(out, 29, 29).alpha(), 0);
    EXPECT_EQ(at(out, 4, 15).alpha(), 0);
    EXPECT_EQ(at(out, 10, 10), QColor(30, 30, 40)) << "the subject stays";
    EXPECT_EQ(at(out, 15, 15), QColor(Qt::white)) << "the enclosed white stays opaque";

    // Transparent corners stop every fill at once.
    QImage framed = pixFlat(Qt::white, QSize(10, 10));
    for (QPoint p : {QPoint(0, 0), QPoint(9, 0), QPoint(0, 9), QPoint(9, 9)}) framed.setPixelColor(p, QColor(0, 0, 0, 0));
    EXPECT_TRUE(pixEqual(removeBackground(framed, 120), framed));

    EXPECT_EQ(at(removeBackground(pixFlat(QColor(12, 200, 99), QSize(1, 1)), 5), 0, 0).alpha(), 0) << "1 × 1";

    // The limit is 3 × T on the sum of channel differences: exactly 3 T is cleared.
    const struct {
        int tolerance;
        int distance;
        bool cleared;
    } limits[] = {{5, 15, true}, {5, 16, false}, {120, 360, true}, {120, 361, false}};
    for (const auto &l : limits) {
        // A wide band of the reference colour, then one column at the given distance.
        QImage band = pixFlat(QColor(0, 0, 0), QSize(12, 3));
        const int r = std::min(l.distance, 255), g = std::min(std::max(l.distance - 255, 0), 255);
        for (int y = 0; y < 3; ++y) band.setPixelColor(6, y, QColor(r, g, std::max(l.distance - 510, 0)));
        for (int y = 0; y < 3; ++y)
            for (int x = 7; x < 12; ++x) band.setPixelColor(x, y, QColor(255, 255, 255));
        // Left corners sample pure black (their 25 samples lie in the black part).
        const QImage done = removeBackground(band, l.tolerance);
        EXPECT_EQ(at(done, 6, 1).alpha() == 0, l.cleared) << l.tolerance << " at " << l.distance;
    }
}

TEST(ImagePixelOps, FaviconSetAndSnippet) {
    // 1000 × 500: a red left half, a blue right half; each icon is squeezed to its square.
    QImage wide = pixFlat(Qt::red, QSize(1000, 500));
    for (int y = 0; y < 500; ++y)
        for (int x = 500; x < 1000; ++x) wide.setPixelColor(x, y, Qt::blue);
    const QMap<int, QByteArray> set = faviconSet(wide);
    ASSERT_EQ(set.keys(), faviconSizes());
    for (int s : faviconSizes()) {
        const auto icon = ImageCodec::decode(set.value(s));
        ASSERT_TRUE(icon) << s;
        EXPECT_EQ(icon->size(), QSize(s, s));
        EXPECT_EQ(at(*icon, s / 4, s / 2), QColor(Qt::red)) << s;
        EXPECT_EQ(at(*icon, s - 1 - s / 4, s / 2), QColor(Qt::blue)) << s;
        EXPECT_EQ(ImageCodec::formatOf(set.value(s)), "png");
    }
    EXPECT_EQ(faviconFileName(16), "favicon-16x16.png");
    const QString golden = QStringLiteral(
        "<head>\n"
        "  <link rel=\"icon\" type=\"image/png\" sizes=\"16x16\" href=\"favicon-16x16.png\">\n"
        "  <link rel=\"icon\" type=\"image/png\" sizes=\"32x32\" href=\"favicon-32x32.png\">\n"
        "  <link rel=\"icon\" type=\"image/png\" sizes=\"48x48\" href=\"favicon-48x48.png\">\n"
        "  <link rel=\"icon\" type=\"image/png\" sizes=\"64x64\" href=\"favicon-64x64.png\">\n"
        "  <link rel=\"icon\" type=\"image/png\" sizes=\"128x128\" href=\"favicon-128x128.png\">\n"
        "  <link rel=\"icon\" type=\"image/png\" sizes=\"180x180\" href=\"favicon-180x180.png\">\n"
        "  <link rel=\"icon\" type=\"image/png\" sizes=\"192x192\" href=\"favicon-192x192.png\">\n"
        "  <link rel=\"icon\" type=\"image/png\" sizes=\"512x512\" href=\"favicon-512x512.png\">\n"
        "  <link rel=\"apple-touch-icon\" sizes=\"180x180\" href=\"favicon-180x180.png\">\n"
        "</head>");
    EXPECT_EQ(faviconSnippet(), golden);
}

TEST(ImagePixelOps, WorkersReplyPngOrNothing) {
    QImage gif = pixNoisy(QSize(20, 16));
    for (const QByteArray &source : {ImageCodec::encodeGif(gif), ImageCodec::encodeBmp(gif)}) {
        const auto filtered = testawait::await(filterInWorker(source, "blur", {{"radius", 2}}));
        ASSERT_TRUE(filtered);
        EXPECT_EQ(ImageCodec::formatOf(*filtered), "png");
        const auto adjusted = testawait::await(adjustInWorker(source, adjustmentMap({1.2, 1, 1, 0, 1, 0})));
        ASSERT_TRUE(adjusted);
        EXPECT_EQ(ImageCodec::formatOf(*adjusted), "png");
    }
    EXPECT_FALSE(testawait::await(removeBgLocalInWorker("not a picture", 50)));
}

} // namespace image_pixel_ops_test
