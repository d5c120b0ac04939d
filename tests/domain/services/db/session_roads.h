#pragma once
// The two roads an engine session test runs on: straight to the harness server, or through a
// loopback tunnel over the harness sshd. For the tunnel the process-wide known-hosts store and
// host-key prompt are replaced by a private file and a prompt that accepts.
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "domain/models/connection_profile.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "support/test_env.h"

namespace sessiontest {

enum class Road { direct, tunnel };

inline std::string roadName(const ::testing::TestParamInfo<Road> &info) {
    return info.param == Road::direct ? "Direct" : "ThroughSsh";
}

// Sends a profile through the SSH server: by password, or by the harness's client key (always
// when the harness runs without root: its sshd then takes keys only and has no password).
inline void routeThroughSsh(ConnectionProfile &p, const testenv::Server &sshd, bool useKey = false) {
    p.useSsh = true;
    p.sshHost = sshd.host;
    p.sshPort = sshd.port;
    p.sshUsername = sshd.user;
    p.useSshKey = useKey || sshd.password.isEmpty();
    if (p.useSshKey)
        p.sshPrivateKey = sshd.extra;
    else
        p.sshPassword = sshd.password;
}

// While alive: host keys go to a private store, first-seen keys are put to `prompt`.
class HostKeyScope {
public:
    explicit HostKeyScope(bool accept = true)
        : prompt(std::make_shared<ProgrammableHostKeyPrompt>(accept)), m_previousFile(KnownHostsStore::instance()->filePath()),
          m_previousPrompt(HostKeyPrompt::defaultInstance()) {
        KnownHostsStore::setInstanceFile(m_dir.filePath("known_hosts.json"));
        HostKeyPrompt::setDefaultInstance(prompt);
    }
    ~HostKeyScope() {
        KnownHostsStore::setInstanceFile(m_previousFile);
        HostKeyPrompt::setDefaultInstance(m_previousPrompt);
    }
    HostKeyScope(const HostKeyScope &) = delete;
    HostKeyScope &operator=(const HostKeyScope &) = delete;

    std::shared_ptr<KnownHostsStore> store() const { return KnownHostsStore::instance(); }
    const std::shared_ptr<ProgrammableHostKeyPrompt> prompt;

private:
    QTemporaryDir m_dir;
    QString m_previousFile;
    std::shared_ptr<HostKeyPrompt> m_previousPrompt;
};

} // namespace sessiontest
