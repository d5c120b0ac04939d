#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/loopback_http_server.h"
#include "support/sync_conformance.h"
#include "support/sync_server.h"

namespace sync_conformance_test {

namespace {

class LoopbackSyncRunning : public sync_conformance::RunningSyncServer {
public:
    explicit LoopbackSyncRunning(std::optional<LoopbackTls> tls) : m_tls(std::move(tls)) {
        m_server = std::make_unique<SyncServer>(QString(), m_tls ? std::optional(m_tls->server) : std::nullopt);
    }
    QString baseUrl() const override { return m_server->baseUrl(); }
    QList<QSslCertificate> trusted() const override { return m_tls ? QList{m_tls->certificate} : QList<QSslCertificate>{}; }

private:
    std::optional<LoopbackTls> m_tls;
    std::unique_ptr<SyncServer> m_server;
};

std::unique_ptr<sync_conformance::RunningSyncServer> startPlain(QString *) { return std::make_unique<LoopbackSyncRunning>(std::nullopt); }

std::unique_ptr<sync_conformance::RunningSyncServer> startTls(QString *reason) {
    static QTemporaryDir folder;
    auto tls = makeLoopbackTls(folder.path(), reason);
    if (!tls) return nullptr;
    return std::make_unique<LoopbackSyncRunning>(std::move(tls));
}

} // namespace

using SyncConformance = sync_conformance::SyncConformance;
INSTANTIATE_TEST_SUITE_P(LoopbackSyncServer, SyncConformance,
                         ::testing::Values(sync_conformance::SyncServerTarget{"http", &startPlain},
                                           sync_conformance::SyncServerTarget{"https", &startTls}),
                         sync_conformance::nameOf);

} // namespace sync_conformance_test
