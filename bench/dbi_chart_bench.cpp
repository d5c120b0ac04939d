// The BI chart painter against gnuplot: both render the same data to a 1200 × 800 PNG. Ours
// is the drawing plan built from a result set, painted into a QImage and encoded as PNG; gnuplot runs
// once for the whole benchmark (pngcairo), plotting on command, so its start-up is not
// counted. The two sides alternate round by round. The pie and the tree map of 5,000 cells,
// which gnuplot does not draw as such, are timed alone.
//
// Run: flock /tmp/wf-bench.lock taskset -c 0,1 build-rel/bench/dbi_chart_bench [--runs=N]
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>

#include "bench_support.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/dbi_chart/dbi_chart_spec.h"
#include "presentation/widgets/dbi_chart/dbi_painter.h"

namespace {

constexpr int kWidth = 1200, kHeight = 800;

QTemporaryDir *g_dir = nullptr;
QProcess *g_gnuplot = nullptr;
bench_support::Alternation g_alt[4];
std::map<std::string, double> g_alone;

DbiResolvedField fieldOf(const char *alias, DbiShelfSlot slot) { return {QString::fromLatin1(alias), QString::fromLatin1(alias), slot}; }

struct Case {
    const char *name;
    DbiResultSet result;
    DbiChartType type;
    QByteArray data;    // gnuplot's data file
    QByteArray command; // gnuplot's plot line ($DATA names the file)
};

// The result set and the same numbers as gnuplot's data file.
std::vector<Case> cases() {
    std::vector<Case> out;
    const DbiResolvedField x = fieldOf("f0", DbiShelfSlot::columns), series = fieldOf("f1", DbiShelfSlot::color);
    const DbiResolvedField v = fieldOf("f2", DbiShelfSlot::rows), w = fieldOf("f3", DbiShelfSlot::rows);
    {
        QList<DbiRow> rows;
        QByteArray data;
        for (int i = 0; i < 100; ++i) {
            data += "c" + QByteArray::number(i);
            for (int s = 0; s < 3; ++s) {
                const double value = 100 + (i * 37 + s * 53) % 400;
                DbiRow r = Json::object();
                r["f0"] = QStringLiteral("c%1").arg(i).toStdString();
                r["f1"] = QStringLiteral("s%1").arg(s).toStdString();
                r["f2"] = value;
                rows << r;
                data += ' ' + QByteArray::number(value);
            }
            data += '\n';
        }
        out.push_back({"bars, 100 categories x 3 series", DbiResultSet({x, series}, {v}, rows, false), DbiChartType::bar, data,
                       "set style data histograms; set style histogram clustered; set style fill solid;"
                       " plot $DATA using 2:xtic(1) title 's0', '' using 3 title 's1', '' using 4 title 's2'"});
    }
    {
        QList<DbiRow> rows;
        QByteArray data;
        for (int i = 0; i < 5000; ++i) {
            const double value = 1000 + 500 * std::sin(i / 80.0) + (i * 13) % 97;
            DbiRow r = Json::object();
            r["f0"] = std::to_string(i);
            r["f2"] = value;
            rows << r;
            data += QByteArray::number(i) + ' ' + QByteArray::number(value) + '\n';
        }
        out.push_back({"line, 5,000 points", DbiResultSet({x}, {v}, rows, false), DbiChartType::line, data,
                       "plot $DATA using 1:2 with lines title 'v'"});
    }
    {
        QList<DbiRow> rows;
        QByteArray data;
        for (int i = 0; i < 5000; ++i) {
            const double a = (i * 7919) % 1000, b = (i * 104729) % 800 + a / 4;
            DbiRow r = Json::object();
            r["f2"] = a;
            r["f3"] = b;
            rows << r;
            data += QByteArray::number(a) + ' ' + QByteArray::number(b) + '\n';
        }
        out.push_back({"scatter, 5,000 points", DbiResultSet({}, {v, w}, rows, false), DbiChartType::scatter, data,
                       "plot $DATA using 1:2 with points pt 7 ps 0.6 title 'v'"});
    }
    {
        QList<DbiRow> rows;
        QByteArray data;
        for (int r = 0; r < 50; ++r) {
            for (int c = 0; c < 100; ++c) {
                const double value = (r * 31 + c * 17) % 250;
                DbiRow row = Json::object();
                row["f0"] = QStringLiteral("c%1").arg(c).toStdString();
                row["f1"] = QStringLiteral("r%1").arg(r).toStdString();
                row["f2"] = value;
                rows << row;
                data += QByteArray::number(value) + (c + 1 < 100 ? " " : "\n");
            }
        }
        out.push_back({"heat map, 100 x 50 cells", DbiResultSet({x, fieldOf("f1", DbiShelfSlot::rows)}, {v}, rows, false),
                       DbiChartType::heatmap, data, "plot $DATA matrix with image title ''"});
    }
    return out;
}

DbiResultSet slices() {
    QList<DbiRow> rows;
    for (int i = 0; i < 5000; ++i) {
        DbiRow r = Json::object();
        r["f0"] = QStringLiteral("cell %1").arg(i).toStdString();
        r["f2"] = 1 + (i * 7919) % 1000;
        rows << r;
    }
    return DbiResultSet({fieldOf("f0", DbiShelfSlot::columns)}, {fieldOf("f2", DbiShelfSlot::rows)}, rows, false);
}

// Spec, painting and PNG encoding; the bytes written, or a negative value.
double ours(const DbiResultSet &result, DbiChartType type, const QString &file) {
    QElapsedTimer t;
    t.start();
    const auto spec = dbichart::_buildSpec(result, type);
    if (!spec) return -1;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        _DbiPainter::paint(p, {std::make_shared<const _ChartSpec>(*spec), true, DbiChartColors::from(AppTheme::lightColors())},
                           QSizeF(kWidth, kHeight));
    }
    if (!image.save(file, "PNG")) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

// One plot in the running gnuplot; it answers on standard output once the file is written.
double gnuplot(const QByteArray &command, const QString &dataFile, const QString &file) {
    if (!g_gnuplot) return -1;
    QElapsedTimer t;
    t.start();
    QByteArray plot = command;
    plot.replace("$DATA", "'" + dataFile.toUtf8() + "'");
    g_gnuplot->write("set output '" + file.toUtf8() + "'\n" + plot + "\nunset output\nprint 'plotted'\n");
    QByteArray answer;
    while (!answer.contains("plotted\n")) {
        if (!g_gnuplot->waitForReadyRead(30000)) return -1;
        answer += g_gnuplot->readAllStandardOutput();
    }
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_Alternated(benchmark::State &state) {
    static const std::vector<Case> all = cases();
    const int k = int(state.range(0));
    const Case &c = all[size_t(k)];
    const QString data = g_dir->filePath(QStringLiteral("data%1.dat").arg(k));
    QFile f(data);
    if (!f.open(QIODevice::WriteOnly) || f.write(c.data) != c.data.size()) {
        state.SkipWithError("data file not written");
        return;
    }
    f.close();
    bench_support::alternate(state, g_alt[k],
                             {{"ours", [&] { return ours(c.result, c.type, g_dir->filePath(QStringLiteral("ours.png"))); }},
                              {"gnuplot", [&] { return gnuplot(c.command, data, g_dir->filePath(QStringLiteral("gp.png"))); }}});
    // A plot gnuplot refused still answers; its file stays empty.
    if (g_gnuplot && QFileInfo(g_dir->filePath(QStringLiteral("gp.png"))).size() == 0) state.SkipWithError("gnuplot drew nothing");
    state.SetLabel(c.name);
}

void BM_Alone(benchmark::State &state) {
    static const DbiResultSet result = slices();
    const bool pie = state.range(0) == 0;
    bench_support::measureMs(state, g_alone, pie ? "pie, 5,000 slices" : "tree map, 5,000 cells", [&] {
        return ours(result, pie ? DbiChartType::pie : DbiChartType::treemap, g_dir->filePath(QStringLiteral("alone.png"))) >= 0;
    });
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = bench_support::intFlag(argc, argv, "runs", 7);
    QTemporaryDir dir;
    g_dir = &dir;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gnuplot"));
    QProcess gp;
    if (!program.isEmpty()) {
        gp.start(program, {});
        if (gp.waitForStarted(15000)) {
            gp.write(QByteArray("set terminal pngcairo size ") + QByteArray::number(kWidth) + "," + QByteArray::number(kHeight) +
                     "\nset print '-'\n");
            g_gnuplot = &gp;
        }
    }
    if (!g_gnuplot) std::fprintf(stderr, "gnuplot is not installed (scripts/install-deps.sh --bench): only our side runs\n");

    const auto tune = [runs](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(runs + 1);
    };
    for (int k = 0; k < 4; ++k) tune(benchmark::RegisterBenchmark("dbi_chart/ours_and_gnuplot_alternated", BM_Alternated)->Arg(k));
    // The share of ours that is PNG encoding alone, for reading the ratios.
    benchmark::RegisterBenchmark("dbi_chart/png_encoding_alone", [](benchmark::State &state) {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        bench_support::measureMs(state, g_alone, "PNG encoding of 1200 x 800 alone",
                                 [&] { return image.save(g_dir->filePath(QStringLiteral("png.png")), "PNG"); });
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(runs);
    for (int k = 0; k < 2; ++k)
        benchmark::RegisterBenchmark("dbi_chart/alone", BM_Alone)->Arg(k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(runs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nBI chart painter vs gnuplot (pngcairo, one warm process), %d alternated rounds, 1200 x 800 PNG:\n", runs);
    const std::vector<Case> all = cases();
    for (int k = 0; k < 4; ++k) bench_support::printAlternated(g_alt[k], all[size_t(k)].name, "ours", "gnuplot");
    for (const auto &[name, ms] : g_alone) std::printf("  %-44s %8.2f ms (ours alone)\n", name.c_str(), ms);
    if (g_gnuplot) {
        gp.write("quit\n");
        gp.closeWriteChannel();
        if (!gp.waitForFinished(15000)) gp.kill();
    }
    benchmark::Shutdown();
    return 0;
}
