#include "domain/services/code_editor/code_symbol_index.h"

#include <QFile>
#include <QSet>
#include <QtConcurrent>
#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/utils/async.h"
#include "core/utils/utf8.h"
#include "domain/services/code_editor/code_symbol_extractor.h"
#include "platform/dir_listing.h"

namespace code_symbols {

namespace {

// Reads a regular file without following a link put in its place since it was listed; nullopt
// when it cannot be opened or read, or has grown past `maxBytes`.
std::optional<QByteArray> readFile(const std::string &path, qint64 maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QByteArray bytes;
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        bytes.append(buffer, qsizetype(n));
        if (bytes.size() > maxBytes) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return bytes;
}

struct Walker {
    const SymbolIndexParams &params;
    const std::atomic_bool *cancel;
    QSet<QString> excluded;
    SymbolIndexResult result;
    bool stopped = false;

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }

    // True when the walk must end here: the file limit reached with an entry still waiting.
    bool atLimit() {
        if (result.fileCount < params.maxFiles) return false;
        result.truncated = true;
        stopped = true;
        return true;
    }

    void walk(const std::string &dir, const QString &shown) {
        if (stopped || atLimit()) return;
        const std::optional<std::vector<DirEntry>> entries = listDirectory(dir.empty() ? std::string("/") : dir);
        if (!entries) return;
        for (const DirEntry &e : *entries) {
            if (stopped || cancelled() || atLimit()) {
                stopped = true;
                return;
            }
            const QString name = QFile::decodeName(QByteArray::fromStdString(e.name));
            const std::string path = dir + '/' + e.name;
            const QString shownPath = shown + QLatin1Char('/') + name;
            if (e.type == DirEntry::Type::Directory) {
                if (!excluded.contains(name) && !name.startsWith(QLatin1Char('.'))) walk(path, shownPath);
            } else if (e.type == DirEntry::Type::File) {
                readSource(path, shownPath);
            }
        }
    }

    void readSource(const std::string &path, const QString &shownPath) {
        if (isTemplateFile(shownPath) || languageFamily(shownPath) == QLatin1String("other")) return;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
        if (st.st_size > params.maxFileBytes) return;
        ++result.fileCount;
        const std::optional<QByteArray> bytes = readFile(path, params.maxFileBytes);
        if (!bytes || !utf8::isValid(bytes->constData(), size_t(bytes->size()))) return;
        result.symbols += extractSymbols(shownPath, QString::fromUtf8(*bytes));
    }
};

int kindRank(CodeSymbolKind kind) {
    switch (kind) {
    case CodeSymbolKind::function:
    case CodeSymbolKind::method: return 0;
    case CodeSymbolKind::klass:
    case CodeSymbolKind::interface:
    case CodeSymbolKind::enumeration: return 1;
    case CodeSymbolKind::type: return 2;
    case CodeSymbolKind::constant: return 3;
    case CodeSymbolKind::variable: return 4;
    }
    return 4;
}

} // namespace

} // namespace code_symbols

SymbolIndexParams SymbolIndexParams::forRoot(const QString &root) {
    SymbolIndexParams p;
    p.root = root;
    p.excludedDirs = defaultExcludedDirs();
    return p;
}

const QStringList &SymbolIndexParams::defaultExcludedDirs() {
    static const QStringList dirs = {".git",   "node_modules", "vendor",      "build", ".dart_tool", ".next",
                                     ".nuxt",  "dist",         "__pycache__", ".idea", ".vscode",    "target",
                                     ".gradle", ".expo",       "Pods",        "DerivedData", ".svn", "storage"};
    return dirs;
}

SymbolIndexResult buildSymbolIndexSync(const SymbolIndexParams &params, const std::atomic_bool *cancel) {
    struct stat st {};
    const QByteArray root = QFile::encodeName(params.root);
    if (params.root.isEmpty() || ::stat(root.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    code_symbols::Walker walker{params, cancel, QSet<QString>(params.excludedDirs.begin(), params.excludedDirs.end()), {}};
    // Paths keep the root as given, without a doubled separator.
    QString shown = params.root;
    std::string dir = root.toStdString();
    while (shown.size() > 1 && shown.endsWith(QLatin1Char('/'))) shown.chop(1);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir == "/") shown.clear(), dir.clear(); // the entries' paths start with the one "/"
    walker.walk(dir, shown);
    return std::move(walker.result);
}

CodeSymbolIndex::CodeSymbolIndex(QObject *parent) : CodeSymbolIndex(Walk(), parent) {}

CodeSymbolIndex::CodeSymbolIndex(Walk walk, QObject *parent) : Store(parent), m_walk(std::move(walk)) {
    if (!m_walk) m_walk = [](const SymbolIndexParams &p, const std::atomic_bool *c) { return buildSymbolIndexSync(p, c); };
}

CodeSymbolIndex::~CodeSymbolIndex() {
    if (m_cancel) m_cancel->store(true);
}

QFuture<void> CodeSymbolIndex::build(const QString &root) {
    if (m_building && m_root == root) return async::ready();
    if (m_cancel) m_cancel->store(true); // its result would be dropped
    m_root = root;
    m_building = true;
    notifyListeners();
    const quint64 generation = ++m_generation;
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_cancel = cancel;
    const SymbolIndexParams params = SymbolIndexParams::forRoot(root);
    const Walk walk = m_walk;
    const auto finish = [this, generation](const SymbolIndexResult *result) {
        if (generation != m_generation) return; // a newer build owns the index now
        if (result) apply(*result);
        m_cancel.reset();
        m_building = false;
        notifyListeners();
    };
    return QtConcurrent::run([walk, params, cancel] { return walk(params, cancel.get()); })
        .then(this, [finish](const SymbolIndexResult &result) { finish(&result); })
        .onFailed(this, [finish] { finish(nullptr); });
}

void CodeSymbolIndex::apply(const SymbolIndexResult &result) {
    m_byName.clear();
    m_byPath.clear();
    for (const CodeSymbol &s : result.symbols) add(s);
}

void CodeSymbolIndex::add(const CodeSymbol &symbol) {
    m_byName[symbol.name].append(symbol);
    m_byPath[symbol.path].append(symbol);
}

QList<CodeSymbol> CodeSymbolIndex::lookup(const QString &name, const QString &family, const QString &currentPath) const {
    QList<CodeSymbol> found;
    for (const CodeSymbol &s : m_byName.value(name))
        if (code_symbols::languageFamily(s.path) == family) found.append(s);
    std::stable_sort(found.begin(), found.end(), [&currentPath](const CodeSymbol &a, const CodeSymbol &b) {
        const bool ac = a.path == currentPath, bc = b.path == currentPath;
        if (ac != bc) return ac;
        return code_symbols::kindRank(a.kind) < code_symbols::kindRank(b.kind);
    });
    return found;
}

void CodeSymbolIndex::updateFile(const QString &path, const QString &text) {
    if (!code_symbols::isIndexableSource(path)) return;
    removeFile(path);
    for (const CodeSymbol &s : code_symbols::extractSymbols(path, text)) add(s);
    notifyListeners();
}

void CodeSymbolIndex::removeFile(const QString &path) {
    const auto it = m_byPath.constFind(path);
    if (it == m_byPath.cend()) return;
    for (const CodeSymbol &s : *it) {
        auto named = m_byName.find(s.name);
        if (named == m_byName.end()) continue;
        named->removeIf([&path](const CodeSymbol &o) { return o.path == path; });
        if (named->isEmpty()) m_byName.erase(named);
    }
    m_byPath.erase(it);
}
