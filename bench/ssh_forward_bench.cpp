// SSH against OpenSSH's own client on the harness's sshd, whole programs side by side in
// alternated rounds (the order turning each round, the first round a warm-up not kept):
//   - a forward: this program's --forward mode (connect, log in, SshPortForward on a local
//     port) against `ssh -N -L` on the same port to the same target, each started for the
//     round; a client here connects through it as soon as it listens and moves 512 MiB
//     (--mb=N) from a target server of this program (download) or to it (upload). The time
//     runs from the start of the forwarding program to the last byte, and the byte count is
//     checked on both ends;
//   - the time of SshConnector::connectFromProfile (TCP, key exchange, public-key login) and
//     running `true` against `ssh -o BatchMode=yes ... true`.
// Prints the medians and the median of the per-round ratios (throughput: ours / OpenSSH's,
// above 1 is faster; connect time: ours / OpenSSH's, below 1 is faster).
//
// Needs the harness servers (source the env.sh that tests/servers/all.sh writes).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/ssh/ssh_connector.h"
#include "domain/services/ssh/ssh_port_forward.h"

namespace {

constexpr int kConnectRounds = 10;
constexpr int kIo = 256 * 1024;

struct Setup {
    QString host;
    int port = 0;
    QString user;
    QString key;
    QString error;
    qint64 bytes = 512LL * 1024 * 1024;
};
Setup g_setup;
std::unique_ptr<QTemporaryDir> g_dir;
bench_support::Alternation g_download, g_upload, g_connect;

// Sleeps in the event loop while it waits, as the application's own thread does.
template <typename T> T await(QFuture<T> f) {
    if (!bench_support::idleUntilFinished(f, 600000)) throw std::runtime_error("timed out");
    return async::take(f);
}

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

int listenLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A blocking connection to 127.0.0.1:port, or -1.
int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) return fd;
    ::close(fd);
    return -1;
}

bool sendAll(int fd, const char *data, qint64 n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
        if (w <= 0) return false;
        data += w;
        n -= w;
    }
    return true;
}

// Reads to the end of the stream; the bytes read.
qint64 drainAll(int fd) {
    static char buf[kIo];
    qint64 total = 0;
    for (;;) {
        const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0) return total;
        total += r;
    }
}

// The forward's target: on each connection it sends the round's bytes and closes (download),
// or reads to the end and answers with the count it got (upload, 8 bytes).
class TargetServer {
public:
    TargetServer() : m_fd(listenLoopback(0)) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~TargetServer() {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }
    void setDownload(bool download) { m_download = download; }

private:
    void serve() {
        static const QByteArray block(kIo, 'w');
        while (!m_stop) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            if (m_download) {
                for (qint64 left = g_setup.bytes; left > 0; left -= block.size())
                    if (!sendAll(c, block.constData(), std::min<qint64>(left, block.size()))) break;
            } else {
                const qint64 got = drainAll(c);
                sendAll(c, reinterpret_cast<const char *>(&got), sizeof got);
            }
            ::close(c);
        }
    }
    int m_fd;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_download{true};
    std::thread m_thread;
};
std::unique_ptr<TargetServer> g_target;

QStringList sshOptions() {
    return {"-o", "BatchMode=yes",
            "-o", "StrictHostKeyChecking=no",
            "-o", "UserKnownHostsFile=/dev/null",
            "-o", "IdentitiesOnly=yes",
            "-o", "LogLevel=ERROR",
            "-F", "/dev/null",
            "-i", g_setup.key,
            "-p", QString::number(g_setup.port)};
}

ConnectionProfile profile() {
    ConnectionProfile p("bench", "bench", "SSH Only", g_setup.host, g_setup.port, g_setup.user, "");
    p.useSshKey = true;
    p.sshPrivateKey = g_setup.key;
    return p;
}

// One round of a forward: starts the program, connects through the port as soon as it
// listens, moves the bytes; milliseconds from the start to the last byte, -1 on a failure.
double forwardRound(const QString &program, const QStringList &args, int local, bool download) {
    g_target->setDownload(download);
    QElapsedTimer clock;
    clock.start();
    QProcess forwarder;
    forwarder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    forwarder.start(program, args);
    int fd = -1;
    while (fd < 0 && clock.elapsed() < 15000 && forwarder.state() != QProcess::NotRunning) {
        fd = connectLoopback(local);
        if (fd < 0) QThread::usleep(2000);
    }
    double ms = -1;
    if (fd >= 0) {
        bool ok;
        if (download) {
            const qint64 got = drainAll(fd);
            ok = got == g_setup.bytes;
            if (!ok) std::fprintf(stderr, "%s: %lld of %lld bytes arrived\n", qPrintable(program), got, g_setup.bytes);
        } else {
            static const QByteArray block(kIo, 'u');
            ok = true;
            for (qint64 left = g_setup.bytes; ok && left > 0; left -= block.size())
                ok = sendAll(fd, block.constData(), std::min<qint64>(left, block.size()));
            ::shutdown(fd, SHUT_WR);
            qint64 got = -1;
            const bool answered = ::recv(fd, &got, sizeof got, MSG_WAITALL) == sizeof got;
            ok = ok && answered && got == g_setup.bytes;
            if (!ok) std::fprintf(stderr, "%s: %lld of %lld bytes arrived\n", qPrintable(program), got, g_setup.bytes);
        }
        if (ok) ms = double(clock.nsecsElapsed()) / 1e6;
        ::close(fd);
    }
    forwarder.closeWriteChannel();
    forwarder.terminate();
    if (!forwarder.waitForFinished(5000)) forwarder.kill();
    forwarder.waitForFinished(5000);
    return ms;
}

double oursForward(bool download) {
    const int local = freePort();
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
    return forwardRound(self, {"--forward", QString::number(local), QString::number(g_target->port()), g_dir->filePath("known_hosts.json")},
                        local, download);
}

double opensshForward(bool download) {
    const int local = freePort();
    return forwardRound("ssh",
                        sshOptions() + QStringList{"-N", "-L", QStringLiteral("127.0.0.1:%1:127.0.0.1:%2").arg(local).arg(g_target->port()),
                                                   g_setup.user + "@" + g_setup.host},
                        local, download);
}

void Forward(benchmark::State &state, bool download) {
    if (!g_setup.error.isEmpty()) return state.SkipWithError(g_setup.error.toStdString().c_str());
    bench_support::alternate(state, download ? g_download : g_upload,
                             {{"ours", [download] { return oursForward(download); }},
                              {"openssh", [download] { return opensshForward(download); }}});
}

void Connect(benchmark::State &state) {
    if (!g_setup.error.isEmpty()) return state.SkipWithError(g_setup.error.toStdString().c_str());
    auto timed = [](const std::function<bool()> &once) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kConnectRounds; ++i)
            if (!once()) return -1.0;
        return double(clock.nsecsElapsed()) / 1e6 / kConnectRounds;
    };
    bench_support::alternate(
        state, g_connect,
        {{"ours",
          [timed] {
              return timed([] {
                  // Log in and run the same command as the peer, so both open a session.
                  auto client = await(SshConnector::connectFromProfile(profile()));
                  const bool ran = await(client->exec(QStringLiteral("true"))).exitCode == 0;
                  client->close();
                  return ran;
              });
          }},
         {"openssh", [timed] {
              return timed([] {
                  QProcess ssh;
                  ssh.start("ssh", sshOptions() + QStringList{g_setup.user + "@" + g_setup.host, "true"});
                  return ssh.waitForFinished(30000) && ssh.exitCode() == 0;
              });
          }}});
}

// --forward LOCAL TARGET KNOWN_HOSTS: the forwarding program of our side, until it is ended
// (terminated: it keeps no files of its own, the trusted-keys file is the caller's).
int runForward(int local, int target, const QString &knownHosts) {
    KnownHostsStore::setInstanceFile(knownHosts);
    HostKeyPrompt::setDefaultInstance(std::make_shared<ProgrammableHostKeyPrompt>(true));
    try {
        auto client = await(SshConnector::connectFromProfile(profile()));
        auto forward = await(SshPortForward::open(client, local, "127.0.0.1", target));
        return QCoreApplication::exec();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "forward: %s\n", e.what());
        return 1;
    }
}

void printSummary() {
    std::printf("\n");
    auto throughput = [](const bench_support::Alternation &alt, const char *label) {
        if (alt.rounds() == 0) return;
        const double mib = double(g_setup.bytes) / 1048576.0;
        // Throughput ratio: time of OpenSSH's over ours, per round.
        std::printf("  %-36s ours %7.1f MiB/s, ssh -L %7.1f MiB/s, median ratio ours / ssh -L %.2f over %zu rounds\n", label,
                    mib / (alt.medianOf("ours") / 1000), mib / (alt.medianOf("openssh") / 1000), alt.medianRatio("openssh", "ours"),
                    alt.rounds());
    };
    throughput(g_download, "forward download (whole programs)");
    throughput(g_upload, "forward upload (whole programs)");
    if (g_connect.rounds() > 0) bench_support::printAlternated(g_connect, "connect time, ours / ssh true", "ours", "openssh");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    g_setup.host = qEnvironmentVariable("WF_TEST_SSHD_HOST", QStringLiteral("127.0.0.1"));
    g_setup.port = qEnvironmentVariable("WF_TEST_SSHD_PORT").toInt();
    g_setup.user = qEnvironmentVariable("WF_TEST_SSHD_USER");
    g_setup.key = qEnvironmentVariable("WF_TEST_SSHD_EXTRA");
    if (argc == 5 && QByteArray(argv[1]) == "--forward")
        return runForward(std::atoi(argv[2]), std::atoi(argv[3]), QString::fromLocal8Bit(argv[4]));
    g_dir = std::make_unique<QTemporaryDir>();
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 7);
    g_setup.bytes = qint64(bench_support::intFlag(argc, argv, "mb", 512)) * 1024 * 1024;
    if (g_setup.port == 0) g_setup.error = QStringLiteral("WF_TEST_SSHD_* not set: source the harness env.sh");
    if (g_setup.error.isEmpty()) {
        // Our own trusted-keys file, trusting the server for the run.
        KnownHostsStore::setInstanceFile(g_dir->filePath("known_hosts.json"));
        HostKeyPrompt::setDefaultInstance(std::make_shared<ProgrammableHostKeyPrompt>(true));
        g_target = std::make_unique<TargetServer>();
    }
    auto rounds_ = [rounds](benchmark::internal::Benchmark *b) { b->Iterations(rounds)->Unit(benchmark::kMillisecond); };
    rounds_(benchmark::RegisterBenchmark("Forward/download", Forward, true));
    rounds_(benchmark::RegisterBenchmark("Forward/upload", Forward, false));
    rounds_(benchmark::RegisterBenchmark("Connect", Connect));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    g_target.reset();
    return 0;
}
