// wrenfold-powermetrics: the Linux stand-in for macOS powermetrics. It takes the same command
// line (--samplers smc | cpu_power,gpu_power,thermal, -i milliseconds, -b 1) and prints one
// "*** Sampled system activity" block per interval in the text the system monitor reads:
// die temperatures and fans from hwmon for "smc"; RAPL power, the processor cooling devices'
// pressure level and the cpufreq frequency for the others. It reads under --sys-root (/sys
// unless given) and is started as root, because RAPL energy counters are root-only.
//
// It never ends with 0 on its own: a missing source is a line on stderr and exit 2, and the
// first failed write (the reader closed the pipe) ends it with 1.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readLine(const fs::path &path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

std::optional<long long> readNumber(const fs::path &path) {
    const auto line = readLine(path);
    if (!line || line->empty()) return std::nullopt;
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(line->c_str(), &end, 10);
    if (errno != 0 || end == line->c_str()) return std::nullopt;
    return v;
}

// Entries of `folder` named prefix + number, in number order.
std::vector<fs::path> numbered(const fs::path &folder, const std::string &prefix) {
    std::vector<std::pair<long, fs::path>> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size()) continue;
        const std::string digits = name.substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        found.emplace_back(std::strtol(digits.c_str(), nullptr, 10), it->path());
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> out;
    for (auto &f : found) out.push_back(f.second);
    return out;
}

const std::set<std::string> kCpuDrivers = {"coretemp", "k10temp", "zenpower", "x86_pkg_temp", "cpu_thermal"};
const std::set<std::string> kGpuDrivers = {"amdgpu", "radeon", "nouveau", "i915"};

struct Options {
    bool smc = false;
    bool power = false;
    bool thermal = false;
    int intervalMs = 2000;
    fs::path sys = "/sys";
};

void usage() {
    std::fprintf(stderr, "usage: wrenfold-powermetrics --samplers smc|cpu_power,gpu_power,thermal -i MS [-b 1] [--sys-root DIR]\n");
}

std::optional<Options> parse(int argc, char *argv[]) {
    Options o;
    bool samplers = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--samplers" && hasValue) {
            std::stringstream list(argv[++i]);
            for (std::string s; std::getline(list, s, ',');) {
                if (s == "smc") o.smc = true;
                else if (s == "cpu_power" || s == "gpu_power") o.power = true;
                else if (s == "thermal") o.thermal = true;
                else return std::nullopt;
            }
            samplers = true;
        } else if (a == "-i" && hasValue) {
            o.intervalMs = std::atoi(argv[++i]);
            if (o.intervalMs <= 0) return std::nullopt;
        } else if (a == "-b" && hasValue) {
            ++i; // output is flushed after every block anyway
        } else if (a == "--sys-root" && hasValue) {
            o.sys = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    if (!samplers) return std::nullopt;
    return o;
}

// ---- hwmon (smc) ---------------------------------------------------------------------------

struct Hwmon {
    std::optional<double> cpuDie, gpuDie;
    std::vector<long long> fans;
};

std::optional<double> hottest(const fs::path &chip) {
    std::optional<double> best;
    std::error_code ec;
    for (fs::directory_iterator it(chip, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("temp", 0) != 0 || name.size() < 11 || name.compare(name.size() - 6, 6, "_input") != 0) continue;
        if (const auto v = readNumber(it->path()); v && (!best || *v / 1000.0 > *best)) best = *v / 1000.0;
    }
    return best;
}

Hwmon readHwmon(const fs::path &sys) {
    Hwmon h;
    for (const fs::path &chip : numbered(sys / "class/hwmon", "hwmon")) {
        const std::string driver = readLine(chip / "name").value_or("");
        if (kCpuDrivers.count(driver) && !h.cpuDie) h.cpuDie = hottest(chip);
        if (kGpuDrivers.count(driver) && !h.gpuDie) h.gpuDie = hottest(chip);
        for (int n = 1; n <= 16; ++n)
            if (const auto rpm = readNumber(chip / ("fan" + std::to_string(n) + "_input"))) h.fans.push_back(*rpm);
    }
    return h;
}

// ---- RAPL, cooling devices, cpufreq ---------------------------------------------------------

struct Zone {
    fs::path energy;
    long long range = 0;
    long long last = 0;
};

struct Rapl {
    std::vector<Zone> package, core, uncore;
};

std::optional<Zone> zoneAt(const fs::path &folder) {
    const auto e = readNumber(folder / "energy_uj");
    if (!e) return std::nullopt;
    return Zone{folder / "energy_uj", readNumber(folder / "max_energy_range_uj").value_or(0), *e};
}

Rapl findRapl(const fs::path &sys) {
    Rapl r;
    for (const fs::path &pkg : numbered(sys / "class/powercap", "intel-rapl:")) {
        if (pkg.filename().string().find(':', 11) != std::string::npos) continue;
        if (const auto z = zoneAt(pkg)) r.package.push_back(*z);
        for (const fs::path &sub : numbered(sys / "class/powercap", pkg.filename().string() + ":")) {
            const std::string name = readLine(sub / "name").value_or("");
            if (const auto z = zoneAt(sub)) (name == "uncore" ? r.uncore : name == "core" ? r.core : r.package).push_back(*z);
        }
    }
    return r;
}

// Microjoules since the last read; a counter that wrapped adds its range.
double advance(std::vector<Zone> &zones) {
    double total = 0;
    for (Zone &z : zones) {
        const long long now = readNumber(z.energy).value_or(z.last);
        long long d = now - z.last;
        if (d < 0) d += z.range;
        z.last = now;
        total += double(std::max(d, 0LL));
    }
    return total;
}

// powermetrics' words for the deepest processor throttle.
std::string pressureLevel(const fs::path &sys) {
    std::optional<double> lowest;
    for (const fs::path &dev : numbered(sys / "class/thermal", "cooling_device")) {
        if (readLine(dev / "type").value_or("") != "Processor") continue;
        const auto cur = readNumber(dev / "cur_state"), max = readNumber(dev / "max_state");
        if (!cur || !max || *max <= 0) continue;
        const double limit = 100.0 - 100.0 * double(*cur) / double(*max);
        if (!lowest || limit < *lowest) lowest = limit;
    }
    if (!lowest || *lowest >= 100) return "Nominal";
    if (*lowest >= 75) return "Fair";
    if (*lowest >= 50) return "Moderate";
    return "Serious";
}

std::optional<long long> averageMhz(const fs::path &sys) {
    long long sum = 0, n = 0;
    for (const fs::path &cpu : numbered(sys / "devices/system/cpu", "cpu"))
        if (const auto khz = readNumber(cpu / "cpufreq/scaling_cur_freq")) {
            sum += *khz;
            ++n;
        }
    if (n == 0) return std::nullopt;
    return sum / n / 1000;
}

bool emit(const std::string &block) {
    if (std::fwrite(block.data(), 1, block.size(), stdout) != block.size()) return false;
    return std::fflush(stdout) == 0;
}

} // namespace

int main(int argc, char *argv[]) {
    const std::optional<Options> o = parse(argc, argv);
    if (!o) {
        usage();
        return 2;
    }
    // A closed pipe is a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    Rapl rapl;
    if (o->power) {
        rapl = findRapl(o->sys);
        if (rapl.package.empty()) {
            std::fprintf(stderr, "no RAPL energy counters under %s/class/powercap (they are readable by root only)\n",
                         o->sys.c_str());
            return 2;
        }
    }
    if (o->smc) {
        const Hwmon h = readHwmon(o->sys);
        if (!h.cpuDie && !h.gpuDie && h.fans.empty()) {
            std::fprintf(stderr, "no hwmon temperature or fan under %s/class/hwmon\n", o->sys.c_str());
            return 2;
        }
    }
    for (unsigned block = 1;; ++block) {
        std::this_thread::sleep_for(std::chrono::milliseconds(o->intervalMs));
        std::ostringstream out;
        out << "*** Sampled system activity (" << o->intervalMs << "ms elapsed) ***\n\n";
        if (o->smc) {
            const Hwmon h = readHwmon(o->sys);
            out << "**** SMC sensors ****\n\n";
            if (h.cpuDie) out << "CPU die temperature: " << *h.cpuDie << " C\n";
            if (h.gpuDie) out << "GPU die temperature: " << *h.gpuDie << " C\n";
            for (size_t i = 0; i < h.fans.size(); ++i) out << "Fan " << i << " speed: " << h.fans[i] << " RPM\n";
        }
        if (o->thermal) out << "**** Thermal pressure ****\n\nCurrent pressure level: " << pressureLevel(o->sys) << "\n\n";
        if (o->power) {
            // Microjoules per millisecond are milliwatts.
            const double ms = o->intervalMs;
            const double package = advance(rapl.package) / ms;
            const double core = advance(rapl.core) / ms;
            const double uncore = advance(rapl.uncore) / ms;
            out << "**** Processor usage ****\n\n";
            if (const auto mhz = averageMhz(o->sys)) out << "P0-Cluster HW active frequency: " << *mhz << " MHz\n";
            out << "\nCPU Power: " << static_cast<long long>(rapl.core.empty() ? package : core) << " mW\n";
            if (!rapl.uncore.empty()) out << "GPU Power: " << static_cast<long long>(uncore) << " mW\n";
            out << "Combined Power (CPU + GPU + ANE): " << static_cast<long long>(package) << " mW\n";
        }
        out << "\n";
        if (!emit(out.str())) return 1;
        (void)block;
    }
}
