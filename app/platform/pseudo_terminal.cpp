#include "platform/pseudo_terminal.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

int g_killGraceMs = 1000;
constexpr qsizetype kReadBurst = 256 * 1024;

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Watches one child until it is reaped; outlives the pty object that started it, so an ended
// pane never leaves a zombie behind.
class ChildWatch : public QObject {
public:
    explicit ChildWatch(pid_t pid) : QObject(QCoreApplication::instance()), m_pid(pid) {
#ifdef SYS_pidfd_open
        m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
#endif
        if (m_pidfd >= 0) {
            auto *n = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
            connect(n, &QSocketNotifier::activated, this, [this] { tryReap(); });
        } else {
            // Kernels without pidfds: ask for this one pid now and then.
            auto *t = new QTimer(this);
            connect(t, &QTimer::timeout, this, [this] { tryReap(); });
            t->start(50);
        }
    }
    ~ChildWatch() override {
        if (m_pidfd >= 0) ::close(m_pidfd);
    }

    QPointer<PseudoTerminal> owner;

    void terminate() {
        if (m_reaped) return;
        signalGroup(SIGHUP);
        signalGroup(SIGTERM);
        QTimer::singleShot(g_killGraceMs, this, [this] {
            if (!m_reaped) signalGroup(SIGKILL);
        });
    }

private:
    void signalGroup(int signal) {
        ::kill(-m_pid, signal);
        ::kill(m_pid, signal);
    }
    void tryReap() {
        if (m_reaped) return;
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR)) return;
        m_reaped = true;
        if (owner) emit owner->finished(r == m_pid ? status : -1);
        for (auto *n : findChildren<QSocketNotifier *>()) n->setEnabled(false);
        for (auto *t : findChildren<QTimer *>()) t->stop();
        deleteLater();
    }

    pid_t m_pid;
    int m_pidfd = -1;
    bool m_reaped = false;
};

} // namespace

struct ForkPty::Watch {
    QPointer<ChildWatch> child;
};

void ForkPty::setKillGraceMs(int ms) { g_killGraceMs = ms; }

std::unique_ptr<ForkPty> ForkPty::start(const PtyLaunch &launch) {
    QString program = launch.program;
    if (!program.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(program);
        if (!found.isEmpty()) program = found;
    }
    const QString message = QStringLiteral("cannot start ") + launch.program;

    // Everything the child needs is made before the fork: it must not allocate.
    std::vector<QByteArray> store;
    store.push_back(QFile::encodeName(program));
    for (const QString &a : launch.arguments) store.push_back(a.toLocal8Bit());
    const size_t argc = store.size();
    for (auto it = launch.environment.cbegin(); it != launch.environment.cend(); ++it)
        store.push_back((it.key() + QLatin1Char('=') + it.value()).toLocal8Bit());
    std::vector<char *> argv, envp;
    for (size_t i = 0; i < store.size(); ++i) (i < argc ? argv : envp).push_back(store[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(launch.workingDirectory);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) throw PtyStartError(message, QStringLiteral("pipe2: ") + errorText(errno));
    struct winsize size {};
    size.ws_col = (unsigned short)qMax(1, launch.columns);
    size.ws_row = (unsigned short)qMax(1, launch.rows);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        throw PtyStartError(message, QStringLiteral("forkpty: ") + errorText(e));
    }
    if (pid == 0) {
        ::close(report[0]);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int s = 1; s < NSIG; ++s)
            if (s != SIGKILL && s != SIGSTOP) ::sigaction(s, &dfl, nullptr);
#ifdef SYS_close_range
        // The shell inherits none of the application's files (4 = CLOSE_RANGE_CLOEXEC).
        ::syscall(SYS_close_range, 3u, ~0u, 4u);
#endif
        int failure[2] = {0, 0};
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0) {
            failure[0] = 1;
        } else {
            ::execve(argv[0], argv.data(), envp.data());
            failure[0] = 2;
        }
        failure[1] = errno;
        [[maybe_unused]] const ssize_t w = ::write(report[1], failure, sizeof failure);
        ::_exit(127);
    }
    ::close(report[1]);
    int failure[2] = {0, 0};
    ssize_t n;
    do {
        n = ::read(report[0], failure, sizeof failure);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == ssize_t(sizeof failure)) {
        ::waitpid(pid, nullptr, 0);
        ::close(master);
        const QString step = failure[0] == 1 ? QStringLiteral("chdir(\"%1\"): ").arg(launch.workingDirectory)
                                             : QStringLiteral("execve(\"%1\"): ").arg(program);
        throw PtyStartError(message, step + errorText(failure[1]));
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<ForkPty>(new ForkPty(master, pid));
}

ForkPty::ForkPty(int master, qint64 pid) : m_master(master), m_pid(pid), m_watch(std::make_shared<Watch>()) {
    auto *child = new ChildWatch(pid_t(pid));
    child->owner = this;
    m_watch->child = child;
    m_readNotifier = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, [this] { readAvailable(); });
    m_writeNotifier = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, [this] { flushWrites(); });
}

ForkPty::~ForkPty() { end(); }

void ForkPty::readAvailable() {
    QByteArray chunk;
    char buffer[65536];
    bool hungUp = false;
    while (chunk.size() < kReadBurst) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            chunk.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EIO or end of file: every holder of the terminal's other side is gone.
        hungUp = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    if (hungUp && m_readNotifier) m_readNotifier->setEnabled(false);
    if (!chunk.isEmpty()) emit output(chunk);
    if (hungUp) m_readNotifier.reset();
}

void ForkPty::write(const QByteArray &bytes) {
    if (m_master < 0 || bytes.isEmpty()) return;
    m_pending += bytes;
    flushWrites();
}

void ForkPty::flushWrites() {
    while (m_master >= 0 && !m_pending.isEmpty()) {
        const ssize_t n = ::write(m_master, m_pending.constData(), size_t(m_pending.size()));
        if (n > 0) {
            m_pending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        m_pending.clear(); // the terminal is gone
    }
    if (m_writeNotifier) m_writeNotifier->setEnabled(false);
}

void ForkPty::resize(int columns, int rows) {
    if (m_master < 0 || columns <= 0 || rows <= 0) return;
    struct winsize size {};
    size.ws_col = (unsigned short)columns;
    size.ws_row = (unsigned short)rows;
    ::ioctl(m_master, TIOCSWINSZ, &size);
}

void ForkPty::setReading(bool on) {
    m_reading = on;
    if (m_readNotifier) m_readNotifier->setEnabled(on);
}

void ForkPty::closeMaster() {
    m_readNotifier.reset();
    m_writeNotifier.reset();
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
    m_pending.clear();
}

void ForkPty::end() {
    if (m_ended) return;
    m_ended = true;
    closeMaster();
    if (m_watch && m_watch->child) m_watch->child->terminate();
}
