#include "platform/process_table.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

std::optional<qint64> decimal(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 18) return std::nullopt;
    qint64 v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// A small file read in one go with plain calls: the walk opens one per process.
QByteArray readSmallFile(const QByteArray &path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, n);
            if (out.size() > 64 * 1024) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fd);
    return out;
}

} // namespace

std::optional<ProcessStat> ProcessTableReader::parseStat(QByteArrayView line) {
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open <= 0 || close < open) return std::nullopt;
    const auto pid = decimal(line.first(open).trimmed());
    if (!pid) return std::nullopt;
    // After the name: " <state> <ppid> ...".
    const QList<QByteArray> rest = line.sliced(close + 1).toByteArray().simplified().split(' ');
    if (rest.size() < 2) return std::nullopt;
    const auto parent = decimal(rest[1]);
    if (!parent) return std::nullopt;
    return ProcessStat{*pid, QString::fromUtf8(line.sliced(open + 1, close - open - 1)), *parent};
}

std::optional<ProcessTable> ProcessTableReader::read(const QString &procRoot) {
    const QByteArray root = QFile::encodeName(procRoot);
    DIR *dir = ::opendir(root.constData());
    if (!dir) return std::nullopt;
    std::vector<qint64> pids;
    while (const dirent *e = ::readdir(dir)) {
        if (const auto pid = decimal(QByteArrayView(e->d_name))) pids.push_back(*pid);
    }
    ::closedir(dir);
    std::sort(pids.begin(), pids.end());
    ProcessTable table;
    table.names.reserve(qsizetype(pids.size()));
    for (qint64 pid : pids) {
        const QByteArray line = readSmallFile(root + '/' + QByteArray::number(pid) + "/stat");
        const auto stat = parseStat(line);
        if (!stat || stat->pid != pid) continue; // gone meanwhile, or unreadable
        table.names.insert(pid, stat->name);
        table.children[stat->parent].append(pid);
    }
    return table;
}

std::optional<QString> ProcessTableReader::currentFolder(qint64 pid, const QString &procRoot) {
    const QByteArray link = QFile::encodeName(procRoot) + '/' + QByteArray::number(pid) + "/cwd";
    char buffer[4096];
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
    if (n <= 0 || n >= ssize_t(sizeof buffer)) return std::nullopt;
    return QFile::decodeName(QByteArray(buffer, n));
}
