// Protect and reveal of a large saved list, the size a long connection list reaches.
// Compare with `openssl speed -evp aes-256-gcm` (raw cipher throughput).
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

void BM_Protect1MB(benchmark::State &state) {
    auto &f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(async::take(SecureStore::protect(f.list)));
    state.SetBytesProcessed(state.iterations() * f.list.toUtf8().size());
}
BENCHMARK(BM_Protect1MB)->Unit(benchmark::kMillisecond);

void BM_Reveal1MB(benchmark::State &state) {
    auto &f = fixture();
    const QString sealed = async::take(SecureStore::protect(f.list));
    for (auto _ : state) benchmark::DoNotOptimize(async::take(SecureStore::reveal(sealed)));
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
    return 0;
}
