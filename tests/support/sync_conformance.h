#pragma once
// The protocol conformance suite of a cloud sync server: one parameterised test, driven through
// CloudSyncService against a server at an address. Each parameter names a server and starts
// it; an instantiation adds a server (the loopback one, the shipped example servers):
//
//   using SyncConformance = sync_conformance::SyncConformance;
//   INSTANTIATE_TEST_SUITE_P(Loopback, SyncConformance, ::testing::Values(target, ...), sync_conformance::nameOf);
//
// Usernames are fresh per run, so a server that outlives one test can be reused.
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace sync_conformance {

// A running server; stopped when destroyed.
class RunningSyncServer {
public:
    virtual ~RunningSyncServer() = default;
    virtual QString baseUrl() const = 0;
    // Certificates the client must trust (a test CA for HTTPS).
    virtual QList<QSslCertificate> trusted() const { return {}; }
};

struct SyncServerTarget {
    std::string name;
    // A started server, or null with *skipReason set when it cannot run here.
    std::function<std::unique_ptr<RunningSyncServer>(QString *skipReason)> start;
};

// gtest names a failing case by the server, not by the bytes of the parameter.
inline void PrintTo(const SyncServerTarget &target, std::ostream *out) { *out << target.name; }

inline std::string nameOf(const ::testing::TestParamInfo<SyncServerTarget> &info) { return info.param.name; }

class SyncConformance : public ::testing::TestWithParam<SyncServerTarget> {
protected:
    void SetUp() override;
    std::unique_ptr<RunningSyncServer> server;
};

} // namespace sync_conformance
