// Opening a pull request of 100 changed files (patches of 50 to 2,000 lines, about 40,000
// lines in all) that a loopback server answers in GitHub's form: from the code review
// screen's _openPr to the first painted Diff tab, offscreen. Compared in the same run with
// `curl -s` of the same files answer piped to `jq -r '.[].patch'`. The medians, the ratio and
// the machine's load are printed at the end.
//   code_review_bench [--runs=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "core/utils/store_registry.h"
#include "loopback_server_thread.h"
#include "platform/preferences.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/git_account_provider.h"
#include "presentation/screens/code_review/code_review_screen.h"

namespace {

const QString kFiles = QStringLiteral("/repos/octo/app/pulls/1/files?per_page=100");
bench_support::Results g_results;
int g_lines = 0;

// 100 files: every tenth has 2,000 lines, the others 50 to 449.
QByteArray filesAnswer() {
    Json files = Json::array();
    for (int i = 0; i < 100; ++i) {
        const int lines = i % 10 == 0 ? 2000 : 50 + i * 97 % 400;
        std::string patch = "@@ -1," + std::to_string(lines) + " +1," + std::to_string(lines) + " @@";
        for (int l = 1; l < lines; ++l) {
            const char sign = l % 7 == 0 ? '-' : l % 5 == 0 ? '+' : ' ';
            patch += '\n';
            patch += sign;
            patch += "    const value_" + std::to_string(l) + " = compute(input, " + std::to_string(i) + "); // file " + std::to_string(i);
        }
        g_lines += lines;
        files.push_back({{"filename", "src/module_" + std::to_string(i) + "/file.ts"}, {"additions", lines / 5}, {"deletions", lines / 7},
                         {"patch", patch}});
    }
    return QByteArray::fromStdString(files.dump());
}

bench_support::LoopbackServerThread &server() {
    static bench_support::LoopbackServerThread s([files = filesAnswer()](const HttpExchange &e) {
        if (e.rawTarget == kFiles) return HttpAnswer{200, files};
        if (e.path == QLatin1String("/user")) return HttpAnswer{200, R"({"login":"bench"})"};
        if (e.path == QLatin1String("/user/repos")) return HttpAnswer{200, R"([{"id":1,"full_name":"octo/app"}])"};
        if (e.path == QLatin1String("/repos/octo/app/pulls"))
            return HttpAnswer{200, R"([{"number":1,"title":"Big","user":{"login":"a"},"head":{"ref":"f","sha":""},"base":{"ref":"main"}}])"};
        return HttpAnswer{404, R"({"message":"Not Found"})"};
    });
    return s;
}

CodeReviewScreen *g_screen = nullptr;

void BM_OpenPr(benchmark::State &state) {
    const GitPullRequest pr = g_screen->state().prs.value(0);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QFuture<void> opened = g_screen->_openPr(pr);
        if (!bench_support::idleUntilFinished(opened, 60000) || g_screen->state().files.size() != 100) {
            state.SkipWithError("the pull request did not open");
            return;
        }
        g_screen->repaint(); // the Diff tab, painted offscreen
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    g_results["screen"] = {bench_support::median(times), int(g_screen->state().files.size())};
}

void BM_CurlJq(benchmark::State &state) {
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
    if (curl.isEmpty() || jq.isEmpty()) return state.SkipWithError("curl or jq not installed (scripts/install-deps.sh --bench)");
    const QString url = server().baseUrl() + kFiles;
    bench_support::measure(state, g_results, "curl_jq", [&] {
        QProcess fetch, filter;
        fetch.setStandardOutputProcess(&filter);
        fetch.start(curl, {QStringLiteral("-s"), QStringLiteral("--noproxy"), QStringLiteral("*"), url});
        filter.start(jq, {QStringLiteral("-r"), QStringLiteral(".[].patch")});
        if (!fetch.waitForFinished(60000) || !filter.waitForFinished(60000) || fetch.exitCode() != 0 || filter.exitCode() != 0) return -1;
        return int(filter.readAllStandardOutput().count('\n'));
    });
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("WF_KEYCHAIN", "file");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int iterations = bench_support::intFlag(argc, argv, "runs", 7);
    QTemporaryDir folder;
    Preferences::setInstanceFile(folder.filePath(QStringLiteral("prefs.ini")));
    std::unique_ptr<StoreRegistry> registry = buildStoreRegistry();
    auto &accounts = registry->get<GitAccountProvider>();
    bench_support::idleUntilFinished(accounts.add(GitAccount(QStringLiteral("b"), QStringLiteral("Bench"), GitProvider::github,
                                                             QStringLiteral("t"), server().baseUrl())));
    g_screen = new CodeReviewScreen;
    g_screen->resize(1100, 760);
    g_screen->show();
    if (!bench_support::idleUntilFinished(g_screen->startup(), 30000) || g_screen->state().prs.isEmpty()) {
        std::fprintf(stderr, "the pull request list did not load\n");
        return 1;
    }
    auto tune = [iterations](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    };
    tune(benchmark::RegisterBenchmark("code_review/open_pr_to_painted_diff", BM_OpenPr));
    tune(benchmark::RegisterBenchmark("code_review/curl_piped_to_jq", BM_CurlJq));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nmedian of the runs, 100 files, %d patch lines, load average %.2f on %d cores\n", g_lines, bench_support::loadAverage(),
                QThread::idealThreadCount());
    bench_support::printRatio(g_results, "open PR to painted Diff / curl | jq", "screen", "curl_jq");
    delete g_screen;
    registry.reset();
    return 0;
}
