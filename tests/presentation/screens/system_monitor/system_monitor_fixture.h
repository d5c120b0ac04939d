#pragma once
// The monitor screen over a machine of the test's own: /proc and /sys files in a temporary
// folder (with the guard of MachineTree), the runner's sensor channel installed in this
// process over an SMC key store seen as a process without root sees it (every write refused),
// and on demand the root daemon's loop in a thread over the same store, as the administrator
// path reaches it.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

#include "platform/helper_paths.h"
#include "presentation/screens/system_monitor/system_monitor_screen.h"
#include "runner/runner_fixtures.h"
#include "sensor_plugin.h"
#include "services/system/powermetrics_fixtures.h"
#include "smc_daemon.h"
#include "support/machine_tree.h"

namespace sysmonfix {

using pmfix::spinUntil;

// FNum 1, fan 0 from 1200 to 6000 at 2500 with target 3000, automatic.
inline const char *const kFanKeys = R"({"FNum": {"type": "ui8 ", "hex": "01"},
    "F0Ac": {"type": "fpe2", "hex": "2710"},
    "F0Mn": {"type": "fpe2", "hex": "12c0"},
    "F0Mx": {"type": "fpe2", "hex": "5dc0"},
    "F0Tg": {"type": "fpe2", "hex": "2ee0", "writable": true},
    "F0Md": {"type": "ui8 ", "hex": "00", "writable": true}})";

// The SMC as a process without root sees it: every key read-only. (The tests may run as
// root, who could write any fixture file, so the refusal is the store's.)
class WithoutRoot : public SmcKeyStore {
public:
    explicit WithoutRoot(std::shared_ptr<SmcKeyStore> store) : m_store(std::move(store)) {}
    std::string name() const override { return m_store->name(); }
    int open() override { return m_store->open(); }
    std::optional<SmcKeyInfo> info(uint32_t key) override {
        std::optional<SmcKeyInfo> i = m_store->info(key);
        if (i) i->writable = false;
        return i;
    }
    std::optional<std::vector<uint8_t>> read(uint32_t key) override { return m_store->read(key); }
    int write(uint32_t, const std::vector<uint8_t> &) override { return EPERM; }

private:
    std::shared_ptr<SmcKeyStore> m_store;
};

// The root daemon's loop on `store`, serving the socket the channel's privileged writes try
// first.
class DaemonThread {
public:
    DaemonThread(const QString &socketPath, std::shared_ptr<SmcKeyStore> store)
        : m_service(std::make_shared<SoftSmcTransport>(std::move(store)), [](const std::string &) {}) {
        EXPECT_EQ(::pipe(m_stop), 0);
        DaemonConfig config;
        config.socketPath = socketPath.toStdString();
        config.userUid = ::getuid();
        config.service = &m_service;
        config.stopFd = m_stop[0];
        config.err = [this](const std::string &line) {
            if (line.rfind("daemon: listening", 0) == 0) m_listening = true;
        };
        m_path = socketPath.toStdString();
        m_thread = std::thread([config] { runSMCDaemon(config); });
        EXPECT_TRUE(spinUntil([&] { return m_listening.load(); }, 5000));
    }
    ~DaemonThread() {
        [[maybe_unused]] const ssize_t n = ::write(m_stop[1], "x", 1);
        m_thread.join();
        ::unlink(m_path.c_str());
        ::close(m_stop[0]);
        ::close(m_stop[1]);
        ::signal(SIGPIPE, SIG_DFL);
    }
private:
    SMCService m_service;
    std::atomic<bool> m_listening{false};
    std::string m_path;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

class Machine : public ::testing::Test {
protected:
    void SetUp() override {
        machine.write({{"proc/meminfo", "MemTotal: 16777216 kB\nMemAvailable: 4194304 kB\nAnonPages: 6291456 kB\n"
                                        "Unevictable: 1024 kB\nSUnreclaim: 204800 kB\n"},
                       {"proc/cpuinfo", "processor\t: 0\nmodel name\t: Test CPU 3000\nprocessor\t: 1\nmodel name\t: Test CPU 3000\n"},
                       {"sys/class/dmi/id/product_name", "Wrenfold Test Machine\n"},
                       {"sys/class/power_supply/BAT0/type", "Battery\n"},
                       {"sys/class/power_supply/BAT0/capacity", "64\n"},
                       {"sys/class/power_supply/BAT0/status", "Discharging\n"},
                       {"sys/class/power_supply/BAT0/cycle_count", "212\n"},
                       {"sys/class/thermal/cooling_device0/type", "Processor\n"},
                       {"sys/class/thermal/cooling_device0/cur_state", "0\n"},
                       {"sys/class/thermal/cooling_device0/max_state", "10\n"}});
        service = std::make_unique<SystemMonitorService>(machine.roots());
        SystemMonitorService::setAppleSiliconForTests(false);
        HelperPaths paths;
        paths.socketFolder = sockets.path();
        SensorPlugin::setHelperPaths(paths);
        SensorPlugin::setDaemonOwner(::getuid());
        SensorPlugin::setRoots(machine.roots());
    }
    void TearDown() override {
        SystemMonitorService::stopPowermetrics();
        SystemMonitorService::setPowermetricsCommand({});
        SystemMonitorService::setAppleSiliconForTests(std::nullopt);
        SensorPlugin::uninstall();
        SensorPlugin::setRoots(std::nullopt);
        SensorPlugin::setHelperPaths(std::nullopt);
        SensorPlugin::setDaemonOwner(std::nullopt);
        SMCService::shared().setTransport(nullptr);
    }
    // The runner's channel answers; its direct writes are refused.
    void installSensors() {
        SMCService::shared().setTransport(std::make_shared<SoftSmcTransport>(std::make_shared<WithoutRoot>(smc)));
        SensorPlugin::install();
    }
    // The daemon writes the SMC; a refusing one sees it as the channel does.
    std::unique_ptr<DaemonThread> daemon(bool writes = true) {
        return std::make_unique<DaemonThread>(socketPath(), writes ? std::shared_ptr<SmcKeyStore>(smc)
                                                                     : std::make_shared<WithoutRoot>(smc));
    }
    void writeTemperatures(int count) {
        for (int i = 1; i <= count; ++i)
            machine.write({{QStringLiteral("sys/class/hwmon/hwmon0/temp%1_input").arg(i), QByteArray::number(40000 + i * 1000)},
                           {QStringLiteral("sys/class/hwmon/hwmon0/temp%1_label").arg(i), QStringLiteral("Core %1").arg(i).toUtf8()}});
        machine.write("sys/class/hwmon/hwmon0/name", "coretemp\n");
    }
    // A shown screen of the size after its first refresh and a second one, which reads the
    // native sensors and sees the CPU counters move (15 % used: 10 user, 5 system).
    std::unique_ptr<SystemMonitorScreen> open(int width = 1280, int height = 860) {
        machine.write("proc/stat", "cpu 100 0 50 850 0 0 0\n");
        auto s = std::make_unique<SystemMonitorScreen>(*service);
        s->resize(width, height);
        s->show();
        EXPECT_TRUE(spinUntil([&] { return s->appliedRefreshes() >= 1; }));
        machine.write("proc/stat", "cpu 200 0 100 1700 0 0 0\n");
        refresh(*s);
        return s;
    }
    // Refreshes and waits until every refresh started so far has been applied (they overlap).
    static void refresh(SystemMonitorScreen &s) {
        s._refreshAll();
        EXPECT_TRUE(spinUntil([&] { return s.appliedRefreshes() == s.refreshCount(); }));
    }
    QString socketPath() const { return SensorPlugin::daemonSocketPath(); }

    testsupport::MachineTree machine;
    QTemporaryDir sockets;
    std::shared_ptr<MemoryKeyStore> smc = runnerfix::memoryStore(kFanKeys);
    std::unique_ptr<SystemMonitorService> service;
};

// Every label text under `w`, joined by line feeds.
inline QString texts(const QWidget *w) {
    QStringList out;
    for (const QLabel *l : w->findChildren<QLabel *>())
        if (!l->text().isEmpty()) out << l->text();
    return out.join(QLatin1Char('\n'));
}

inline QWidget *card(const QWidget *screen, const char *name) { return screen->findChild<QWidget *>(QLatin1String(name)); }

// The open dialog of that name (a child of the window), once it is there.
inline QWidget *dialog(const char *name, int timeoutMs = 5000) {
    QWidget *found = nullptr;
    spinUntil(
        [&] {
            // A closed dialog of the same name may wait for its deletion.
            for (QWidget *top : QApplication::topLevelWidgets())
                for (QWidget *d : top->findChildren<QWidget *>(QLatin1String(name)))
                    if (d->isVisible()) {
                        found = d;
                        return true;
                    }
            return false;
        },
        timeoutMs);
    return found;
}

inline void press(QWidget *in, const char *button) {
    auto *b = in ? in->findChild<QPushButton *>(QLatin1String(button)) : nullptr;
    ASSERT_TRUE(b) << button;
    b->click();
}

} // namespace sysmonfix
