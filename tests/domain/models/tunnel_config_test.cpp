#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/models/tunnel_config.h"
#include "support/qt_printers.h"

namespace tunnel_config_test {

namespace {

TunnelConfig read(const char *text) { return TunnelConfig::fromJson(Json::parse(text)); }

TEST(TunnelConfigTest, ARecordWithOnlyAnIdTakesEveryDefault) {
    const TunnelConfig c = read(R"({"id":"tun_1"})");
    EXPECT_EQ(c.id, "tun_1");
    EXPECT_EQ(c.label, "Tunnel");
    EXPECT_EQ(c.sshProfileId, "");
    EXPECT_EQ(c.localHost, "127.0.0.1");
    EXPECT_EQ(c.localPort, 8000);
    EXPECT_EQ(c.remoteBind, "127.0.0.1");
    EXPECT_EQ(c.remotePort, 9000);
    EXPECT_EQ(c.publicUrl, "");
    EXPECT_TRUE(c.inspect);
    EXPECT_FALSE(c.autoStart);
    // Nulls count as absent.
    EXPECT_EQ(read(R"({"id":"x","label":null,"localPort":null})").label, "Tunnel");
}

TEST(TunnelConfigTest, WrongTypesAndAMissingIdAreErrors) {
    const struct {
        const char *json;
    } cases[] = {
        {R"({"label":"no id"})"},
        {R"({"id":7})"},
        {R"({"id":"a","localPort":"8000"})"},
        {R"({"id":"a","inspect":"yes"})"},
        {R"({"id":"a","remoteBind":1})"},
        {R"(["id"])"},
    };
    for (const auto &c : cases) EXPECT_THROW(read(c.json), AppException) << c.json;
}

TEST(TunnelConfigTest, CreateDiffersFromTheReadDefaultAndRoundTripsInKeyOrder) {
    const TunnelConfig c = TunnelConfig::create();
    EXPECT_EQ(c.label, "Tunnel Baru");
    EXPECT_TRUE(c.id.startsWith("tun_"));
    const QStringList parts = c.id.split('_');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_GT(parts[1].toLongLong(), 1'600'000'000'000'000LL); // microseconds
    EXPECT_LT(parts[2].toInt(), 99999);

    TunnelConfig d = c.copy();
    d.localPort = 3000;
    d.publicUrl = "https://hook.example.com";
    d.autoStart = true;
    EXPECT_EQ(c.localPort, 8000) << "a copy is a separate object";
    EXPECT_EQ(QString::fromStdString(d.toJson().dump()),
              QString(R"({"id":")" + d.id +
                      R"(","label":"Tunnel Baru","sshProfileId":"","localHost":"127.0.0.1","localPort":3000,)"
                      R"("remoteBind":"127.0.0.1","remotePort":9000,"publicUrl":"https://hook.example.com",)"
                      R"("inspect":true,"autoStart":true})"));
    const TunnelConfig back = TunnelConfig::fromJson(d.toJson());
    EXPECT_EQ(back.toJson(), d.toJson());
}

TEST(TunnelConfigTest, OnlyLoopbackBindsNeedNoGatewayPorts) {
    const struct {
        const char *bind;
        bool needs;
    } cases[] = {{"127.0.0.1", false}, {"localhost", false}, {"0.0.0.0", true}, {"", true}, {"10.1.2.3", true}};
    for (const auto &c : cases) {
        TunnelConfig t = TunnelConfig::create();
        t.remoteBind = c.bind;
        EXPECT_EQ(t.needsGatewayPorts(), c.needs) << c.bind;
    }
}

} // namespace

} // namespace tunnel_config_test
