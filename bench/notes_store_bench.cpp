// Saving and loading the notes store at 1,000 pages of 50 blocks. A save is the deep copy, the
// JSON, AES-256-GCM and the durable write with its backup copy; a load is reading, decrypting
// and decoding. Peers on the same plaintext: `openssl enc -aes-256-ctr` into a file plus `cp`
// of the previous file, and `openssl enc -d` plus `jq -c .` (openssl enc has no GCM mode).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/services/notes/notes_storage_service.h"
#include "platform/app_paths.h"
#include "platform/keychain.h"

namespace {
QList<Note> bigStore() {
    QList<Note> pages;
    for (int p = 0; p < 1000; ++p) {
        Note n;
        n.id = newNoteId();
        n.title = QStringLiteral("Page %1").arg(p);
        n.createdAt = n.updatedAt = NoteTime::now();
        n.sortOrder = p;
        for (int b = 0; b < 50; ++b) {
            NoteBlock block;
            block.id = newNoteId();
            block.type = BlockType(b % kBlockTypeCount);
            block.content = QStringLiteral("Block %1 of page %2: some ordinary words of a note line.").arg(b).arg(p);
            n.blocks << block;
        }
        pages << n;
    }
    return pages;
}

QByteArray plaintextOf(const QList<Note> &pages) {
    Json doc = {{"version", 1}, {"savedAt", "2024-01-01T00:00:00.000Z"}, {"notes", Json::array()}, {"trash", Json::array()}};
    for (const Note &n : pages) doc["notes"].push_back(n.toJson());
    return QByteArray::fromStdString(doc.dump());
}

struct NotesBench {
    QList<Note> pages = bigStore();
    QByteArray plain = plaintextOf(pages);
    QTemporaryDir dir;
    NotesStorageService store;
    const QString hexKey = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    const QString hexIv = QStringLiteral("000102030405060708090a0b0c0d0e0f");
    NotesBench() {
        Keychain::setInstance(std::make_unique<FileKeychain>(dir.filePath(QStringLiteral("keys"))));
        QFile f(dir.filePath(QStringLiteral("plain.json")));
        f.open(QIODevice::WriteOnly);
        f.write(plain);
        f.close();
        async::waitFor(store.save(pages), 60000);
    }
};
NotesBench &benchState() {
    static NotesBench b;
    return b;
}
std::map<std::string, double> g_ms;

void BM_NotesSave(benchmark::State &state) {
    auto &b = benchState();
    bench_support::measureMs(state, g_ms, "save", [&] {
        QList<Note> copies;
        for (const Note &n : b.pages) copies << Note::fromJson(n.toJson());
        auto f = b.store.save(copies);
        return async::waitFor(f, 60000) && !async::errorOf(f);
    });
}
BENCHMARK(BM_NotesSave)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_NotesLoad(benchmark::State &state) {
    auto &b = benchState();
    bench_support::measureMs(state, g_ms, "load", [&] {
        auto f = b.store.load({});
        return async::waitFor(f, 60000) && !async::errorOf(f) && f.result().notes.size() == 1000;
    });
}
BENCHMARK(BM_NotesLoad)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_OpensslSave(benchmark::State &state) {
    auto &b = benchState();
    const QString out = b.dir.filePath(QStringLiteral("peer.enc")), prev = b.dir.filePath(QStringLiteral("peer.prev"));
    bench_support::measureMs(state, g_ms, "openssl save", [&] {
        if (QFile::exists(out) && bench_support::runTool(QStringLiteral("cp"), {out, prev}).exitCode != 0) return false;
        return bench_support::runTool(QStringLiteral("openssl"), {"enc", "-aes-256-ctr", "-K", b.hexKey, "-iv", b.hexIv, "-in",
                                                                  b.dir.filePath(QStringLiteral("plain.json")), "-out", out})
                   .exitCode == 0;
    });
}
BENCHMARK(BM_OpensslSave)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_OpensslJqLoad(benchmark::State &state) {
    auto &b = benchState();
    const QString in = b.dir.filePath(QStringLiteral("peer.enc"));
    bench_support::measureMs(state, g_ms, "openssl+jq load", [&] {
        const auto plain = bench_support::runTool(QStringLiteral("openssl"),
                                                  {"enc", "-d", "-aes-256-ctr", "-K", b.hexKey, "-iv", b.hexIv, "-in", in});
        if (plain.exitCode != 0 || plain.out.size() != b.plain.size()) return false;
        return bench_support::runTool(QStringLiteral("jq"), {"-c", "."}, plain.out).exitCode == 0;
    });
}
BENCHMARK(BM_OpensslJqLoad)->Unit(benchmark::kMillisecond)->Iterations(15);

void ratio(const char *label, const std::string &ours, const std::string &peer) {
    const auto a = g_ms.find(ours), b = g_ms.find(peer);
    if (a == g_ms.end() || b == g_ms.end() || b->second <= 0) {
        std::printf("  %-28s n/a\n", label);
        return;
    }
    std::printf("  %-28s %8.2f ms vs %8.2f ms  ratio %.2f\n", label, a->second, b->second, a->second / b->second);
}
} // namespace

int main(int argc, char **argv) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nNotes store, 1,000 pages x 50 blocks (%.1f MB of JSON), load average %.1f:\n",
                double(benchState().plain.size()) / 1e6, bench_support::loadAverage());
    ratio("save vs openssl enc + cp", "save", "openssl save");
    ratio("load vs openssl -d + jq", "load", "openssl+jq load");
    QDir(AppPaths::applicationSupport()).removeRecursively();
    benchmark::Shutdown();
    return 0;
}
