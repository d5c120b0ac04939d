// The find-in-files engine. One thread walks the tree in the file system's order (so the
// 5,000-file limit always keeps the first files of the walk), and a pool of readers searches
// the accepted files while the walk goes on. Files are read in large chunks that end on a line
// boundary; literal queries are searched on raw bytes with memchr on the query's rarest byte,
// and regular expressions line by line.
#include "presentation/widgets/global_search_panel.h"

#include <QRegularExpression>
#include <QThread>
#include <QtConcurrent>
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "core/utils/utf8.h"
#include "platform/dir_listing.h"

namespace {

using StringSet = std::unordered_set<std::string>;

const StringSet &binaryExtensions() {
    static const StringSet set{".png",  ".jpg",   ".jpeg", ".gif",    ".webp",    ".bmp", ".ico",  ".tiff",  ".mp4",  ".mov",
                               ".avi",  ".mkv",   ".webm", ".mp3",    ".wav",     ".ogg", ".m4a",  ".flac",  ".zip",  ".rar",
                               ".7z",   ".tar",   ".gz",   ".bz2",    ".pdf",     ".doc", ".docx", ".xls",   ".xlsx", ".ppt",
                               ".pptx", ".exe",   ".dll",  ".so",     ".dylib",   ".bin", ".obj",  ".o",     ".ttf",  ".otf",
                               ".woff", ".woff2", ".db",   ".sqlite", ".sqlite3", ".psd", ".ai",   ".sketch"};
    return set;
}

const StringSet &textExtensions() {
    static const StringSet set{".dart",         ".js",         ".ts",   ".jsx",       ".tsx",
                               ".json",         ".yaml",       ".yml",  ".html",      ".htm",
                               ".css",          ".scss",       ".sass", ".less",      ".py",
                               ".rb",           ".go",         ".rs",   ".java",      ".kt",
                               ".kts",          ".swift",      ".m",    ".mm",        ".c",
                               ".cpp",          ".cc",         ".h",    ".hpp",       ".cs",
                               ".fs",           ".scala",      ".php",  ".phtml",     ".twig",
                               ".sh",           ".bash",       ".zsh",  ".fish",      ".ps1",
                               ".bat",          ".md",         ".mdx",  ".rst",       ".tex",
                               ".xml",          ".svg",        ".toml", ".ini",       ".cfg",
                               ".conf",         ".properties", ".env",  ".gitignore", ".gitattributes",
                               ".editorconfig", ".eslintrc",   ".lock", ".makefile",  ".dockerfile",
                               ".txt",          ".log",        ".csv",  ".tsv",       ".vue",
                               ".svelte",       ".astro",      ".sql",  ".graphql",   ".gql",
                               ".proto"};
    return set;
}

const StringSet &knownTextNames() {
    static const StringSet set{"dockerfile", "makefile", "rakefile",  "gemfile",     "procfile",
                               "license",    "readme",   "changelog", "contributing"};
    return set;
}

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

std::string lowered(std::string_view s) {
    if (!isAscii(s)) return QString::fromUtf8(s.data(), qsizetype(s.size())).toLower().toStdString();
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

std::string extensionOfName(std::string_view base) {
    const size_t dot = base.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return lowered(base.substr(dot));
}

std::string stemOfName(std::string_view base) {
    const size_t dot = base.find('.');
    return lowered(dot == std::string_view::npos ? base : base.substr(0, dot));
}

// Rough byte frequencies of source text, most common first; a byte not listed is taken as rare.
constexpr std::array<uint8_t, 256> makeByteRanks() {
    std::array<uint8_t, 256> ranks{};
    constexpr std::string_view common =
        " etaoinsrlcdupmhfgybw.,;()=_\"'/-:>{}<\n\t0123456789xkvTSACIERNOLPDMjqzFBUHGWVK*[]#+!&|$@%^~?\\`YXQJZ";
    for (size_t i = 0; i < common.size(); ++i) ranks[uint8_t(common[i])] = uint8_t(255 - i);
    return ranks;
}
constexpr std::array<uint8_t, 256> kByteRanks = makeByteRanks();

inline bool isWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void asciiLower(const char *in, char *out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        out[i] = char(c + (unsigned(uint8_t(c - 'A') < 26) << 5));
    }
}

size_t countByte(const char *s, size_t n, char b) {
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) count += (s[i] == b);
    return count;
}

// Line terminators in [0, n): "\n", "\r\n" and a lone "\r" each end one line.
size_t countLines(const char *s, size_t n, bool hasCr) {
    if (!hasCr) return countByte(s, n, '\n');
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] == '\n')
            ++count;
        else if (s[i] == '\r' && (i + 1 >= n || s[i + 1] != '\n'))
            ++count;
    }
    return count;
}

// UTF-16 code units of valid UTF-8 bytes.
int utf16Units(const char *s, size_t n) {
    int units = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
    }
    return units;
}

const char *findTerminator(const char *from, const char *end, bool hasCr) {
    const char *lf = static_cast<const char *>(std::memchr(from, '\n', size_t(end - from)));
    if (!hasCr) return lf ? lf : end;
    const char *limit = lf ? lf : end;
    const char *cr = static_cast<const char *>(std::memchr(from, '\r', size_t(limit - from)));
    return cr ? cr : limit;
}

const char *lastByte(const char *begin, const char *end, char b) {
#if defined(__GLIBC__)
    return static_cast<const char *>(memrchr(begin, b, size_t(end - begin)));
#else
    for (const char *p = end; p > begin; --p)
        if (p[-1] == b) return p - 1;
    return nullptr;
#endif
}

const char *lastTerminatorBefore(const char *begin, const char *pos, bool hasCr) {
    const char *lf = lastByte(begin, pos, '\n');
    if (!hasCr) return lf;
    const char *from = lf ? lf + 1 : begin;
    const char *cr = lastByte(from, pos, '\r');
    return cr ? cr : lf;
}

// What every reader needs to know about the query; shared read-only.
struct Matcher {
    bool literal = true;
    bool caseInsensitive = false; // literal: ASCII folding on a lowered copy
    bool wholeWord = false;
    std::string needle; // lowered when caseInsensitive
    size_t rareIndex = 0;
    QString pattern;
    QRegularExpression::PatternOptions options;
    int maxMatches = 100;

    // Next occurrence at or after `from` in [0, n), or npos.
    size_t find(const char *h, size_t n, size_t from) const {
        const size_t m = needle.size();
        if (m == 1) {
            if (from >= n) return std::string::npos;
            const void *p = std::memchr(h + from, needle[0], n - from);
            return p ? size_t(static_cast<const char *>(p) - h) : std::string::npos;
        }
        const char rare = needle[rareIndex];
        while (from + m <= n) {
            const void *p = std::memchr(h + from + rareIndex, rare, n - m + 1 - from);
            if (!p) return std::string::npos;
            const size_t start = size_t(static_cast<const char *>(p) - h) - rareIndex;
            if (std::memcmp(h + start, needle.data(), m) == 0) return start;
            from = start + 1;
        }
        return std::string::npos;
    }
};

// Per-reader scratch space, reused for every file.
struct Reader {
    static constexpr size_t kChunk = 256 * 1024;
    const Matcher &matcher;
    const std::atomic_bool *cancel;
    std::vector<char> buffer;
    std::vector<char> lower;
    std::optional<QRegularExpression> regex;

    Reader(const Matcher &m, const std::atomic_bool *c) : matcher(m), cancel(c) {
        buffer.resize(kChunk);
        if (!m.literal) {
            regex.emplace(m.pattern, m.options);
            regex->optimize();
        }
    }

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }

    struct FileState {
        QList<GlobalSearchMatch> matches;
        int regionLine = 1; // number of the line that starts the current region
        bool full = false;
    };

    // `more`: another region of the same file follows, so the next line number is needed.
    void searchLiteral(const char *text, size_t len, bool hasCr, bool more, FileState &st) {
        const char *hay = text;
        if (matcher.caseInsensitive) {
            if (lower.size() < len) lower.resize(std::max(len, buffer.size()));
            asciiLower(text, lower.data(), len);
            hay = lower.data();
        }
        const size_t m = matcher.needle.size();
        size_t countedPos = 0; // a line start whose number is countedLine
        int countedLine = st.regionLine;
        size_t cachedLineStart = std::string::npos;
        QString cachedLineText;
        size_t from = 0;
        while (!st.full) {
            const size_t s = matcher.find(hay, len, from);
            if (s == std::string::npos) break;
            if (matcher.wholeWord) {
                const bool before = s > 0 && isWordByte(uint8_t(text[s - 1]));
                const bool first = isWordByte(uint8_t(text[s]));
                const bool last = isWordByte(uint8_t(text[s + m - 1]));
                const bool after = s + m < len && isWordByte(uint8_t(text[s + m]));
                if (before == first || last == after) {
                    from = s + 1;
                    continue;
                }
            }
            const char *term = lastTerminatorBefore(text + countedPos, text + s, hasCr);
            const size_t lineStart = term ? size_t(term - text) + 1 : countedPos;
            countedLine += int(countLines(text + countedPos, lineStart - countedPos, hasCr));
            countedPos = lineStart;
            if (lineStart != cachedLineStart) {
                const char *lineEnd = findTerminator(text + s + m, text + len, hasCr);
                cachedLineText = QString::fromUtf8(text + lineStart, qsizetype(lineEnd - (text + lineStart)));
                cachedLineStart = lineStart;
            }
            st.matches.append(
                {countedLine, utf16Units(text + lineStart, s - lineStart), utf16Units(text + s, m), cachedLineText});
            if (st.matches.size() >= matcher.maxMatches) st.full = true;
            from = s + m;
        }
        if (more) st.regionLine = countedLine + int(countLines(text + countedPos, len - countedPos, hasCr));
    }

    void searchRegex(const char *text, size_t len, bool hasCr, FileState &st) {
        const char *p = text;
        const char *end = text + len;
        while (p < end && !st.full) {
            const char *lineEnd = findTerminator(p, end, hasCr);
            const QString line = QString::fromUtf8(p, qsizetype(lineEnd - p));
            auto it = regex->globalMatch(line);
            while (it.hasNext()) {
                const auto match = it.next();
                if (match.capturedLength() == 0) continue;
                st.matches.append({st.regionLine, int(match.capturedStart()), int(match.capturedLength()), line});
                if (st.matches.size() >= matcher.maxMatches) {
                    st.full = true;
                    break;
                }
            }
            if (lineEnd == end) {
                p = end;
                break;
            }
            p = lineEnd + ((*lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n') ? 2 : 1);
            ++st.regionLine;
        }
    }

    // The file's matches, or none when it has none, cannot be read or is not valid UTF-8.
    std::optional<QList<GlobalSearchMatch>> searchFile(const std::string &path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        FileState st;
        size_t carry = 0;
        bool ok = true;
        bool atStart = true;
        for (;;) {
            if (cancelled()) {
                ok = false;
                break;
            }
            if (buffer.size() - carry < kChunk / 2) buffer.resize(buffer.size() * 2);
            ssize_t n;
            do n = ::read(fd, buffer.data() + carry, buffer.size() - carry);
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                ok = false;
                break;
            }
            const bool eof = n == 0;
            size_t len = carry + size_t(n);
            if (atStart && len >= 3 && std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0) {
                // A byte-order mark is not text: columns count from after it, as the editor does.
                std::memmove(buffer.data(), buffer.data() + 3, len - 3);
                len -= 3;
            }
            if (len >= 3 || eof) atStart = false;
            size_t cut = len;
            if (!eof) {
                // Hold back the last, unfinished line, and a final "\r" whose "\n" may follow.
                size_t i = len;
                while (i > 0) {
                    const char c = buffer[i - 1];
                    if (c == '\n' || (c == '\r' && i < len)) break;
                    --i;
                }
                cut = i;
                if (cut == 0) { // one line longer than the buffer: read more of it
                    carry = len;
                    continue;
                }
            }
            const char *text = buffer.data();
            if (!utf8::isValid(text, cut)) {
                ok = false;
                break;
            }
            if (!st.full && cut > 0) {
                const bool hasCr = std::memchr(text, '\r', cut) != nullptr;
                if (matcher.literal)
                    searchLiteral(text, cut, hasCr, !eof, st);
                else
                    searchRegex(text, cut, hasCr, st);
            }
            if (eof) break;
            carry = len - cut;
            if (carry) std::memmove(buffer.data(), buffer.data() + cut, carry);
        }
        ::close(fd);
        if (!ok || st.matches.isEmpty()) return std::nullopt;
        return std::move(st.matches);
    }
};

struct Candidate {
    int order;
    std::string path;
};

class Queue {
public:
    void push(Candidate c) {
        {
            std::lock_guard lock(m_mutex);
            m_items.push_back(std::move(c));
        }
        m_ready.notify_one();
    }
    void close() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_all();
    }
    std::optional<Candidate> pop() {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_items.empty() || m_closed; });
        if (m_items.empty()) return std::nullopt;
        Candidate c = std::move(m_items.front());
        m_items.pop_front();
        return c;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Candidate> m_items;
    bool m_closed = false;
};

struct Walker {
    const GlobalSearchParams &params;
    const std::atomic_bool *cancel;
    Queue &queue;
    StringSet excluded;
    StringSet filter;
    int counter = 0;

    bool stopped() const { return counter >= params.maxFiles || (cancel && cancel->load(std::memory_order_relaxed)); }

    static bool contentLooksText(const std::string &path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        bool ok = ::fstat(fd, &st) == 0 && st.st_size <= GlobalSearch::kContentTestMaxBytes;
        if (ok) {
            char head[512];
            ssize_t n;
            do n = ::read(fd, head, sizeof head);
            while (n < 0 && errno == EINTR);
            ok = n >= 0 && std::memchr(head, 0, size_t(n)) == nullptr;
        }
        ::close(fd);
        return ok;
    }

    bool shouldSearch(const std::string &path, std::string_view name) const {
        if (counter >= params.maxFiles) return false;
        const std::string ext = extensionOfName(name);
        if (!ext.empty() && binaryExtensions().count(ext)) return false;
        if (!filter.empty()) return !ext.empty() && filter.count(ext);
        if (!ext.empty() && textExtensions().count(ext)) return true;
        if (knownTextNames().count(stemOfName(name))) return true;
        return contentLooksText(path);
    }

    void walk(const std::string &dir) {
        if (stopped()) return;
        const std::optional<std::vector<DirEntry>> entries = listDirectory(dir);
        if (!entries) return;
        const std::string prefix = (!dir.empty() && dir.back() == '/') ? dir : dir + '/';
        for (const DirEntry &e : *entries) {
            if (stopped()) return;
            std::string full = prefix + e.name;
            if (e.type == DirEntry::Type::Directory) {
                if (!excluded.count(e.name)) walk(full);
            } else if (e.type == DirEntry::Type::File) {
                if (shouldSearch(full, e.name)) queue.push({counter++, std::move(full)});
            }
        }
    }
};

std::optional<Matcher> buildMatcher(const GlobalSearchParams &p) {
    Matcher m;
    m.maxMatches = std::max(1, p.maxMatchesPerFile);
    m.wholeWord = p.wholeWord && !p.useRegex;
    const bool asciiQuery = isAscii(p.query.toStdString());
    if (!p.useRegex && (p.caseSensitive || asciiQuery)) {
        // A line never holds a terminator, so such a query can match nothing.
        if (p.query.contains(QLatin1Char('\n')) || p.query.contains(QLatin1Char('\r'))) return std::nullopt;
        m.literal = true;
        m.caseInsensitive = !p.caseSensitive;
        m.needle = p.query.toStdString();
        if (m.caseInsensitive) m.needle = lowered(m.needle);
        size_t best = 0;
        for (size_t i = 1; i < m.needle.size(); ++i)
            if (kByteRanks[uint8_t(m.needle[i])] < kByteRanks[uint8_t(m.needle[best])]) best = i;
        m.rareIndex = best;
        return m;
    }
    m.literal = false;
    m.pattern = p.useRegex ? p.query : QRegularExpression::escape(p.query);
    if (m.wholeWord) m.pattern = QStringLiteral("\\b") + m.pattern + QStringLiteral("\\b");
    m.options = p.caseSensitive ? QRegularExpression::NoPatternOption : QRegularExpression::CaseInsensitiveOption;
    if (!QRegularExpression(m.pattern, m.options).isValid()) return std::nullopt;
    return m;
}

} // namespace

// ---- public helpers ----------------------------------------------------------------------

const QStringList &globalSearchExcludedDirs() {
    static const QStringList dirs{".git",    "node_modules", "vendor",      "build",       ".dart_tool", ".next",
                                  ".nuxt",   "dist",         "__pycache__", ".idea",       ".vscode",    "target",
                                  ".gradle", ".expo",        "Pods",        "DerivedData", ".svn"};
    return dirs;
}

namespace GlobalSearch {

QString extensionOf(const QString &baseName) { return QString::fromStdString(extensionOfName(baseName.toStdString())); }
bool isBinaryExtension(const QString &ext) { return binaryExtensions().count(ext.toStdString()) > 0; }
bool isTextExtension(const QString &ext) { return textExtensions().count(ext.toStdString()) > 0; }
bool isKnownTextName(const QString &baseName) { return knownTextNames().count(stemOfName(baseName.toStdString())) > 0; }

QStringList parseExtensionFilter(const QString &text) {
    QStringList out;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        QString e = piece.trimmed().toLower();
        if (e.isEmpty()) continue;
        if (!e.startsWith(QLatin1Char('.'))) e.prepend(QLatin1Char('.'));
        out << e;
    }
    return out;
}

} // namespace GlobalSearch

GlobalSearchOutcome runGlobalSearch(const GlobalSearchParams &params, const std::atomic_bool *cancel, int threads) {
    GlobalSearchOutcome outcome;
    if (params.query.isEmpty() || params.maxFiles <= 0) return outcome;
    const std::optional<Matcher> matcher = buildMatcher(params);
    if (!matcher) return outcome;
    const std::string root = params.rootPath.toStdString();
    struct stat rootStat {};
    if (root.empty() || ::stat(root.c_str(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode)) return outcome;

    Queue queue;
    Walker walker{params, cancel, queue, {}, {}};
    for (const QString &d : params.excludeDirs) walker.excluded.insert(d.toStdString());
    for (const QString &e : params.extensions) walker.filter.insert(e.toStdString());

    if (threads <= 0) threads = std::clamp(QThread::idealThreadCount(), 1, 16);
    std::vector<std::vector<std::pair<int, GlobalSearchFileResult>>> found(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads));
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            Reader reader(*matcher, cancel);
            while (auto c = queue.pop()) {
                if (reader.cancelled()) continue; // drain without reading
                if (auto matches = reader.searchFile(c->path))
                    found[size_t(t)].push_back(
                        {c->order, {QString::fromUtf8(c->path.data(), qsizetype(c->path.size())), std::move(*matches)}});
            }
        });
    }
    walker.walk(root);
    queue.close();
    for (auto &th : pool) th.join();

    std::vector<std::pair<int, GlobalSearchFileResult>> all;
    for (auto &part : found)
        for (auto &r : part) all.push_back(std::move(r));
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::stable_sort(all.begin(), all.end(),
                     [](const auto &a, const auto &b) { return a.second.matches.size() > b.second.matches.size(); });
    outcome.files.reserve(qsizetype(all.size()));
    for (auto &r : all) outcome.files.append(std::move(r.second));
    outcome.searchedFiles = walker.counter;
    outcome.cancelled = cancel && cancel->load();
    return outcome;
}

QList<GlobalSearchFileResult> globalSearchSync(const GlobalSearchParams &params) { return runGlobalSearch(params).files; }

QFuture<GlobalSearchOutcome> startGlobalSearch(GlobalSearchParams params, std::shared_ptr<std::atomic_bool> cancel) {
    return QtConcurrent::run(
        [params = std::move(params), cancel = std::move(cancel)] { return runGlobalSearch(params, cancel.get()); });
}
