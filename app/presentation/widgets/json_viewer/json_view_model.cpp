#include "presentation/widgets/json_viewer/json_view_model.h"

#include <algorithm>
#include <vector>

namespace jsonview {

namespace {
const QString kRoot = QStringLiteral("$");

bool isWordChar(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isLineTerminator(QChar c) { return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029'; }

bool isAsciiText(const std::string &s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }


// The search's text test: `query` is lower-cased already, queryUtf8 its UTF-8 form.
struct QueryMatcher {
    QString query;
    std::string queryUtf8;
    bool queryAscii = false;

    explicit QueryMatcher(const QString &q) : query(q), queryUtf8(q.toStdString()), queryAscii(isAsciiText(queryUtf8)) {}

    bool contains(const std::string &text) const {
        if (queryAscii && isAsciiText(text)) {
            return std::search(text.begin(), text.end(), queryUtf8.begin(), queryUtf8.end(),
                               [](char a, char b) { return lowerAscii(a) == b; }) != text.end();
        }
        return QString::fromStdString(text).toLower().contains(query);
    }
};

struct SearchWalk {
    const QueryMatcher &match;
    QSet<QString> &open;
    int count = 0;
    std::vector<QString> ancestors; // paths of the containers above the value being walked
    size_t recorded = 0;            // ancestors[0..recorded) are in `open` already

    void hit() {
        ++count;
        for (; recorded < ancestors.size(); ++recorded) open.insert(ancestors[recorded]);
    }

    void walk(const Json &v, const QString &path, const std::string *name) {
        const bool nameHit = name && match.contains(*name);
        if (!v.is_object() && !v.is_array()) {
            if (nameHit || (v.is_string() ? match.contains(v.get_ref<const std::string &>())
                                          : match.contains(JsonViewModel::leafText(v).toStdString())))
                hit();
            return;
        }
        if (nameHit) hit();
        ancestors.push_back(path);
        if (v.is_object()) {
            for (const auto &[key, child] : v.items())
                walk(child, child.is_structured() ? JsonViewModel::memberPath(path, key) : QString(), &key);
        } else {
            qsizetype i = 0;
            for (const Json &child : v) {
                walk(child, child.is_structured() ? JsonViewModel::elementPath(path, i) : QString(), nullptr);
                ++i;
            }
        }
        ancestors.pop_back();
        recorded = std::min(recorded, ancestors.size());
    }
};
} // namespace

int JsonViewModel::nestingDepth(const std::string &text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

JsonViewModel::JsonViewModel() = default;
JsonViewModel::~JsonViewModel() = default;
JsonViewModel::JsonViewModel(JsonViewModel &&) noexcept = default;
JsonViewModel &JsonViewModel::operator=(JsonViewModel &&) noexcept = default;

bool JsonViewModel::setBody(const QString &body) {
    if (m_hasBody && body == m_body) return false;
    m_hasBody = true;
    m_body = body;
    m_allClosed = false;
    m_toggled.clear();
    m_query.clear();
    m_searchOpen.clear();
    m_matchCount = 0;
    decode();
    return true;
}

void JsonViewModel::decode() {
    m_decoded.reset();
    m_isJson = false;
    const std::string utf8 = m_body.toStdString();
    if (!utf8.empty() && nestingDepth(utf8, kMaxDepth) <= kMaxDepth) {
        Json parsed = Json::parse(utf8, nullptr, /*allow_exceptions=*/false);
        if (!parsed.is_discarded()) {
            m_isJson = parsed.is_object() || parsed.is_array();
            m_decoded = std::make_unique<Json>(std::move(parsed));
        }
    }
    if (m_isJson) {
        m_prettyText = QString::fromStdString(m_decoded->dump(2, ' ', false, Json::error_handler_t::replace));
        m_large = countNodes(*m_decoded, 0) > kLargeCount;
        if (m_large) collapseAll();
    } else {
        m_prettyText = m_body;
        m_mode = JsonViewMode::raw;
        m_large = false;
    }
}

// ---- open and closed ----

bool JsonViewModel::isCollapsed(const QString &path) const {
    if (!m_allClosed || path == kRoot) return m_toggled.contains(path);
    return !m_toggled.contains(path);
}

bool JsonViewModel::isOpen(const QString &path) const { return m_searchOpen.contains(path) || !isCollapsed(path); }

void JsonViewModel::toggle(const QString &path) {
    // In the all-closed state m_toggled lists the opened containers (the root excepted).
    const bool listsClosed = !m_allClosed || path == kRoot;
    if (isCollapsed(path)) {
        if (listsClosed)
            m_toggled.remove(path);
        else
            m_toggled.insert(path);
        return;
    }
    if (listsClosed)
        m_toggled.insert(path);
    else
        m_toggled.remove(path);
    m_searchOpen.remove(path);
}

void JsonViewModel::expandAll() {
    m_allClosed = false;
    m_toggled.clear();
    m_large = false;
}

void JsonViewModel::collapseAll() {
    m_allClosed = true;
    m_toggled.clear();
}

// ---- rows ----

namespace {
struct RowWalk {
    const JsonViewModel &model;
    QList<Row> &out;

    void walk(const Json &v, const std::string *key, int depth, const QString &path, bool comma) {
        if (!v.is_structured()) {
            out.append(Row{path, key, depth, RowKind::leaf, &v, comma, 0, false});
            return;
        }
        const bool object = v.is_object();
        const int n = int(v.size());
        const bool open = n >= 1 && model.isOpen(path);
        out.append(Row{path, key, depth, object ? RowKind::mapOpen : RowKind::listOpen, &v, comma, n, !open});
        if (!open) return;
        int i = 0;
        if (object) {
            for (const auto &[name, child] : v.items()) {
                walk(child, &name, depth + 1, JsonViewModel::memberPath(path, name), i < n - 1);
                ++i;
            }
        } else {
            for (const Json &child : v) {
                walk(child, nullptr, depth + 1, JsonViewModel::elementPath(path, i), i < n - 1);
                ++i;
            }
        }
        out.append(Row{path, nullptr, depth, object ? RowKind::mapClose : RowKind::listClose, &v, comma, 0, false});
    }
};
} // namespace

QList<Row> JsonViewModel::buildRows() const {
    QList<Row> rows;
    if (!m_isJson) return rows;
    RowWalk{*this, rows}.walk(*m_decoded, nullptr, 0, kRoot, false);
    return rows;
}

// ---- search ----

void JsonViewModel::runSearch(const QString &text) {
    const QString q = text.trimmed().toLower();
    if (q.isEmpty() || !m_decoded) {
        m_query.clear();
        m_searchOpen.clear();
        m_matchCount = 0;
        return;
    }
    const QueryMatcher matcher(q);
    QSet<QString> open;
    SearchWalk walk{matcher, open};
    walk.walk(*m_decoded, kRoot, nullptr);
    m_query = q;
    m_searchOpen = std::move(open);
    m_matchCount = walk.count;
}

// ---- paths and values ----

QString JsonViewModel::memberPath(const QString &parent, const std::string &name) {
    const bool plain = name.find_first_of(".[]\"") == std::string::npos;
    const QString n = QString::fromStdString(name);
    if (plain) return parent + QLatin1Char('.') + n;
    QString escaped = n;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return parent + QLatin1String("[\"") + escaped + QLatin1String("\"]");
}

QString JsonViewModel::elementPath(const QString &parent, qsizetype index) {
    return parent + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

const Json *JsonViewModel::valueAt(const QString &path) const {
    if (!m_decoded) return nullptr;
    if (path == kRoot) return m_decoded.get();
    const Json *cur = m_decoded.get();
    qsizetype i = 1;
    const qsizetype n = path.size();
    auto member = [&cur](const QString &name) {
        if (!cur->is_object()) return static_cast<const Json *>(nullptr);
        const auto it = cur->find(name.toStdString());
        return it == cur->end() ? nullptr : &*it;
    };
    while (i < n && cur) {
        const QChar c = path[i];
        if (c == u'.') {
            qsizetype j = i + 1;
            while (j < n && path[j] != u'.' && path[j] != u'[') ++j;
            cur = member(path.mid(i + 1, j - i - 1));
            i = j;
        } else if (c == u'[' && i + 1 < n && path[i + 1] == u'"') {
            QString name;
            qsizetype j = i + 2;
            for (; j < n && path[j] != u'"'; ++j) {
                if (path[j] == u'\\' && j + 1 < n) ++j;
                name += path[j];
            }
            if (j + 1 >= n || path[j + 1] != u']') return nullptr;
            cur = member(name);
            i = j + 2;
        } else if (c == u'[') {
            const qsizetype close = path.indexOf(u']', i);
            if (close < 0) return nullptr;
            bool ok = false;
            qlonglong index = path.mid(i + 1, close - i - 1).toLongLong(&ok);
            if (!ok) index = -1;
            cur = cur->is_array() && index >= 0 && index < qlonglong(cur->size()) ? &(*cur)[size_t(index)] : nullptr;
            i = close + 1;
        } else {
            return nullptr;
        }
    }
    return cur;
}

QString JsonViewModel::copyValueText(const QString &path) const {
    const Json *v = valueAt(path);
    if (!v) return QStringLiteral("null");
    if (v->is_structured()) return QString::fromStdString(v->dump(2, ' ', false, Json::error_handler_t::replace));
    if (v->is_string()) return QString::fromStdString(v->get<std::string>());
    return leafText(*v);
}

QString JsonViewModel::leafText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump()); // null, true, false and numbers as the encoder writes them
}

int JsonViewModel::countNodes(const Json &value, int count) {
    constexpr int stop = kLargeCount + 1;
    if (count > stop || !value.is_structured()) return count;
    for (const Json &child : value) {
        count = countNodes(child, count + 1);
        if (count > stop) return count;
    }
    return count;
}

// ---- texts ----

void JsonViewModel::highlight(const QString &text, Tone tone, bool strong, const QString &query, QList<Span> &out) {
    if (query.isEmpty() || text.isEmpty()) {
        if (!text.isEmpty() || query.isEmpty()) out.append({text, tone, strong, false});
        return;
    }
    const QString lower = text.toLower();
    if (lower.size() != text.size()) { // a letter whose lower case is longer: no positions to map
        out.append({text, tone, strong, lower.contains(query)});
        return;
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = lower.indexOf(query, from);
        if (at < 0) break;
        if (at > from) out.append({text.mid(from, at - from), tone, strong, false});
        out.append({text.mid(at, query.size()), tone, strong, true});
        from = at + query.size();
    }
    if (from < text.size()) out.append({text.mid(from), tone, strong, false});
}

QList<Span> JsonViewModel::rowSpans(const Row &row, const QString &query) {
    QList<Span> out;
    auto punct = [&out](const QString &t) { out.append({t, Tone::punct, false, false}); };
    if (row.key) {
        out.append({QStringLiteral("\""), Tone::key, true, false});
        highlight(row.keyText(), Tone::key, true, query, out);
        out.append({QStringLiteral("\""), Tone::key, true, false});
        punct(QStringLiteral(": "));
    }
    switch (row.kind) {
    case RowKind::leaf: {
        const Json &v = *row.node;
        if (v.is_string()) {
            out.append({QStringLiteral("\""), Tone::string, false, false});
            highlight(leafText(v), Tone::string, false, query, out);
            out.append({QStringLiteral("\""), Tone::string, false, false});
        } else {
            const Tone tone = v.is_null() ? Tone::null : v.is_boolean() ? Tone::boolean : Tone::number;
            highlight(leafText(v), tone, false, query, out);
        }
        break;
    }
    case RowKind::mapOpen:
    case RowKind::listOpen: {
        const bool object = row.kind == RowKind::mapOpen;
        punct(object ? QStringLiteral("{") : QStringLiteral("["));
        if (row.collapsed) {
            punct(QStringLiteral(" … "));
            punct(object ? QStringLiteral("}") : QStringLiteral("]"));
        }
        break;
    }
    case RowKind::mapClose: punct(QStringLiteral("}")); break;
    case RowKind::listClose: punct(QStringLiteral("]")); break;
    }
    if (row.trailingComma && (!row.isOpening() || row.collapsed)) punct(QStringLiteral(","));
    return out;
}

QList<Token> JsonViewModel::colorize(QStringView line) {
    QList<Token> out;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = line[i];
        if (c == u'"') {
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (line[j] == u'"') {
                    closed = true;
                    break;
                }
                if (line[j] == u'\\') {
                    if (j + 1 >= n || isLineTerminator(line[j + 1])) break;
                    j += 2;
                } else {
                    ++j;
                }
            }
            if (closed) {
                qsizetype end = j + 1;
                qsizetype k = end;
                while (k < n && line[k].isSpace()) ++k;
                const bool member = k < n && line[k] == u':';
                if (member) end = k + 1;
                out.append({int(i), int(end - i), member ? Tone::key : Tone::string});
                i = end;
                continue;
            }
        } else if ((c == u't' || c == u'f' || c == u'n') && (i == 0 || !isWordChar(line[i - 1]))) {
            qsizetype len = 0;
            for (QStringView word : {u"true", u"false", u"null"})
                if (line.mid(i).startsWith(word) && (i + word.size() == n || !isWordChar(line[i + word.size()])))
                    len = word.size();
            if (len > 0) {
                out.append({int(i), int(len), Tone::boolean});
                i += len;
                continue;
            }
        } else if (isDigit(c) || (c == u'-' && i + 1 < n && isDigit(line[i + 1]))) {
            qsizetype j = c == u'-' ? i + 1 : i;
            while (j < n && isDigit(line[j])) ++j;
            if (j + 1 < n && line[j] == u'.' && isDigit(line[j + 1])) {
                j += 2;
                while (j < n && isDigit(line[j])) ++j;
            }
            if (j < n && (line[j] == u'e' || line[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (line[k] == u'+' || line[k] == u'-')) ++k;
                if (k < n && isDigit(line[k])) {
                    while (k < n && isDigit(line[k])) ++k;
                    j = k;
                }
            }
            out.append({int(i), int(j - i), Tone::number});
            i = j;
            continue;
        }
        ++i;
    }
    return out;
}

} // namespace jsonview
