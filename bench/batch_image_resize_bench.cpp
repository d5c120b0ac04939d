// The batch resizer's job over generated 12-megapixel JPEGs (4000×3000), each resized to 1024
// wide with the aspect ratio kept and written as JPEG, side by side in one run with
// `vipsthumbnail --size 1024x` and `mogrify -resize 1024x` over copies of the same files. The
// three sides alternate round by round, all warm (the files stay in the page cache; the first
// round is not kept). Prints the median images per second of each side and the median ratios.
//   batch_image_resize_bench [--images=N] [--rounds=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <random>

#include "bench_support.h"
#include "presentation/screens/image_tools/batch_resize_job.h"
#include "utils/image_codec.h"

namespace {

struct Batch {
    QTemporaryDir dir;
    QStringList sources;
    int images = 0;
};
Batch *g_batch = nullptr;
bench_support::Alternation g_alt;

// A photo-like picture: smooth gradients with noise, so the JPEG is of a realistic size.
QByteArray photoJpeg(int seed) {
    QImage image(4000, 3000, QImage::Format_RGB32);
    std::mt19937 rng(static_cast<uint32_t>(seed));
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(qBound(0, (x * 255) / 4000 + noise(rng), 255), qBound(0, (y * 255) / 3000 + noise(rng), 255),
                           qBound(0, ((x + y + seed * 97) % 512) / 2 + noise(rng), 255));
    }
    return ImageCodec::encodeJpeg(image, 90);
}

void makeBatch(Batch &batch, int images) {
    QDir().mkpath(batch.dir.filePath("src"));
    // A handful of distinct pictures, copied to make the batch (generating 200 takes minutes).
    QList<QByteArray> distinct;
    for (int i = 0; i < 8; ++i) distinct << photoJpeg(i);
    for (int i = 0; i < images; ++i) {
        const QString path = batch.dir.filePath(QStringLiteral("src/photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(distinct.at(i % distinct.size())) < 0) qFatal("cannot write the batch");
        batch.sources << path;
    }
    batch.images = images;
}

// A fresh copy of the sources in `name`, for the peers that write next to their input.
QStringList copies(const QString &name) {
    const QString folder = g_batch->dir.filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QStringList out;
    for (const QString &src : g_batch->sources) {
        const QString dst = folder + QLatin1Char('/') + QFileInfo(src).fileName();
        QFile::copy(src, dst);
        out << dst;
    }
    return out;
}

double oursMs() {
    const QString outDir = g_batch->dir.filePath("ours");
    QDir().mkpath(outDir);
    QElapsedTimer t;
    t.start();
    for (const QString &src : g_batch->sources) {
        QFile in(src);
        if (!in.open(QIODevice::ReadOnly)) return -1;
        batch_resize::ResizeParams p;
        p.bytes = in.readAll();
        p.width = 1024;
        p.height = 1024;
        p.inputExt = QStringLiteral(".jpg");
        const auto result = batch_resize::resizeInWorker(p);
        if (!result) return -1;
        QFile out(batch_resize::outputPath(outDir, QFileInfo(src).fileName(), p.format));
        if (!out.open(QIODevice::WriteOnly) || out.write(result->bytes) < 0) return -1;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

double peerMs(const QString &program, const QStringList &flags, const QString &copyName) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return -1;
    const QStringList files = copies(copyName); // copied outside the timed part
    QElapsedTimer t;
    t.start();
    const auto run = bench_support::runTool(path, QStringList(flags) << files);
    if (run.exitCode != 0) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_Alternated(benchmark::State &state) {
    const QString vipsOut = g_batch->dir.filePath("vips_out");
    QDir().mkpath(vipsOut);
    bench_support::alternate(state, g_alt,
                             {{"ours", oursMs},
                              {"vipsthumbnail", [&] {
                                   return peerMs("vipsthumbnail", {"--size", "1024x", "-o", vipsOut + "/%s_resized.jpg[Q=90]"},
                                                 "vips_in");
                               }},
                              {"mogrify", [] { return peerMs("mogrify", {"-quality", "90", "-resize", "1024x"}, "mogrify_in"); }}});
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int images = bench_support::intFlag(argc, argv, "images", 200);
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 6);
    Batch batch;
    g_batch = &batch;
    makeBatch(batch, images);
    benchmark::RegisterBenchmark("batch_image_resize/alternated", BM_Alternated)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(rounds);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%d JPEGs of 4000×3000 to 1024 wide, %zu warm rounds kept, %d threads available\n", images, g_alt.rounds(),
                QThread::idealThreadCount());
    for (const char *side : {"ours", "vipsthumbnail", "mogrify"}) {
        const double ms = g_alt.medianOf(side);
        std::printf("  %-14s median %9.1f ms  %6.2f images/s\n", side, ms, ms > 0 ? images * 1000.0 / ms : 0.0);
    }
    bench_support::printAlternated(g_alt, "ours / vipsthumbnail", "ours", "vipsthumbnail");
    bench_support::printAlternated(g_alt, "ours / mogrify", "ours", "mogrify");
    return 0;
}
