#include "presentation/screens/code_editor/code_editor_tree_rules.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "domain/models/connection_profile.h"
#include "domain/services/code_editor/remote_workspace.h"

namespace CodeEditorTree {

NameRule classify(const QString &name, bool isDir) {
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".env") && name != QLatin1String(".env.example"))
        return NameRule::hidden;
    if (name == QLatin1String("vendor") || name == QLatin1String("node_modules")) return NameRule::excluded;
    return isDir ? NameRule::folder : NameRule::file;
}

QString joinPath(const QString &folder, const QString &name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString parentOf(const QString &path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

void sortEntries(QList<LocalEntry> &entries) {
    std::sort(entries.begin(), entries.end(), [](const LocalEntry &a, const LocalEntry &b) {
        if (a.isDir != b.isDir) return a.isDir;
        return a.path < b.path; // QString compares UTF-16 code units
    });
}

QList<LocalEntry> listFolder(const QString &path) {
    const auto failure = [&path](int error) {
        return AppException(QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(" (") + path + QLatin1Char(')'));
    };
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) throw failure(errno);
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    QList<LocalEntry> out;
    errno = 0;
    while (const dirent *e = ::readdir(dir)) {
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        bool isDir = e->d_type == DT_DIR;
        // A link counts as what it leads to: a folder behind it is a folder, a broken one a file.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = ::fstatat(::dirfd(dir), n, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        out.append({prefix + QFile::decodeName(n), isDir});
        errno = 0;
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError) throw failure(readError);
    // Every path shares the prefix, so the names alone give the order of the full paths.
    const qsizetype skip = prefix.size();
    std::sort(out.begin(), out.end(), [skip](const LocalEntry &a, const LocalEntry &b) {
        if (a.isDir != b.isDir) return a.isDir;
        return QStringView(a.path).mid(skip) < QStringView(b.path).mid(skip);
    });
    return out;
}

int neededTreeWidth(const QString &root, const QSet<QString> &expanded) {
    int deepest = 0;
    for (const QString &p : expanded) {
        if (!p.startsWith(root)) continue;
        deepest = std::max(deepest, int(p.mid(root.size()).count(QLatin1Char('/'))));
    }
    return kIndent * deepest + kBaseTreeWidth;
}

bool canDropOn(const QString &draggedPath, const QString &folderPath) {
    return draggedPath != folderPath && !draggedPath.startsWith(folderPath + QLatin1Char('/'));
}

std::optional<QString> followRename(const QString &path, const QString &oldPath, const QString &newPath) {
    if (path == oldPath) return newPath;
    if (path.startsWith(oldPath + QLatin1Char('/'))) return newPath + path.mid(oldPath.size());
    return std::nullopt;
}

QString relativePath(const QString &path, const std::optional<QString> &root) {
    if (root && !root->isEmpty() && path.startsWith(*root)) {
        QString rest = path.mid(root->size());
        if (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
        return rest;
    }
    return path;
}

std::pair<int, int> renameSelection(const QString &name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return {0, int(name.size())};
    return {0, dot};
}

std::optional<QString> unsafeName(const QString &name, NameUse use) {
    for (const QChar c : name)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0) || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return AppStrings::of(QStringLiteral("ce_name_line_break"));
    if (name.startsWith(QLatin1Char('/')))
        return AppStrings::of(QStringLiteral("ce_name_absolute"));
    if (use == NameUse::rename && name.contains(QLatin1Char('/'))) return AppStrings::of(QStringLiteral("ce_name_slash"));
    for (const QStringView segment : QStringView(name).split(QLatin1Char('/')))
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return AppStrings::of(QStringLiteral("ce_name_dot_segment"));
    return std::nullopt;
}

std::optional<QString> unsafeNewName(const QString &name) { return unsafeName(name, NameUse::rename); }

bool isInside(const QString &target, const QString &folder) {
    const QString inner = QDir::cleanPath(target), outer = QDir::cleanPath(folder);
    return inner == outer || inner.startsWith(outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/'));
}

namespace {

void addLocalLevel(const LocalTreeInput &in, const QList<LocalEntry> &entries, int depth, QList<FileTreeRow> &out) {
    out.reserve(out.size() + entries.size());
    for (const LocalEntry &e : entries) {
        const QString name = e.path.mid(e.path.lastIndexOf(QLatin1Char('/')) + 1);
        FileTreeRow row;
        row.path = e.path;
        row.name = name;
        row.depth = depth;
        switch (classify(name, e.isDir)) {
        case NameRule::hidden: continue;
        case NameRule::excluded:
            row.kind = FileTreeRow::Kind::excluded;
            out.append(std::move(row));
            continue;
        case NameRule::folder:
            row.kind = FileTreeRow::Kind::folder;
            row.expanded = in.expanded.contains(e.path);
            row.selected = in.selected == e.path;
            out.append(row);
            if (row.expanded) {
                const auto listing = in.listings.constFind(e.path);
                if (listing != in.listings.constEnd()) addLocalLevel(in, *listing, depth + 1, out);
            }
            continue;
        case NameRule::file:
            row.kind = FileTreeRow::Kind::file;
            row.open = in.openPaths.contains(e.path);
            row.active = in.activePath == e.path;
            out.append(std::move(row));
            continue;
        }
    }
}

void addRemoteLevel(const RemoteTreeInput &in, const QList<RemoteEntry> &entries, int depth, QList<FileTreeRow> &out) {
    for (const RemoteEntry &e : entries) {
        FileTreeRow row;
        row.path = e.path;
        row.name = e.name;
        row.depth = depth;
        if (!e.isDir) {
            row.kind = FileTreeRow::Kind::file;
            row.open = in.openPaths.contains(e.path);
            row.active = !in.activePath.isEmpty() && in.activePath == e.path;
            out.append(row);
            continue;
        }
        row.kind = FileTreeRow::Kind::folder;
        row.expanded = in.expanded.contains(e.path);
        out.append(row);
        if (!row.expanded) continue;
        const auto listing = in.cache.constFind(e.path);
        if (listing != in.cache.constEnd()) {
            addRemoteLevel(in, *listing, depth + 1, out);
        } else {
            FileTreeRow spinner;
            spinner.kind = FileTreeRow::Kind::spinner;
            spinner.path = e.path;
            spinner.depth = depth;
            out.append(spinner);
        }
    }
}

} // namespace

QList<FileTreeRow> localRows(const LocalTreeInput &input) {
    QList<FileTreeRow> out;
    addLocalLevel(input, input.rootEntries, 0, out);
    return out;
}

QList<FileTreeRow> remoteRows(const RemoteTreeInput &input) {
    QList<FileTreeRow> out;
    const auto root = input.cache.constFind(input.root);
    if (root != input.cache.constEnd()) addRemoteLevel(input, *root, 0, out);
    return out;
}

QString recentRemoteEntry(const ConnectionProfile &profile, const QString &path) {
    const QString label = profile.alias.isEmpty() ? profile.host : profile.alias;
    return QStringLiteral("ssh|") + profile.id + QLatin1Char('|') + path + QLatin1Char('|') + label;
}

QStringList pushRecentRemote(QStringList recents, const QString &entry) {
    recents.removeAll(entry);
    recents.prepend(entry);
    while (recents.size() > 10) recents.removeLast();
    return recents;
}

} // namespace CodeEditorTree
