// Cloud sync beside its peers, in one run, the two sides of each comparison alternated round by
// round (warm with warm; the first round is not kept):
//   key derivation   SyncCrypto::fromPassphrase against `openssl kdf ... iter:200000 PBKDF2`
//                    with the same passphrase and salt (the program's start-up, its run with
//                    iter:1 in the same round, taken off);
//   records          encrypting and decrypting 10,000 records of 2 KB against what
//                    `openssl speed -evp aes-256-gcm -bytes 2048` (each direction) needs for the
//                    same bytes;
//   push and pull    10,000 records pushed and then pulled through CloudSyncService against
//                    one curl process sending the same two requests with bodies of the same
//                    form, to the same loopback server on a thread of its own.
// Every push carries later "updated_at" times, so each one replaces all records on both sides.
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "sync_server_thread.h"

#include "domain/services/cloud_sync/cloud_sync_service.h"
#include "domain/services/cloud_sync/sync_crypto.h"

namespace {

constexpr int kRecords = 10000;
const QString kPassphrase = QStringLiteral("frasa sandi yang panjang");
const QString kSalt = QStringLiteral("ZGVmZ2hpamtsbW5vcHFycw==");

bench_support::Alternation g_kdf, g_records, g_sync;

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

void BM_KeyDerivation(benchmark::State &state) {
    const QString saltHex = QString::fromLatin1(QByteArray::fromBase64(kSalt.toLatin1()).toHex());
    auto openssl = [&](int iterations) {
        QElapsedTimer t;
        t.start();
        const auto run = bench_support::runTool(
            QStringLiteral("openssl"), {"kdf", "-keylen", "32", "-kdfopt", "digest:SHA256", "-kdfopt", "pass:" + kPassphrase, "-kdfopt",
                                        "hexsalt:" + saltHex, "-kdfopt", QStringLiteral("iter:%1").arg(iterations), "PBKDF2"});
        return run.exitCode == 0 ? msSince(t) : -1.0;
    };
    bench_support::alternate(state, g_kdf,
                             {{"ours",
                               [] {
                                   QElapsedTimer t;
                                   t.start();
                                   benchmark::DoNotOptimize(SyncCrypto::fromPassphrase(kPassphrase, kSalt).key());
                                   return msSince(t);
                               }},
                              {"openssl", [&] {
                                   const double full = openssl(SyncCrypto::kIterations);
                                   const double start = openssl(1);
                                   return full < 0 || start < 0 ? -1.0 : std::max(0.001, full - start);
                               }}});
}
BENCHMARK(BM_KeyDerivation)->Iterations(6)->Unit(benchmark::kMillisecond);

QString recordText(int i) {
    QString text = QStringLiteral("{\"id\":\"%1\",\"name\":\"Server %1\",\"notes\":\"").arg(i);
    while (text.toUtf8().size() < 2046) text += QLatin1Char('a' + i % 26);
    return text + QStringLiteral("\"}");
}

void BM_Records(benchmark::State &state) {
    const SyncCrypto crypto = SyncCrypto::fromPassphrase(kPassphrase, kSalt);
    QStringList texts;
    qint64 bytes = 0;
    for (int i = 0; i < kRecords; ++i) {
        texts << recordText(i);
        bytes += texts.back().toUtf8().size();
    }
    bench_support::alternate(state, g_records,
                             {{"ours",
                               [&] {
                                   QElapsedTimer t;
                                   t.start();
                                   for (const QString &text : texts) {
                                       const auto box = crypto.encrypt(text);
                                       if (crypto.decrypt(box["data"], box["nonce"]).size() != text.size()) return -1.0;
                                   }
                                   return msSince(t);
                               }},
                              {"openssl", [&] {
                                   const double enc = bench_support::opensslGcmRate(false, 2048, 1), dec = bench_support::opensslGcmRate(true, 2048, 1);
                                   return enc <= 0 || dec <= 0 ? -1.0 : (double(bytes) / enc + double(bytes) / dec) * 1000;
                               }}});
}
BENCHMARK(BM_Records)->Iterations(6)->Unit(benchmark::kMillisecond);

void BM_PushPull(benchmark::State &state) {
    SyncServerThread server;
    QTemporaryDir dir;
    CloudSyncService client(server.baseUrl());
    auto registered = client.registerAccount(QStringLiteral("bench"), QStringLiteral("sandi-bench-1"));
    if (!bench_support::idleUntilFinished(registered, 30000)) return state.SkipWithError("no register answer");
    auto login = client.login(QStringLiteral("bench"), QStringLiteral("sandi-bench-1"));
    if (!bench_support::idleUntilFinished(login, 30000)) return state.SkipWithError("no login answer");
    const QString token = login.result().token;
    const SyncCrypto crypto = SyncCrypto::fromPassphrase(kPassphrase, kSalt);
    QList<SyncRecord> records;
    for (int i = 0; i < kRecords; ++i) {
        const auto box = crypto.encrypt(recordText(i));
        records.append({QString::number(i), QStringLiteral("notes"), box["data"], box["nonce"], 0, false});
    }
    qint64 stamp = 1700000000000, rev = 0;
    auto nextBatch = [&] {
        ++stamp;
        for (SyncRecord &r : records) r.updatedAt = stamp;
    };
    const QString bodyPath = dir.filePath(QStringLiteral("push.json"));
    bench_support::alternate(
        state, g_sync,
        {{"ours",
          [&] {
              nextBatch();
              QElapsedTimer t;
              t.start();
              auto pushed = client.push(token, records);
              if (!bench_support::idleUntilFinished(pushed, 60000) || pushed.result() != rev + kRecords) return -1.0;
              auto pulled = client.pull(token, rev);
              if (!bench_support::idleUntilFinished(pulled, 60000) || pulled.result().records.size() != kRecords) return -1.0;
              const double ms = msSince(t);
              rev += kRecords;
              return ms;
          }},
         {"curl", [&] {
              nextBatch();
              Json list = Json::array();
              for (const SyncRecord &r : records) list.push_back(r.toPushJson());
              if (bench_support::writeFile(bodyPath, QByteArray::fromStdString(Json{{"records", list}}.dump())).isEmpty()) return -1.0;
              const QString bearer = QStringLiteral("Authorization: Bearer ") + token;
              QElapsedTimer t;
              t.start();
              const auto run = bench_support::runTool(
                  QStringLiteral("curl"),
                  {"-sS", "--fail", "-o", "/dev/null", "-X", "POST", "-H", "Content-Type: application/json", "-H", bearer,
                   "--data-binary", "@" + bodyPath, server.baseUrl() + "/sync/push", "--next", "-sS", "--fail", "-o", "/dev/null", "-H",
                   bearer, server.baseUrl() + QStringLiteral("/sync/pull?since=%1").arg(rev)});
              const double ms = msSince(t);
              if (run.exitCode != 0) return -1.0;
              rev += kRecords;
              return ms;
          }}});
}
BENCHMARK(BM_PushPull)->Iterations(6)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nours vs peer (median of the per-round ratios; below 1: ours is faster)\n");
    bench_support::printAlternated(g_kdf, "key derivation (openssl kdf, start-up off)", "ours", "openssl");
    bench_support::printAlternated(g_records, "10,000 x 2 KB encrypt+decrypt (openssl speed)", "ours", "openssl");
    bench_support::printAlternated(g_sync, "push + pull 10,000 records (curl)", "ours", "curl");
    return 0;
}
