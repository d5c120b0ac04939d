#pragma once
// The harness sshd as an "SSH Only" profile named "Harness" (its key when the server has no
// password), with the test's known-hosts store and accepting prompt as the application's: for
// the panels' tests that go through a tunnel.
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/models/engine_names.h"
#include "domain/services/ssh/ssh_test_env.h"

namespace sshharness {

class ThroughSshTest : public sshtest::SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useAsApplicationDefaults();
        ConnectionProfile p(QStringLiteral("harness"), QStringLiteral("Harness"), EngineNames::sshOnly, server.host, server.port,
                            server.user, server.password);
        if (server.password.isEmpty()) p.sshPrivateKey = server.extra;
        p.useSshKey = server.password.isEmpty();
        harness = p;
    }
    std::optional<ConnectionProfile> harness;
};

} // namespace sshharness
