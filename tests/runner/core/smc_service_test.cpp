// SMCService: the key and type codes, the number and text codecs, the 80-byte record, and how
// it talks to its transport (refused sizes, no write on a size mismatch, open tried again).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/runner_fixtures.h"
#include "smc_param_struct.h"
#include "smc_service.h"
#include "soft_smc_transport.h"

namespace smc_service_test {

using Bytes = std::vector<uint8_t>;

uint32_t code(const char (&text)[5]) { return smcCode(text); }

TEST(SmcCodecs, KeyCodesAndTypeTexts) {
    const struct {
        const char *key;
        uint32_t code;
    } keys[] = {{"FNum", 0x464E756D}, {"", 0}, {"FNu", 0x00464E75}, {"FNumX", 0x464E756D}, {"F10Md", 0x4631304D}};
    for (const auto &k : keys) EXPECT_EQ(SMCService::encodeKey(k.key), k.code) << k.key;

    const struct {
        uint32_t type;
        const char *text;
    } types[] = {{0x66706532, "fpe2"}, {0x666C7420, "flt "}, {0x75693820, "ui8 "}, {0x80706532, "????"}, {0x666C74FF, "????"}};
    for (const auto &t : types) EXPECT_EQ(SMCService::typeString(t.type), t.text) << std::hex << t.type;
}

TEST(SmcCodecs, NumbersBothWays) {
    std::vector<std::string> log;
    const SMCService service(nullptr, [&log](const std::string &line) { log.push_back(line); });
    const struct {
        const char *type;
        Bytes bytes;
        std::optional<double> value;
    } decodes[] = {
        {"fpe2", {0x1F, 0x40}, 2000}, {"fpe2", {0x1F, 0x43}, 2000}, {"fpe2", {0x1F}, std::nullopt},
        {"flt ", {0x00, 0x00, 0xFA, 0x44}, 2000.0}, {"flt ", {0x00, 0x00, 0xFA}, std::nullopt},
        {"ui16", {0x07, 0xD0}, 2000}, {"ui32", {0x00, 0x01, 0x00, 0x02}, 65538}, {"ui8 ", {0xFF}, 255},
        {"si8 ", {0xFF}, -1}, {"ui8 ", {}, std::nullopt},
    };
    for (const auto &d : decodes) EXPECT_EQ(service.decodeNumber(SMCService::encodeKey(d.type), d.bytes), d.value) << d.type;
    EXPECT_TRUE(log.empty()) << "known types and short byte lists log nothing";

    EXPECT_EQ(service.decodeNumber(code("sp78"), {1, 2}), std::nullopt);
    EXPECT_EQ(log, (std::vector<std::string>{"[SensorPlugin] decodeNumber: unknown type sp78 for bytes=[1, 2]"}));

    const struct {
        const char *type;
        int64_t value;
        std::optional<Bytes> bytes;
    } encodes[] = {
        {"fpe2", 2000, Bytes{0x1F, 0x40}}, {"fpe2", 20000, Bytes{0xFF, 0xFF}}, {"fpe2", -5, Bytes{0x00, 0x00}},
        {"fpe2", INT64_MAX, Bytes{0xFF, 0xFF}}, {"flt ", 2000, Bytes{0x00, 0x00, 0xFA, 0x44}}, {"ui16", 70000, Bytes{0xFF, 0xFF}},
        {"ui8 ", 300, Bytes{0xFF}}, {"ui8 ", -1, Bytes{0x00}}, {"ui32", 1, std::nullopt}, {"si8 ", 1, std::nullopt},
    };
    for (const auto &e : encodes)
        EXPECT_EQ(SMCService::encodeNumber(SMCService::encodeKey(e.type), e.value), e.bytes) << e.type << " " << e.value;
}

TEST(SmcCodecs, TextUpToTheFirstZero) {
    const struct {
        Bytes bytes;
        std::optional<std::string> text;
    } cases[] = {{{0x41, 0x42, 0x00, 0x43}, "AB"}, {{}, ""}, {{0x41, 0x42}, "AB"}, {{0xC3, 0xA9, 0}, "\xC3\xA9"},
                 {{0xC3, 0x00}, std::nullopt}, {{0xFF, 0x41}, std::nullopt}, {{0xED, 0xA0, 0x80}, std::nullopt}};
    for (const auto &c : cases) EXPECT_EQ(SMCService::decodeString(c.bytes), c.text) << runnerfix::hexOf(c.bytes);
}

TEST(SmcRecord, FieldsSitAtTheUserClientsOffsets) {
    SMCParamStruct record{};
    record.key = 0x11223344;
    record.dataSize = 0x55;
    record.dataType = 0x66;
    record.dataAttributes = 0x77;
    record.result = 0x88;
    record.status = 0x99;
    record.command = 0xAA;
    record.data32 = 0xBB;
    record.bytes[0] = 0xCC;
    record.bytes[31] = 0xDD;
    uint8_t raw[80];
    std::memcpy(raw, &record, sizeof raw);
    uint32_t word;
    const auto at = [&raw, &word](size_t offset) {
        std::memcpy(&word, raw + offset, 4);
        return word;
    };
    EXPECT_EQ(at(0), 0x11223344u);
    EXPECT_EQ(at(28), 0x55u);
    EXPECT_EQ(at(32), 0x66u);
    EXPECT_EQ(at(44), 0xBBu);
    const std::map<size_t, uint8_t> singles = {{36, 0x77}, {40, 0x88}, {41, 0x99}, {42, 0xAA}, {48, 0xCC}, {79, 0xDD}};
    for (size_t i = 0; i < sizeof raw; ++i) {
        const bool inWord = i < 4 || (i >= 28 && i < 36) || (i >= 44 && i < 48);
        if (inWord) continue;
        const auto it = singles.find(i);
        EXPECT_EQ(raw[i], it == singles.end() ? 0 : it->second) << "byte " << i;
    }
}

// Counts the structure calls per command and can refuse the first opens.
class CountingTransport : public SmcTransport {
public:
    explicit CountingTransport(std::shared_ptr<SmcKeyStore> store) : m_soft(std::move(store)) {}
    int open(std::string &name) override {
        ++opens;
        if (failOpens > 0) {
            --failOpens;
            name = "counting";
            return ENOENT;
        }
        return m_soft.open(name);
    }
    int call(const SMCParamStruct &in, SMCParamStruct &out) override {
        ++calls[in.command];
        return m_soft.call(in, out);
    }
    int opens = 0, failOpens = 0;
    std::map<int, int> calls;

private:
    SoftSmcTransport m_soft;
};

struct CountedService {
    std::shared_ptr<MemoryKeyStore> store = runnerfix::memoryStore(runnerfix::kTwoFans);
    std::shared_ptr<CountingTransport> transport = std::make_shared<CountingTransport>(store);
    std::vector<std::string> log;
    SMCService service{transport, [this](const std::string &line) { log.push_back(line); }};
};

TEST(SmcServiceCalls, RefusedSizesAndMismatchedWritesMakeNoDataCall) {
    CountedService s;
    s.store->set("EMPT", {code("ui8 "), {}, true});
    s.store->set("HUGE", {code("ch8*"), Bytes(33, 0x41), true});
    for (const char *key : {"EMPT", "HUGE", "NONE"}) EXPECT_EQ(s.service.readKey(key), std::nullopt) << key;
    EXPECT_EQ(s.transport->calls[SmcCommand::kReadBytes], 0) << "the key information already refused them";

    EXPECT_FALSE(s.service.writeKey("F0Tg", {0x1F})) << "one byte for a two-byte key";
    EXPECT_FALSE(s.service.writeKey("HUGE", Bytes(33, 0)));
    EXPECT_FALSE(s.service.writeKey("NONE", {0}));
    EXPECT_EQ(s.transport->calls[SmcCommand::kWriteBytes], 0);
    EXPECT_TRUE(s.store->writes().empty());

    EXPECT_TRUE(s.service.writeKey("F0Tg", {0x17, 0x70}));
    EXPECT_EQ(runnerfix::writesOf(*s.store), (std::vector<std::string>{"F0Tg=1770"}));
    const std::optional<SMCService::KeyValue> back = s.service.readKey("F0Tg");
    ASSERT_TRUE(back);
    EXPECT_EQ(s.service.typeString(back->first), "fpe2");
    EXPECT_EQ(s.service.decodeNumber(back->first, back->second), 1500);
}

TEST(SmcServiceCalls, AFailedOpenIsTriedAgainAndLogged) {
    CountedService s;
    s.transport->failOpens = 1;
    EXPECT_FALSE(s.service.open());
    EXPECT_TRUE(s.service.readKey("FNum").has_value()) << "tried again, and it works now";
    EXPECT_EQ(s.transport->opens, 2);
    EXPECT_TRUE(s.service.open());
    EXPECT_EQ(s.transport->opens, 2) << "an open connection is kept";
    EXPECT_EQ(s.log, (std::vector<std::string>{"[SensorPlugin] IOServiceOpen(counting) failed: kr=2",
                                               "[SensorPlugin] SMC opened via memory"}));
}

TEST(SmcServiceCalls, SoftwareSmcAnswersWithAResultByte) {
    const std::shared_ptr<MemoryKeyStore> store = runnerfix::memoryStore(runnerfix::kTwoFans);
    SoftSmcTransport soft(store);
    std::string name;
    ASSERT_EQ(soft.open(name), 0);
    const auto ask = [&soft](uint8_t command, const char (&key)[5], uint32_t size) {
        SMCParamStruct in{}, out{};
        in.key = smcCode(key);
        in.command = command;
        in.dataSize = size;
        EXPECT_EQ(soft.call(in, out), 0);
        return out.result;
    };
    EXPECT_EQ(ask(SmcCommand::kReadKeyInfo, "F0Tg", 0), 0);
    EXPECT_NE(ask(SmcCommand::kReadKeyInfo, "ZZZZ", 0), 0) << "unknown key";
    EXPECT_NE(ask(SmcCommand::kReadBytes, "F0Tg", 4), 0) << "size other than the key's";
    EXPECT_NE(ask(SmcCommand::kWriteBytes, "FNum", 1), 0) << "read-only key";
    EXPECT_NE(ask(7, "F0Tg", 2), 0) << "unknown command";
    store->refuseWrites(EACCES);
    EXPECT_NE(ask(SmcCommand::kWriteBytes, "F0Md", 1), 0) << "refused file write";
    store->refuseWrites(0);
    EXPECT_EQ(ask(SmcCommand::kWriteBytes, "F0Md", 1), 0);
}

} // namespace smc_service_test
