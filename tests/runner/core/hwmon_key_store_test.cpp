// HwmonKeyStore over fixture trees of plain files: the fan numbering, every key's value and
// its missing files, the target's pwm mapping and its limits, the mode switch and back, and
// refused writes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hwmon_key_store.h"
#include "runner/runner_fixtures.h"
#include "smc_service.h"
#include "soft_smc_transport.h"

namespace hwmon_key_store_test {

using runnerfix::FixtureRoot;

// Two chips, eleven fans: hwmon2 (fan1 with a target file, fan2 with pwm only, fan10 without
// limits), hwmon10 with eight plain fans; hwmon5 has none, and the other names are no chips.
void writeTwoChips(const FixtureRoot &root) {
    root.write({
        {"hwmon/hwmon2/name", "thinkpad\n"},
        {"hwmon/hwmon2/fan1_input", "1500\n"}, {"hwmon/hwmon2/fan1_min", "1000\n"}, {"hwmon/hwmon2/fan1_max", "5000\n"},
        {"hwmon/hwmon2/fan1_target", "2000\n"}, {"hwmon/hwmon2/fan1_label", "CPU Fan\n"}, {"hwmon/hwmon2/pwm1_enable", "3\n"},
        {"hwmon/hwmon2/fan2_input", "1200\n"}, {"hwmon/hwmon2/fan2_min", "800\n"}, {"hwmon/hwmon2/fan2_max", "4000\n"},
        {"hwmon/hwmon2/pwm2", "128\n"}, {"hwmon/hwmon2/pwm2_enable", "5\n"},
        {"hwmon/hwmon2/fan10_input", "900\n"}, {"hwmon/hwmon2/pwm10", "100\n"},
        {"hwmon/hwmon10/name", "nct6798\n"},
        {"hwmon/hwmon10/fan1_input", "100\n"}, {"hwmon/hwmon10/fan2_input", "200\n"}, {"hwmon/hwmon10/fan3_input", "300\n"},
        {"hwmon/hwmon10/fan4_input", "400\n"}, {"hwmon/hwmon10/fan5_input", "500\n"}, {"hwmon/hwmon10/fan6_input", "600\n"},
        {"hwmon/hwmon10/fan7_input", "700\n"}, {"hwmon/hwmon10/fan8_input", "800\n"},
        {"hwmon/hwmon5/temp1_input", "40000\n"},
        {"hwmon/hwmonX/fan1_input", "1\n"}, {"hwmon/cpu/fan1_input", "1\n"},
    });
}

struct Smc {
    explicit Smc(const std::string &root, HwmonKeyStore::FileWriter writer = HwmonKeyStore::writeFile)
        : store(std::make_shared<HwmonKeyStore>(root, std::move(writer))),
          transport(std::make_shared<SoftSmcTransport>(store)),
          service(transport, [this](const std::string &line) { log.push_back(line); }) {}
    std::optional<double> number(const char *key) {
        const std::optional<SMCService::KeyValue> v = service.readKey(key);
        return v ? service.decodeNumber(v->first, v->second) : std::nullopt;
    }
    std::optional<std::string> text(const char *key) {
        const std::optional<SMCService::KeyValue> v = service.readKey(key);
        return v ? SMCService::decodeString(v->second) : std::nullopt;
    }
    bool writeFloat(const char *key, float value) { return service.writeKey(key, runnerfix::fltBytes(value)); }

    std::vector<std::string> log;
    std::shared_ptr<HwmonKeyStore> store;
    std::shared_ptr<SoftSmcTransport> transport;
    SMCService service;
};

TEST(HwmonKeyStore, FansAreNumberedByChipThenFanAndKeysFollowTheFiles) {
    FixtureRoot root;
    writeTwoChips(root);
    Smc smc(root.under("hwmon"));
    EXPECT_EQ(smc.number("FNum"), 10) << "eleven fans, ten listed";
    EXPECT_EQ(smc.log, (std::vector<std::string>{"[SensorPlugin] SMC opened via hwmon:" + root.under("hwmon")}));

    const struct {
        const char *key;
        const char *id;
    } ids[] = {{"F0ID", "CPU Fan"}, {"F1ID", "thinkpad fan 2"}, {"F2ID", "thinkpad fan 10"},
               {"F3ID", "nct6798 fan 1"}, {"F9ID", "nct6798 fan 7"}};
    for (const auto &i : ids) EXPECT_EQ(smc.text(i.key), i.id) << i.key;

    const struct {
        const char *key;
        std::optional<double> value;
    } numbers[] = {
        {"F0Ac", 1500}, {"F0Mn", 1000}, {"F0Mx", 5000}, {"F0Tg", 2000}, {"F0Md", 0},
        {"F1Ac", 1200}, {"F1Tg", 800 + 128.0 / 255 * 3200}, {"F1Md", 0},
        {"F2Ac", 900}, {"F2Mn", std::nullopt}, {"F2Mx", std::nullopt}, {"F2Tg", std::nullopt}, {"F2Md", std::nullopt},
        {"F3Ac", 100}, {"F3Tg", std::nullopt}, {"F3Md", std::nullopt}, {"F9Ac", 700},
        {"F0Xx", std::nullopt}, {"F:Ac", std::nullopt}, {"FNu", std::nullopt},
    };
    for (const auto &n : numbers) {
        const std::optional<double> got = smc.number(n.key);
        ASSERT_EQ(got.has_value(), n.value.has_value()) << n.key;
        if (got) {
            EXPECT_NEAR(*got, *n.value, 0.01) << n.key;
        }
    }
    const struct {
        const char *key;
        const char *type;
        size_t size;
    } types[] = {{"FNum", "ui8 ", 1}, {"F0Ac", "flt ", 4}, {"F1Tg", "flt ", 4}, {"F0Md", "ui8 ", 1}, {"F0ID", "ch8*", 32}};
    for (const auto &t : types) {
        const std::optional<SMCService::KeyValue> v = smc.service.readKey(t.key);
        ASSERT_TRUE(v) << t.key;
        EXPECT_EQ(SMCService::typeString(v->first), t.type) << t.key;
        EXPECT_EQ(v->second.size(), t.size) << t.key;
    }
}

TEST(HwmonKeyStore, TargetsAreHeldWithinTheLimitsAndMappedOntoPwm) {
    FixtureRoot root;
    writeTwoChips(root);
    Smc smc(root.under("hwmon"));
    const struct {
        const char *key;
        float asked;
        const char *file;
        const char *written;
    } cases[] = {
        {"F0Tg", 3000, "hwmon/hwmon2/fan1_target", "3000"}, {"F0Tg", 200, "hwmon/hwmon2/fan1_target", "1000"},
        {"F0Tg", 9999, "hwmon/hwmon2/fan1_target", "5000"}, {"F1Tg", 2400, "hwmon/hwmon2/pwm2", "128"},
        {"F1Tg", 0, "hwmon/hwmon2/pwm2", "0"}, {"F1Tg", 5000, "hwmon/hwmon2/pwm2", "255"},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(smc.writeFloat(c.key, c.asked)) << c.key << " " << c.asked;
        EXPECT_EQ(root.read(c.file), c.written) << c.key << " " << c.asked;
    }
    EXPECT_NEAR(*smc.number("F1Tg"), 4000, 0.01) << "pwm 255 reads as the maximum";

    EXPECT_FALSE(smc.writeFloat("F1Tg", NAN));
    EXPECT_EQ(root.read("hwmon/hwmon2/pwm2"), "255");
    for (const char *readOnly : {"F0Ac", "F0Mn", "F0Mx", "F2Tg"}) EXPECT_FALSE(smc.writeFloat(readOnly, 3000)) << readOnly;
    EXPECT_FALSE(smc.service.writeKey("FNum", {1}));
    EXPECT_EQ(root.read("hwmon/hwmon2/fan1_input"), "1500");
}

TEST(HwmonKeyStore, ManualModeAndBackToTheAutomaticValueReadBefore) {
    FixtureRoot root;
    writeTwoChips(root);
    Smc smc(root.under("hwmon"));
    EXPECT_TRUE(smc.service.writeKey("F0Md", {1}));
    EXPECT_EQ(root.read("hwmon/hwmon2/pwm1_enable"), "1");
    EXPECT_EQ(smc.number("F0Md"), 1);
    EXPECT_TRUE(smc.service.writeKey("F0Md", {1})) << "manual again keeps the automatic value it saw first";
    EXPECT_TRUE(smc.service.writeKey("F0Md", {0}));
    EXPECT_EQ(root.read("hwmon/hwmon2/pwm1_enable"), "3");
    EXPECT_FALSE(smc.service.writeKey("F0Md", {2})) << "only 0 and 1 are modes";

    // A process that did not make the switch itself falls back to automatic mode 2.
    root.write({{"hwmon/hwmon2/pwm2_enable", "1\n"}});
    Smc later(root.under("hwmon"));
    EXPECT_EQ(later.number("F1Md"), 1);
    EXPECT_TRUE(later.service.writeKey("F1Md", {0}));
    EXPECT_EQ(root.read("hwmon/hwmon2/pwm2_enable"), "2");
}

TEST(HwmonKeyStore, AppleSmcStyleChipUsesOutputAndManualFiles) {
    FixtureRoot root;
    root.write({{"hwmon/hwmon0/name", "applesmc\n"}, {"hwmon/hwmon0/fan1_input", "2000\n"}, {"hwmon/hwmon0/fan1_min", "1800\n"},
                {"hwmon/hwmon0/fan1_max", "6000\n"}, {"hwmon/hwmon0/fan1_output", "2500\n"}, {"hwmon/hwmon0/fan1_manual", "0\n"},
                {"hwmon/hwmon0/fan1_label", "Left side  \n"}});
    Smc smc(root.under("hwmon"));
    EXPECT_EQ(smc.number("FNum"), 1);
    EXPECT_EQ(smc.text("F0ID"), "Left side");
    EXPECT_EQ(smc.number("F0Tg"), 2500);
    EXPECT_EQ(smc.number("F0Md"), 0);
    EXPECT_TRUE(smc.writeFloat("F0Tg", 7000));
    EXPECT_EQ(root.read("hwmon/hwmon0/fan1_output"), "6000");
    EXPECT_TRUE(smc.service.writeKey("F0Md", {1}));
    EXPECT_EQ(root.read("hwmon/hwmon0/fan1_manual"), "1");
    // applesmc reads any value but 0 as manual, so automatic is 0 here, remembered or not.
    Smc fresh(root.under("hwmon"));
    EXPECT_TRUE(fresh.service.writeKey("F0Md", {0}));
    EXPECT_EQ(root.read("hwmon/hwmon0/fan1_manual"), "0");
}

TEST(HwmonKeyStore, RefusedWritesAndAnUnreadableRoot) {
    FixtureRoot root;
    writeTwoChips(root);
    std::vector<std::string> attempted;
    Smc smc(root.under("hwmon"), [&attempted](const std::string &path, const std::string &) {
        attempted.push_back(path);
        return EACCES;
    });
    ASSERT_TRUE(smc.service.open());
    SMCParamStruct in{}, out{};
    in.key = smcCode("F0Md");
    in.command = SmcCommand::kWriteBytes;
    in.dataSize = 1;
    in.bytes[0] = 1;
    EXPECT_EQ(smc.transport->call(in, out), 0);
    EXPECT_NE(out.result, 0) << "a refused file write is a refused SMC write";
    EXPECT_FALSE(smc.writeFloat("F0Tg", 3000));
    EXPECT_EQ(attempted.size(), 2u);
    EXPECT_EQ(root.read("hwmon/hwmon2/pwm1_enable"), "3");
    EXPECT_EQ(root.read("hwmon/hwmon2/fan1_target"), "2000");

    Smc missing(root.under("none"));
    EXPECT_FALSE(missing.service.open());
    EXPECT_EQ(missing.log, (std::vector<std::string>{"[SensorPlugin] IOServiceOpen(hwmon:" + root.under("none") + ") failed: kr=2"}));
}

} // namespace hwmon_key_store_test
