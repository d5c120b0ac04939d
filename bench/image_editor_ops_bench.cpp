// The image editor's heavy operations on generated pictures, each from PNG bytes to PNG bytes,
// side by side in one run with the same work done by libvips and ImageMagick on the same file:
//   blur      a 24-megapixel picture (6000×4000), radius 10 (σ = 6.67): `vips gaussblur`,
//             `convert -gaussian-blur`
//   resize    the same picture to 50 % bilinear: `vips resize --kernel linear`, `convert -resize 50%`
//   removebg  a 12-megapixel picture (4000×3000) on white, tolerance 50, the four corners:
//             `convert` flood fills from the corners with a matching -fuzz
// The sides alternate round by round, all warm (the first round is not kept). Prints the
// medians and the median ratios. `convert -gaussian-blur` applies the full 21×21 kernel and takes
// minutes on this picture, so it has its own pairing with ours, run last, once everything is warm,
// for --slow-rounds rounds (default 1), every one kept.
//   image_editor_ops_bench [--rounds=R] [--slow-rounds=S] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <random>
#include <tuple>

#include "bench_support.h"
#include "presentation/screens/image_tools/image_editor_model.h"
#include "presentation/screens/image_tools/image_editor_workers.h"
#include "utils/image_codec.h"

namespace {

QTemporaryDir *g_dir = nullptr;
QString g_photo;   // 24 MP
QString g_subject; // 12 MP on white
bench_support::Alternation g_blur, g_blurConvert, g_resize, g_removebg;

QByteArray opsBenchRead(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QImage opsBenchPhoto(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> noise(-10, 10);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(qBound(0, x * 255 / w + noise(rng), 255), qBound(0, y * 255 / h + noise(rng), 255),
                           qBound(0, (x + y) % 256 + noise(rng), 255));
    }
    return image;
}

QImage opsBenchSubject(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = h / 4; y < 3 * h / 4; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = w / 4; x < 3 * w / 4; ++x) line[x] = qRgb(40, 50 + (x % 30), 60);
    }
    return image;
}

double opsBenchOurs(const QString &in, const std::function<std::optional<QByteArray>(const QByteArray &)> &work) {
    QElapsedTimer t;
    t.start();
    const QByteArray bytes = opsBenchRead(in);
    const auto out = work(bytes);
    if (!out) return -1;
    QFile f(g_dir->filePath("ours.png"));
    if (!f.open(QIODevice::WriteOnly) || f.write(*out) < 0) return -1;
    f.close();
    return double(t.nsecsElapsed()) / 1e6;
}

double opsBenchPeer(const QString &program, const QStringList &args) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return -1;
    QElapsedTimer t;
    t.start();
    if (bench_support::runTool(path, args).exitCode != 0) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

double opsBenchOursBlur() {
    return opsBenchOurs(g_photo, [](const QByteArray &b) { return image_editor::filterInWorker(b, "blur", {{"radius", 10}}).result(); });
}

const QString &opsBenchSigma() {
    static const QString sigma = QString::number(20.0 / 3.0, 'f', 3);
    return sigma;
}

void BM_Blur(benchmark::State &state) {
    const QString out = g_dir->filePath("peer.png");
    bench_support::alternate(
        state, g_blur,
        {{"ours", opsBenchOursBlur},
         {"vips", [&] { return opsBenchPeer("vips", {"gaussblur", g_photo, out, opsBenchSigma(), "--min-ampl", "0.32"}); }}});
}

void BM_BlurConvert(benchmark::State &state) {
    const QString out = g_dir->filePath("peer.png");
    bench_support::alternate(
        state, g_blurConvert,
        {{"ours", opsBenchOursBlur},
         {"convert", [&] { return opsBenchPeer("convert", {g_photo, "-gaussian-blur", "21x" + opsBenchSigma(), out}); }}},
        /*warmed=*/true);
}

void BM_Resize(benchmark::State &state) {
    const QString out = g_dir->filePath("peer.png");
    bench_support::alternate(
        state, g_resize,
        {{"ours",
          [] {
              return opsBenchOurs(g_photo, [](const QByteArray &b) -> std::optional<QByteArray> {
                  const auto image = ImageCodec::decode(b);
                  if (!image) return std::nullopt;
                  return image_editor::encodeImage(ImageCodec::resizeBilinear(*image, image->width() / 2, image->height() / 2), "PNG");
              });
          }},
         {"vips", [&] { return opsBenchPeer("vips", {"resize", g_photo, out, "0.5", "--kernel", "linear"}); }},
         {"convert", [&] { return opsBenchPeer("convert", {g_photo, "-filter", "Triangle", "-resize", "50%", out}); }}});
}

void BM_RemoveBg(benchmark::State &state) {
    const QString out = g_dir->filePath("peer.png");
    // Tolerance 50 allows 150 of 765 summed over the channels: about 20 % of the range.
    QStringList magick{g_subject, "-alpha", "set", "-fuzz", "20%", "-fill", "none"};
    for (const char *corner : {"0,0", "3999,0", "0,2999", "3999,2999"}) magick << "-draw" << QStringLiteral("color %1 floodfill").arg(corner);
    magick << out;
    bench_support::alternate(
        state, g_removebg,
        {{"ours",
          [] {
              return opsBenchOurs(g_subject, [](const QByteArray &b) { return image_editor::removeBgLocalInWorker(b, 50).result(); });
          }},
         {"convert", [&] { return opsBenchPeer("convert", magick); }}});
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 5);
    const int slowRounds = bench_support::intFlag(argc, argv, "slow-rounds", 1);
    QTemporaryDir dir;
    g_dir = &dir;
    g_photo = dir.filePath("photo.png");
    g_subject = dir.filePath("subject.png");
    {
        QFile f(g_photo);
        if (!f.open(QIODevice::WriteOnly) || f.write(ImageCodec::encodePng(opsBenchPhoto(6000, 4000))) < 0) qFatal("cannot write");
        QFile g(g_subject);
        if (!g.open(QIODevice::WriteOnly) || g.write(ImageCodec::encodePng(opsBenchSubject(4000, 3000))) < 0) qFatal("cannot write");
    }
    using Body = void (*)(benchmark::State &);
    // The slow ImageMagick blur comes last, so the picture, both programs and ours are warm.
    const std::tuple<const char *, Body, int> benches[] = {{"image_editor/blur_r10_24mp", BM_Blur, rounds},
                                                           {"image_editor/resize_50pct_24mp", BM_Resize, rounds},
                                                           {"image_editor/removebg_12mp", BM_RemoveBg, rounds},
                                                           {"image_editor/blur_r10_24mp_convert", BM_BlurConvert, slowRounds}};
    for (const auto &[name, fn, n] : benches)
        if (n > 0) benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(n);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nPNG file in, PNG file out, %zu warm rounds kept\n", g_blur.rounds());
    bench_support::printAlternated(g_blur, "blur ours / vips", "ours", "vips");
    std::printf("  (the ImageMagick blur below: %zu round(s) only, each one taking minutes, taken warm after the rest)\n",
                g_blurConvert.rounds());
    bench_support::printAlternated(g_blurConvert, "blur ours / convert", "ours", "convert");
    bench_support::printAlternated(g_resize, "resize ours / vips", "ours", "vips");
    bench_support::printAlternated(g_resize, "resize ours / convert", "ours", "convert");
    bench_support::printAlternated(g_removebg, "removebg ours / convert", "ours", "convert");
    return 0;
}
