// The image editor opening a generated 48-megapixel picture (8000×6000), JPEG and PNG: from the
// open dialog's answer to the first painted frame of the canvas (offscreen), side by side in one
// run with `vips avg` on the same file, which decodes every pixel. The sides alternate round by
// round, all warm (the files stay in the page cache; the first round is not kept). Prints the
// median milliseconds of each side and the median ratios.
//   image_editor_open_bench [--rounds=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "bench_support.h"
#include "presentation/screens/image_tools/image_canvas_views.h"
#include "presentation/screens/image_tools/image_tools_screen.h"
#include "presentation/widgets/file_picker.h"
#include "utils/image_codec.h"

namespace {

QTemporaryDir *g_dir = nullptr;
ImageToolsScreen *g_screen = nullptr;
QString g_pick;
bench_support::Alternation g_jpeg, g_png;

// A photo-like picture: smooth gradients with noise, so both files have realistic sizes.
QImage photo() {
    QImage image(8000, 6000, QImage::Format_RGB32);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-10, 10);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(qBound(0, (x * 255) / 8000 + noise(rng), 255), qBound(0, (y * 255) / 6000 + noise(rng), 255),
                           qBound(0, ((x + y) % 512) / 2 + noise(rng), 255));
    }
    return image;
}

// Open to the first painted frame; the picture is closed again outside the timed part.
double oursMs(const QString &path) {
    g_screen->closeImage();
    QCoreApplication::processEvents();
    auto *view = g_screen->findChild<ImagePictureView *>();
    g_pick = path;
    QElapsedTimer t;
    t.start();
    g_screen->pickFile();
    QDeadlineTimer limit(60000);
    while (!(g_screen->state().hasPicture() && !view->frame().isNull() && view->isVisible())) {
        if (limit.hasExpired()) return -1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    view->repaint();
    return double(t.nsecsElapsed()) / 1e6;
}

double vipsMs(const QString &path) {
    const QString vips = QStandardPaths::findExecutable("vips");
    if (vips.isEmpty()) return -1;
    QElapsedTimer t;
    t.start();
    if (bench_support::runTool(vips, {"avg", path}).exitCode != 0) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_Jpeg(benchmark::State &state) {
    const QString path = g_dir->filePath("photo.jpg");
    bench_support::alternate(state, g_jpeg, {{"ours", [&] { return oursMs(path); }}, {"vips avg", [&] { return vipsMs(path); }}});
}

void BM_Png(benchmark::State &state) {
    const QString path = g_dir->filePath("photo.png");
    bench_support::alternate(state, g_png, {{"ours", [&] { return oursMs(path); }}, {"vips avg", [&] { return vipsMs(path); }}});
}

} // namespace

int main(int argc, char **argv) {
    bench_support::offscreenScreens();
    QApplication app(argc, argv);
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 6);
    QTemporaryDir dir;
    g_dir = &dir;
    {
        const QImage image = photo();
        bench_support::writeFile(dir.filePath("photo.jpg"), ImageCodec::encodeJpeg(image, 90));
        bench_support::writeFile(dir.filePath("photo.png"), ImageCodec::encodePng(image));
    }
    FilePicker::setAnswerForTesting([](FilePicker::Kind, const QString &) { return std::optional<QString>(g_pick); });
    ImageToolsScreen screen;
    screen.resize(1280, 860);
    screen.show();
    g_screen = &screen;
    benchmark::RegisterBenchmark("image_editor_open/jpeg_48mp", BM_Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(rounds);
    benchmark::RegisterBenchmark("image_editor_open/png_48mp", BM_Png)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(rounds);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n48-megapixel pictures (8000×6000), JPEG %lld bytes and PNG %lld bytes, %zu warm rounds kept\n",
                QFileInfo(dir.filePath("photo.jpg")).size(), QFileInfo(dir.filePath("photo.png")).size(), g_jpeg.rounds());
    bench_support::printAlternated(g_jpeg, "JPEG: ours / vips avg", "ours", "vips avg");
    bench_support::printAlternated(g_png, "PNG: ours / vips avg", "ours", "vips avg");
    return 0;
}
