#pragma once
// The software SMC's keys over a hwmon tree (/sys/class/hwmon in production, a folder of
// plain files in tests). Fans are numbered across hwmon*/fanN_input in numeric order of the
// chip and then of N, at most 10 (the key text has room for one digit):
//   FNum        "ui8 "  the number of fans
//   F{i}Ac/Mn/Mx "flt " fanN_input, fanN_min, fanN_max (a missing file means no key)
//   F{i}Tg      "flt "  fanN_target, else fanN_output, else pwmN mapped onto [Mn, Mx];
//                       writes are held within [Mn, Mx], so no target can stop a fan
//   F{i}Md      "ui8 "  pwmN_enable (1 = manual), else fanN_manual
//   F{i}ID      "ch8*"  fanN_label, else the chip's name + " fan " + N, zero-padded
// Only Md and Tg can be written.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "smc_transport.h"

class HwmonKeyStore : public SmcKeyStore {
public:
    // Writes the text to the file; 0 or the errno of the refusal.
    using FileWriter = std::function<int(const std::string &path, const std::string &text)>;
    static int writeFile(const std::string &path, const std::string &text);

    static constexpr size_t kMaxFans = 10;
    static constexpr uint32_t kIdSize = 32;

    explicit HwmonKeyStore(std::string root, FileWriter writer = writeFile);

    std::string name() const override { return "hwmon:" + m_root; }
    int open() override;
    std::optional<SmcKeyInfo> info(uint32_t key) override;
    std::optional<std::vector<uint8_t>> read(uint32_t key) override;
    int write(uint32_t key, const std::vector<uint8_t> &bytes) override;

private:
    struct Fan {
        std::string dir;  // the chip's folder
        std::string chip; // its name file, else the folder's name
        std::string n;    // N of fanN_*
    };
    enum class Field { Count, Actual, Min, Max, Target, Mode, Id };
    struct Resolved {
        Field field = Field::Count;
        const Fan *fan = nullptr;
        size_t index = 0;
    };
    // Where the target lives: the file and whether it holds a pwm value.
    struct TargetSource {
        std::string path;
        bool pwm = false;
    };

    std::optional<Resolved> resolve(uint32_t key) const;
    std::string path(const Fan &fan, const std::string &suffix) const;
    std::optional<TargetSource> targetSource(const Fan &fan) const;
    std::optional<std::pair<double, double>> range(const Fan &fan) const;
    std::optional<std::string> modePath(const Fan &fan) const;

    std::string m_root;
    FileWriter m_write;
    std::vector<Fan> m_fans;
    std::map<size_t, std::string> m_autoMode; // fan index -> mode value read before manual
};
