// The hash generator's digests and the encoder's Base64 against coreutils, on the same bytes in
// one run, all warm (the first round warms and is not kept), sides alternated round by round.
// Per-operation costs. coreutils' is its whole run on the bytes as a file (its standard input)
// minus its run on an empty input (start-up), both in the same round. Ours is timed twice:
// "bytes" does the work the program does (bytes in, digest or Base64 out), which is the
// comparison; "text" is the screen's whole path from the text in memory, its UTF-16 to UTF-8
// conversions included, which coreutils never does, so its line is for reading only.
// - the four digests of a 256 MB text against md5sum, sha1sum, sha256sum and sha512sum;
// - Base64 encode and decode of 64 MB against base64 -w0 and base64 -d.
#include <QElapsedTimer>
#include <QRandomGenerator>

#include "bench_support.h"
#include "domain/services/quick_utils/digests.h"
#include "domain/services/quick_utils/encoders.h"

namespace {

double codecMsSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Printable text with some characters outside ASCII, `bytes` long in UTF-8.
const QString &codecText(qint64 bytes) {
    static std::map<qint64, QString> texts;
    auto it = texts.find(bytes);
    if (it != texts.end()) return it->second;
    QRandomGenerator rng(256);
    QByteArray utf8;
    utf8.reserve(bytes + 8);
    while (utf8.size() < bytes) {
        if (rng.bounded(16) == 0) utf8 += "é";
        else utf8 += char(0x20 + rng.bounded(0x5F));
    }
    utf8.truncate(bytes);
    if ((uchar(utf8.back()) & 0xC0) == 0xC0) utf8.back() = 'x';
    return texts.emplace(bytes, QString::fromUtf8(utf8)).first->second;
}

QString codecFile(const QString &name, const QByteArray &bytes) {
    return bench_support::writeFile(bench_support::scratchDir().filePath(name), bytes);
}

const QString &codecEmpty() {
    static const QString path = codecFile(QStringLiteral("empty"), {});
    return path;
}

void BM_Digest(benchmark::State &state) {
    static const char *const programs[] = {"md5sum", "sha1sum", "sha256sum", "sha512sum"};
    const int k = int(state.range(0));
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(programs[k]));
    if (program.isEmpty()) return state.SkipWithError("coreutils is missing");
    const QString &text = codecText(256LL * 1024 * 1024);
    static const QString file = codecFile(QStringLiteral("text256"), text.toUtf8());
    static const QByteArray bytes = text.toUtf8();
    bench_support::Alternation alt;
    bench_support::alternate(state, alt,
                             {{"bytes",
                               [&] {
                                   QElapsedTimer t;
                                   t.start();
                                   benchmark::DoNotOptimize(Digests::hexDigest(Digests::Kind(k), bytes));
                                   return codecMsSince(t);
                               }},
                              {"text",
                               [&] {
                                   QElapsedTimer t;
                                   t.start();
                                   benchmark::DoNotOptimize(Digests::hexDigest(Digests::Kind(k), text.toUtf8()));
                                   return codecMsSince(t);
                               }},
                              {"peer", [&] { return bench_support::peerWorkMs(program, {}, file, codecEmpty(), {}); }}});
    const std::string label = std::string("256 MB digest vs ") + programs[k];
    bench_support::printAlternated(alt, label, "bytes", "peer");
    bench_support::printAlternated(alt, label + " (text, for reading)", "text", "peer");
}

void BM_Base64(benchmark::State &state) {
    const bool decode = state.range(0) == 1;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("base64"));
    if (program.isEmpty()) return state.SkipWithError("coreutils is missing");
    const QString &text = codecText(64LL * 1024 * 1024);
    static const QByteArray plainBytes = text.toUtf8();
    static const QString plain = codecFile(QStringLiteral("text64"), plainBytes);
    static const QString encoded = Encoders::base64Encode(text);
    static const QByteArray encodedBytes = encoded.toLatin1();
    static const QString encodedFile = codecFile(QStringLiteral("text64.b64"), encodedBytes);
    const QString out = bench_support::scratchDir().filePath(QStringLiteral("out"));
    bench_support::Alternation alt;
    bench_support::alternate(
        state, alt,
        {{"bytes",
          [&] {
              QElapsedTimer t;
              t.start();
              QString error;
              if (decode) benchmark::DoNotOptimize(Encoders::bytesOfBase64(encodedBytes, &error));
              else benchmark::DoNotOptimize(Encoders::base64OfBytes(plainBytes));
              return codecMsSince(t);
          }},
         {"text",
          [&] {
              QElapsedTimer t;
              t.start();
              if (decode) benchmark::DoNotOptimize(Encoders::base64Decode(encoded));
              else benchmark::DoNotOptimize(Encoders::base64Encode(text));
              return codecMsSince(t);
          }},
         {"peer", [&] {
              return decode ? bench_support::peerWorkMs(program, {QStringLiteral("-d")}, encodedFile, codecEmpty(), out)
                            : bench_support::peerWorkMs(program, {QStringLiteral("-w0")}, plain, codecEmpty(), out);
          }}});
    const std::string label = decode ? "64 MB Base64 decode vs base64 -d" : "64 MB Base64 encode vs base64 -w0";
    bench_support::printAlternated(alt, label, "bytes", "peer");
    bench_support::printAlternated(alt, label + " (text, for reading)", "text", "peer");
}

} // namespace

BENCHMARK(BM_Digest)->DenseRange(0, 3)->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64)->DenseRange(0, 1)->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
