#include "hwmon_key_store.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "smc_service.h"

namespace {
bool fileExists(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> readText(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n < 0) return std::nullopt;
    std::string text(buffer, size_t(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

std::optional<double> readNumber(const std::string &path) {
    const std::optional<std::string> text = readText(path);
    if (!text || text->empty()) return std::nullopt;
    char *end = nullptr;
    const double v = std::strtod(text->c_str(), &end);
    if (end != text->c_str() + text->size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The number after `prefix` in `name` when the rest is digits only ("hwmon12" -> 12).
std::optional<long> numberAfter(const std::string &name, const std::string &prefix, const std::string &suffix) {
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::strtol(digits.c_str(), nullptr, 10);
}

// Names in a folder matching prefix + digits + suffix, in numeric order; errno when the
// folder cannot be read.
int numberedEntries(const std::string &dir, const std::string &prefix, const std::string &suffix,
                    std::vector<std::pair<long, std::string>> &out) {
    DIR *d = ::opendir(dir.c_str());
    if (!d) return errno;
    while (const dirent *e = ::readdir(d)) {
        if (const std::optional<long> n = numberAfter(e->d_name, prefix, suffix)) out.emplace_back(*n, e->d_name);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return 0;
}

std::vector<uint8_t> floatBytes(double v) { return smcEncodeFloat(float(v)); }
} // namespace

int HwmonKeyStore::writeFile(const std::string &path, const std::string &text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return errno;
    const std::string line = text + "\n";
    const ssize_t n = ::write(fd, line.data(), line.size());
    const int error = n < 0 ? errno : (size_t(n) == line.size() ? 0 : EIO);
    ::close(fd);
    return error;
}

HwmonKeyStore::HwmonKeyStore(std::string root, FileWriter writer) : m_root(std::move(root)), m_write(std::move(writer)) {}

int HwmonKeyStore::open() {
    std::vector<std::pair<long, std::string>> chips;
    if (const int error = numberedEntries(m_root, "hwmon", "", chips)) return error;
    m_fans.clear();
    for (const auto &chip : chips) {
        const std::string dir = m_root + "/" + chip.second;
        std::vector<std::pair<long, std::string>> inputs;
        if (numberedEntries(dir, "fan", "_input", inputs) != 0) continue;
        const std::string name = readText(dir + "/name").value_or(chip.second);
        for (const auto &input : inputs) {
            if (m_fans.size() == kMaxFans) return 0;
            m_fans.push_back({dir, name.empty() ? chip.second : name, std::to_string(input.first)});
        }
    }
    return 0;
}

std::string HwmonKeyStore::path(const Fan &fan, const std::string &suffix) const {
    // "pwm" files carry the fan's number after their own prefix.
    if (suffix.rfind("pwm", 0) == 0) return fan.dir + "/pwm" + fan.n + suffix.substr(3);
    return fan.dir + "/fan" + fan.n + suffix;
}

std::optional<HwmonKeyStore::Resolved> HwmonKeyStore::resolve(uint32_t key) const {
    const std::string text = smcCodeText(key);
    if (text == "FNum") return Resolved{Field::Count, nullptr, 0};
    if (text[0] != 'F' || text[1] < '0' || text[1] > '9') return std::nullopt;
    const size_t index = size_t(text[1] - '0');
    if (index >= m_fans.size()) return std::nullopt;
    static const std::pair<const char *, Field> suffixes[] = {{"Ac", Field::Actual}, {"Mn", Field::Min}, {"Mx", Field::Max},
                                                              {"Tg", Field::Target}, {"Md", Field::Mode}, {"ID", Field::Id}};
    for (const auto &[suffix, field] : suffixes) {
        if (text.compare(2, 2, suffix) == 0) return Resolved{field, &m_fans[index], index};
    }
    return std::nullopt;
}

std::optional<std::pair<double, double>> HwmonKeyStore::range(const Fan &fan) const {
    const std::optional<double> lo = readNumber(path(fan, "_min")), hi = readNumber(path(fan, "_max"));
    if (!lo || !hi || *lo > *hi) return std::nullopt;
    return std::pair{*lo, *hi};
}

std::optional<HwmonKeyStore::TargetSource> HwmonKeyStore::targetSource(const Fan &fan) const {
    for (const char *suffix : {"_target", "_output"}) {
        if (fileExists(path(fan, suffix))) return TargetSource{path(fan, suffix), false};
    }
    // A pwm value means a speed only between the fan's limits.
    const std::optional<std::pair<double, double>> r = range(fan);
    if (fileExists(path(fan, "pwm")) && r && r->second > r->first) return TargetSource{path(fan, "pwm"), true};
    return std::nullopt;
}

std::optional<std::string> HwmonKeyStore::modePath(const Fan &fan) const {
    if (fileExists(path(fan, "pwm_enable"))) return path(fan, "pwm_enable");
    if (fileExists(path(fan, "_manual"))) return path(fan, "_manual");
    return std::nullopt;
}

std::optional<SmcKeyInfo> HwmonKeyStore::info(uint32_t key) {
    const std::optional<Resolved> r = resolve(key);
    if (!r) return std::nullopt;
    const uint32_t flt = smcCode("flt "), ui8 = smcCode("ui8 ");
    switch (r->field) {
    case Field::Count:
        return SmcKeyInfo{ui8, 1, false};
    case Field::Actual:
        return fileExists(path(*r->fan, "_input")) ? std::optional(SmcKeyInfo{flt, 4, false}) : std::nullopt;
    case Field::Min:
        return fileExists(path(*r->fan, "_min")) ? std::optional(SmcKeyInfo{flt, 4, false}) : std::nullopt;
    case Field::Max:
        return fileExists(path(*r->fan, "_max")) ? std::optional(SmcKeyInfo{flt, 4, false}) : std::nullopt;
    case Field::Target:
        // Without both limits a target could not be held, so it stays read-only.
        if (!targetSource(*r->fan)) return std::nullopt;
        return SmcKeyInfo{flt, 4, range(*r->fan).has_value()};
    case Field::Mode:
        return modePath(*r->fan) ? std::optional(SmcKeyInfo{ui8, 1, true}) : std::nullopt;
    case Field::Id:
        return SmcKeyInfo{smcCode("ch8*"), kIdSize, false};
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> HwmonKeyStore::read(uint32_t key) {
    const std::optional<Resolved> r = resolve(key);
    if (!r) return std::nullopt;
    const auto number = [](const std::string &p) -> std::optional<std::vector<uint8_t>> {
        const std::optional<double> v = readNumber(p);
        return v ? std::optional(floatBytes(*v)) : std::nullopt;
    };
    switch (r->field) {
    case Field::Count:
        return std::vector<uint8_t>{uint8_t(m_fans.size())};
    case Field::Actual:
        return number(path(*r->fan, "_input"));
    case Field::Min:
        return number(path(*r->fan, "_min"));
    case Field::Max:
        return number(path(*r->fan, "_max"));
    case Field::Target: {
        const std::optional<TargetSource> source = targetSource(*r->fan);
        if (!source) return std::nullopt;
        if (!source->pwm) return number(source->path);
        const std::optional<double> pwm = readNumber(source->path);
        const std::optional<std::pair<double, double>> lim = range(*r->fan);
        if (!pwm || !lim) return std::nullopt;
        return floatBytes(lim->first + std::clamp(*pwm, 0.0, 255.0) / 255.0 * (lim->second - lim->first));
    }
    case Field::Mode: {
        const std::optional<std::string> p = modePath(*r->fan);
        const std::optional<double> v = p ? readNumber(*p) : std::nullopt;
        if (!v) return std::nullopt;
        return std::vector<uint8_t>{uint8_t(*v == 1 ? 1 : 0)};
    }
    case Field::Id: {
        std::string label = readText(path(*r->fan, "_label")).value_or("");
        if (label.empty()) label = r->fan->chip + " fan " + r->fan->n;
        std::vector<uint8_t> bytes(kIdSize, 0);
        // Cut at a character boundary and keep a closing zero byte.
        size_t len = std::min<size_t>(label.size(), kIdSize - 1);
        while (len > 0 && len < label.size() && (uint8_t(label[len]) & 0xc0) == 0x80) --len;
        std::copy_n(label.begin(), len, bytes.begin());
        return bytes;
    }
    }
    return std::nullopt;
}

int HwmonKeyStore::write(uint32_t key, const std::vector<uint8_t> &bytes) {
    const std::optional<Resolved> r = resolve(key);
    if (!r) return ENOENT;
    if (r->field == Field::Mode) {
        const std::optional<std::string> p = modePath(*r->fan);
        if (!p || bytes.size() != 1 || bytes[0] > 1) return EINVAL;
        const bool enable = p->size() > 7 && p->compare(p->size() - 7, 7, "_enable") == 0;
        if (bytes[0] == 1) {
            const std::optional<std::string> before = readText(*p);
            if (before && *before != "1" && !m_autoMode.count(r->index)) m_autoMode[r->index] = *before;
            return m_write(*p, "1");
        }
        const auto saved = m_autoMode.find(r->index);
        // applesmc's fanN_manual takes 0 for automatic; pwmN_enable's usual automatic is 2.
        const std::string automatic = saved != m_autoMode.end() ? saved->second : (enable ? "2" : "0");
        const int error = m_write(*p, automatic);
        if (error == 0 && saved != m_autoMode.end()) m_autoMode.erase(saved);
        return error;
    }
    if (r->field != Field::Target || bytes.size() != 4) return EINVAL;
    const std::optional<TargetSource> source = targetSource(*r->fan);
    const std::optional<std::pair<double, double>> lim = range(*r->fan);
    const std::optional<double> asked = smcDecodeNumber(smcCode("flt "), bytes);
    if (!source || !lim || !asked || !std::isfinite(*asked)) return EINVAL;
    const double held = std::clamp(*asked, lim->first, lim->second);
    if (!source->pwm) return m_write(source->path, std::to_string(std::lround(held)));
    const long pwm = std::lround((held - lim->first) / (lim->second - lim->first) * 255.0);
    return m_write(source->path, std::to_string(std::clamp(pwm, 0L, 255L)));
}
