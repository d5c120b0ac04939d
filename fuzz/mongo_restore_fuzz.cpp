// The MongoDB restore's reading: the bytes as a JSON backup file (plain or ".gz") read as the
// restore reads it, then restored into an in-memory session that accepts, refuses or fails
// inserts by turns. Every element of every array member is counted once, as inserted or failed.
#include "domain/services/db/io/mongo_json_backup.h"
#include "domain/services/db/io/native_backup_format.h"
#include "fuzz_input.h"

#include "../tests/support/stub_session.h"
#include "core/utils/app_exception.h"

namespace {

class TurnSession : public StubSession {
public:
    explicit TurnSession(uint8_t turns) : StubSession(SqlDialect::noSql), m_turns(turns) {}
    QFuture<qint64> insertRow(const QString &, const QString &, const Row &) override {
        const int turn = (m_turns >> (m_calls++ % 4 * 2)) & 3;
        if (turn == 3) return async::failed<qint64>(QStringLiteral("refused"));
        return async::ready(qint64(turn == 2 ? 0 : 1));
    }

private:
    uint8_t m_turns;
    int m_calls = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const uint8_t turns = fuzz::takeSelector(data, size);
    QString path = fuzz::writeScratch("backup.json", fuzz::bytesOf(data, size));
    if (selector & 1) {
        const QString packed = path + QStringLiteral(".gz");
        fuzz::require(native_backup::gzipFile(path, packed).isEmpty());
        path = packed;
    }
    Json backup;
    try {
        backup = mongo_json::readBackupFile(path);
    } catch (const AppException &) {
        return 0;
    }
    TurnSession session(turns);
    const mongo_json::RestoreOutcome out =
        mongo_json::restoreDocuments(session, backup, QStringLiteral("db"), false, [](const QString &, mongo_json::LogType) {}, [](double) {});
    if (!backup.is_object()) {
        fuzz::require(out.failed && out.ok == 0 && out.failCount == 0);
        return 0;
    }
    qint64 elements = 0;
    for (const auto &member : backup.items())
        if (member.value().is_array()) elements += qint64(member.value().size());
    fuzz::require(!out.stopped && out.ok + out.failCount == elements);
    return 0;
}
