// Protect and reveal of a large saved list, the size a long connection list reaches, against
// `openssl speed -evp aes-256-gcm` on 1 MB blocks (raw cipher throughput, each direction) in
// the same run; the summary prints our bytes per second over the cipher's, both in CPU time
// (openssl speed counts its own user time).
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

#include "bench_support.h"

#include "core/utils/async.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"

namespace {
QString savedList(qsizetype bytes) {
    QString list = QStringLiteral("[");
    for (int i = 0; list.size() < bytes; ++i)
        list += QStringLiteral(R"({"id":"%1","name":"Server %1","engine":"MySQL","host":"10.0.%2.%3",)"
                               R"("port":3306,"username":"app","password":"enc:c2VjcmV0LXBhc3N3b3Jk:%1"},)")
                    .arg(i)
                    .arg(i / 250)
                    .arg(i % 250);
    list.back() = QLatin1Char(']');
    return list;
}

// Key lookup happens once per run; the benchmark measures the steady state.
struct Fixture {
    QTemporaryDir dir;
    QString list = savedList(1024 * 1024);
    Fixture() {
        Keychain::setInstance(std::make_unique<FileKeychain>(dir.path()));
        async::take(SecureStore::protect(QStringLiteral("warm-up")));
    }
};

Fixture &fixture() {
    static Fixture f;
    return f;
}

std::map<std::string, double> g_ms;

void BM_Protect1MB(benchmark::State &state) {
    auto &f = fixture();
    bench_support::measureCpuMs(state, g_ms, "protect", [&] {
        benchmark::DoNotOptimize(async::take(SecureStore::protect(f.list)));
        return true;
    });
    state.SetBytesProcessed(state.iterations() * f.list.toUtf8().size());
}
BENCHMARK(BM_Protect1MB)->Unit(benchmark::kMillisecond);

void BM_Reveal1MB(benchmark::State &state) {
    auto &f = fixture();
    const QString sealed = async::take(SecureStore::protect(f.list));
    bench_support::measureCpuMs(state, g_ms, "reveal", [&] {
        benchmark::DoNotOptimize(async::take(SecureStore::reveal(sealed)));
        return true;
    });
    state.SetBytesProcessed(state.iterations() * f.list.toUtf8().size());
}
BENCHMARK(BM_Reveal1MB)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double bytes = double(fixture().list.toUtf8().size());
    std::printf("\n%-8s %10s %16s %16s %8s\n", "", "ms", "ours MB/s", "openssl MB/s", "ratio");
    for (const auto &[name, decrypt] : {std::pair{"protect", false}, std::pair{"reveal", true}}) {
        const auto ms = g_ms.find(name);
        const double cipher = bench_support::opensslGcmRate(decrypt, 1048576, 2);
        if (ms == g_ms.end() || ms->second <= 0 || cipher <= 0) {
            std::printf("%-8s n/a\n", name);
            continue;
        }
        const double ours = bytes / (ms->second / 1000);
        std::printf("%-8s %10.3f %16.0f %16.0f %8.2f\n", name, ms->second, ours / 1e6, cipher / 1e6, ours / cipher);
    }
    return 0;
}
