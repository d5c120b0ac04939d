#include "core/utils/syntax_highlighter.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <map>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"
#include "core/utils/log.h"

namespace syntax {

namespace {

// A class name with its run-wide id, so scopes intern on two integers.
struct ClassRef {
    int id = -1;
    QString name;
    bool valid() const { return id >= 0; }
};

QMutex &classMutex() {
    static QMutex m;
    return m;
}

ClassRef classRef(const QString &name) {
    if (name.isEmpty()) return {};
    static QHash<QString, int> ids;
    QMutexLocker lock(&classMutex());
    auto it = ids.find(name);
    if (it == ids.end()) it = ids.insert(name, int(ids.size()));
    return {it.value(), name};
}

constexpr auto kMatchOptions = QRegularExpression::DontCheckSubjectStringMatchOption;

} // namespace

struct Rule {
    bool region = false;
    QRegularExpression re; // the match, or the region's begin
    ClassRef cls;
    QVector<ClassRef> groups;
    bool words = false;
    // Regions only.
    QRegularExpression end;
    QString endTemplate; // non-empty when the end repeats captures of the begin
    QVector<ClassRef> endGroups;
    ClassRef delimiterClass; // class of the begin and end matches inside the region
    int context = -1;
};

class Language {
public:
    QString id;
    bool plain = true;
    bool caseInsensitive = false;
    std::vector<Rule> rules;
    std::vector<QVector<int>> contexts; // rule ids per context; 0 is "main"
    QHash<QString, ClassRef> words;

    // Compiled dynamic ends, shared by threads.
    mutable QMutex dynamicMutex;
    mutable QHash<QString, QRegularExpression> dynamicEnds;

    QRegularExpression dynamicEnd(const QString &pattern) const {
        QMutexLocker lock(&dynamicMutex);
        auto it = dynamicEnds.constFind(pattern);
        if (it != dynamicEnds.constEnd()) return *it;
        QRegularExpression re(pattern,
                              caseInsensitive ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
        re.optimize();
        if (dynamicEnds.size() > 256) dynamicEnds.clear();
        dynamicEnds.insert(pattern, re);
        return re;
    }
};

namespace {

class Compiler {
public:
    Compiler(Language &lang, const Json &contexts) : m_lang(lang), m_defs(contexts) {}

    // The index of a named context, compiling it on first use. Rules refer to contexts by index,
    // so regions may contain each other and themselves (nested comments); includes are
    // spliced in finish(), once every context is known.
    int contextIndex(const std::string &name) {
        if (auto it = m_named.find(name); it != m_named.end()) return it->second;
        const auto def = m_defs.find(name);
        if (def == m_defs.end()) fail("unknown context \"" + QString::fromStdString(name) + "\"");
        const int index = newContext();
        m_named[name] = index;
        m_raw[size_t(index)] = ruleList(*def, QString::fromStdString(name));
        return index;
    }

    // Splices the includes; an include cycle is an error.
    void finish() {
        std::vector<int> state(m_raw.size(), 0); // 0 new, 1 expanding, 2 done
        for (size_t i = 0; i < m_raw.size(); ++i) expand(int(i), state);
    }

    [[noreturn]] static void fail(const QString &why) { throw AppException(why); }

private:
    int newContext() {
        m_lang.contexts.emplace_back();
        m_raw.emplace_back();
        return int(m_lang.contexts.size()) - 1;
    }

    void expand(int index, std::vector<int> &state) {
        if (state[size_t(index)] == 2) return;
        if (state[size_t(index)] == 1) fail("contexts include each other in a circle");
        state[size_t(index)] = 1;
        QVector<int> ids;
        for (int entry : m_raw[size_t(index)]) {
            if (entry >= 0) {
                ids << entry;
            } else {
                expand(-1 - entry, state);
                ids += m_lang.contexts[size_t(-1 - entry)];
            }
        }
        m_lang.contexts[size_t(index)] = ids;
        state[size_t(index)] = 2;
    }

    // Rule ids, and includes as -1 - context index.
    QVector<int> ruleList(const Json &list, const QString &where) {
        if (!list.is_array()) fail("context " + where + " is not a list");
        QVector<int> ids;
        for (const Json &r : list) {
            if (!r.is_object()) fail("a rule in " + where + " is not an object");
            if (auto inc = r.find("include"); inc != r.end()) {
                if (!inc->is_string()) fail("include in " + where + " is not a name");
                ids << -1 - contextIndex(inc->get<std::string>());
                continue;
            }
            ids << rule(r, where);
        }
        return ids;
    }

    QRegularExpression pattern(const Json &r, const char *key, const QString &where, bool mayBeEmpty) {
        const auto it = r.find(key);
        if (it == r.end() || !it->is_string()) fail(QStringLiteral("rule in %1 has no \"%2\" pattern").arg(where, key));
        const QString text = QString::fromStdString(it->get<std::string>());
        QRegularExpression re(text, m_lang.caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                           : QRegularExpression::NoPatternOption);
        if (!re.isValid())
            fail(QStringLiteral("pattern /%1/ in %2: %3 at %4").arg(text, where, re.errorString()).arg(re.patternErrorOffset()));
        if (!mayBeEmpty && re.match(QString()).hasMatch())
            fail(QStringLiteral("pattern /%1/ in %2 matches the empty text").arg(text, where));
        re.optimize();
        return re;
    }

    static ClassRef cls(const Json &r, const char *key) {
        const auto it = r.find(key);
        if (it == r.end() || it->is_null()) return {};
        if (!it->is_string()) fail(QStringLiteral("\"%1\" is not a class name").arg(key));
        return classRef(QString::fromStdString(it->get<std::string>()));
    }

    static QVector<ClassRef> groups(const Json &r, const char *key, const QRegularExpression &re) {
        QVector<ClassRef> out;
        const auto it = r.find(key);
        if (it == r.end()) return out;
        if (!it->is_array()) fail(QStringLiteral("\"%1\" is not a list").arg(key));
        for (const Json &g : *it) {
            if (g.is_null()) {
                out << ClassRef{};
            } else if (g.is_string()) {
                out << classRef(QString::fromStdString(g.get<std::string>()));
            } else {
                fail(QStringLiteral("\"%1\" holds something other than class names").arg(key));
            }
        }
        if (out.size() > re.captureCount())
            fail(QStringLiteral("\"%1\" names %2 groups, /%3/ has %4")
                     .arg(key)
                     .arg(out.size())
                     .arg(re.pattern())
                     .arg(re.captureCount()));
        return out;
    }

    int rule(const Json &r, const QString &where) {
        Rule rule;
        rule.cls = cls(r, "class");
        if (r.contains("match")) {
            rule.re = pattern(r, "match", where, false);
            rule.groups = groups(r, "groups", rule.re);
            rule.words = r.value("words", false);
        } else if (r.contains("begin")) {
            rule.region = true;
            rule.re = pattern(r, "begin", where, false);
            rule.groups = groups(r, "beginGroups", rule.re);
            rule.delimiterClass = cls(r, "delimiterClass");
            const auto end = r.find("end");
            if (end == r.end() || !end->is_string()) fail("region in " + where + " has no end");
            const QString endText = QString::fromStdString(end->get<std::string>());
            if (endText.contains(QLatin1Char('@'))) {
                rule.endTemplate = endText;
                QRegularExpression probe(
                    QString(endText).replace(QRegularExpression(QStringLiteral("@(\\d)")), QStringLiteral("x")));
                if (!probe.isValid()) fail(QStringLiteral("end /%1/ in %2: %3").arg(endText, where, probe.errorString()));
                if (QRegularExpression(QStringLiteral("@(\\d)")).match(endText).captured(1).toInt() > rule.re.captureCount())
                    fail(QStringLiteral("end /%1/ in %2 repeats a group the begin lacks").arg(endText, where));
            } else {
                rule.end = pattern(r, "end", where, true);
                rule.endGroups = groups(r, "endGroups", rule.end);
            }
            const auto contains = r.find("contains");
            if (contains == r.end()) {
                rule.context = newContext();
            } else if (contains->is_string()) {
                rule.context = contextIndex(contains->get<std::string>());
            } else {
                const int index = newContext();
                rule.context = index;
                QVector<int> ids = ruleList(*contains, where + "/" + QString::fromStdString(r.at("begin").get<std::string>()));
                m_raw[size_t(index)] = ids;
            }
        } else {
            fail("rule in " + where + " has neither match nor begin");
        }
        m_lang.rules.push_back(std::move(rule));
        return int(m_lang.rules.size()) - 1;
    }

    Language &m_lang;
    const Json &m_defs;
    std::map<std::string, int> m_named;
    std::vector<QVector<int>> m_raw;
};

QByteArray resource(const QString &name) {
    QFile f(QStringLiteral(":/syntax/%1.json").arg(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

const Json &commonContexts() {
    static const Json common = [] {
        Json j = Json::parse(resource(QStringLiteral("common")).toStdString(), nullptr, false);
        if (j.is_object() && j.contains("contexts") && j["contexts"].is_object()) return j["contexts"];
        return Json::object();
    }();
    return common;
}

std::shared_ptr<Language> plainLanguage(const QString &id) {
    auto lang = std::make_shared<Language>();
    lang->id = id;
    lang->contexts.emplace_back();
    return lang;
}

// A definition with "base" starts from that built-in definition: its keywords are added to,
// its contexts replaced by name.
Json resolveBase(Json def, int depth) {
    if (!def.is_object()) Compiler::fail("a definition is an object");
    const auto base = def.find("base");
    if (base == def.end()) return def;
    if (!base->is_string() || depth > 4) Compiler::fail("base is not the id of a definition");
    const QByteArray text = resource(QString::fromStdString(base->get<std::string>()));
    if (text.isEmpty()) Compiler::fail("base " + QString::fromStdString(base->get<std::string>()) + " does not exist");
    Json merged = resolveBase(Json::parse(text.toStdString()), depth + 1);
    for (const char *key : {"keywords", "contexts"}) {
        if (!def.contains(key)) continue;
        if (!def[key].is_object()) Compiler::fail(QStringLiteral("%1 is not an object").arg(key));
        if (!merged.contains(key)) merged[key] = Json::object();
        for (auto it = def[key].begin(); it != def[key].end(); ++it) {
            Json &slot = merged[key][it.key()];
            if (std::string(key) == "keywords" && slot.is_string() && it->is_string())
                slot = slot.get<std::string>() + " " + it->get<std::string>();
            else
                slot = *it;
        }
    }
    for (auto it = def.begin(); it != def.end(); ++it)
        if (it.key() != "keywords" && it.key() != "contexts" && it.key() != "base") merged[it.key()] = *it;
    return merged;
}

std::shared_ptr<const Language> compileJson(const QByteArray &text, QString *error) {
    try {
        const Json def = resolveBase(Json::parse(text.toStdString()), 0);
        auto lang = plainLanguage(QString::fromStdString(def.value("id", std::string())));
        if (lang->id.isEmpty()) Compiler::fail("the definition has no id");
        lang->plain = false;
        lang->caseInsensitive = def.value("caseInsensitive", false);
        if (auto kw = def.find("keywords"); kw != def.end()) {
            if (!kw->is_object()) Compiler::fail("keywords is not an object");
            for (auto it = kw->begin(); it != kw->end(); ++it) {
                if (!it->is_string()) Compiler::fail("a keyword list is not text");
                const ClassRef c = classRef(QString::fromStdString(it.key()));
                const QStringList list =
                    QString::fromStdString(it->get<std::string>()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                for (const QString &w : list) lang->words.insert(lang->caseInsensitive ? w.toLower() : w, c);
            }
        }
        Json contexts = commonContexts();
        if (auto own = def.find("contexts"); own != def.end() && own->is_object()) {
            for (auto it = own->begin(); it != own->end(); ++it) contexts[it.key()] = *it;
        }
        if (!contexts.contains("main")) Compiler::fail("the definition has no main context");
        lang->contexts.clear();
        Compiler compiler(*lang, contexts);
        if (compiler.contextIndex("main") != 0) Compiler::fail("main must compile first");
        compiler.finish();
        return lang;
    } catch (const AppException &e) {
        if (error) *error = e.message();
    } catch (const std::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
    }
    return nullptr;
}

struct Registry {
    QMutex mutex;
    std::map<QString, std::shared_ptr<const Language>> loaded;
    std::shared_ptr<const Language> plain = plainLanguage(QStringLiteral("plaintext"));
};

Registry &registry() {
    static Registry r;
    return r;
}

bool isBuiltIn(const QString &id) {
    return id != QLatin1String("common") && !id.isEmpty() && QFile::exists(QStringLiteral(":/syntax/%1.json").arg(id));
}

} // namespace

const Language *language(const QString &id) {
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (auto it = r.loaded.find(id); it != r.loaded.end()) return it->second.get();
    std::shared_ptr<const Language> lang;
    if (isBuiltIn(id)) {
        QString error;
        lang = compileJson(resource(id), &error);
        if (!lang) wfLog("Syntax") << "definition" << id << "does not compile:" << error;
    }
    if (!lang) lang = r.plain;
    r.loaded[id] = lang;
    return lang.get();
}

QString languageId(const Language &lang) { return lang.id; }
bool isPlainText(const Language &lang) { return lang.plain; }

QStringList languageIds() {
    QStringList ids;
    QDirIterator it(QStringLiteral(":/syntax"));
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).completeBaseName();
        if (name != QLatin1String("common")) ids << name;
    }
    ids.sort();
    return ids;
}

QStringList definitionErrors() {
    QStringList errors;
    for (const QString &id : languageIds()) {
        QString error;
        const auto lang = compileJson(resource(id), &error);
        if (!lang)
            errors << id + ": " + error;
        else if (lang->id != id)
            errors << id + ": the definition names itself " + lang->id;
    }
    return errors;
}

std::shared_ptr<const Language> compileDefinition(const QByteArray &json, QString *error) { return compileJson(json, error); }

ScopeTable::ScopeTable() { m_entries.push_back({-1, QString()}); }

int ScopeTable::child(int parent, const QString &className) { return child(parent, classRef(className).id, className); }

int ScopeTable::child(int parent, int classId, const QString &className) {
    const quint64 key = (quint64(quint32(parent)) << 32) | quint32(classId);
    auto it = m_index.constFind(key);
    if (it != m_index.constEnd()) return *it;
    m_entries.push_back({parent, className});
    const int id = int(m_entries.size()) - 1;
    m_index.insert(key, id);
    return id;
}

QStringList ScopeTable::chain(int scope) const {
    QStringList out;
    for (int s = scope; s > 0; s = m_entries[size_t(s)].parent) out.prepend(m_entries[size_t(s)].name);
    return out;
}

StateTable::StateTable() {
    m_states.emplace_back();
    m_index.insert(QString(), 0);
}

int StateTable::id(const LineState &state) {
    if (state.frames.isEmpty()) return 0;
    QString key;
    for (const LineState::Frame &f : state.frames) key += QString::number(f.rule) + QLatin1Char(':') + f.dynamicEnd + QChar(0x1f);
    auto it = m_index.constFind(key);
    if (it != m_index.constEnd()) return *it;
    m_states.push_back(state);
    const int id = int(m_states.size()) - 1;
    m_index.insert(key, id);
    return id;
}

const LineState &StateTable::state(int id) const {
    if (id < 0 || id >= int(m_states.size())) return m_states.front();
    return m_states[size_t(id)];
}

namespace {

struct CachedMatch {
    unsigned generation = 0;
    int from = 0;
    bool none = true;
    QRegularExpressionMatch m;
};

// One line's work: the rules' next matches are kept while they lie ahead of the position.
class LineTokenizer {
public:
    LineTokenizer(const Language &lang, QStringView line, ScopeTable &scopes, std::vector<Token> &out)
        : m_lang(lang), m_line(line), m_scopes(scopes), m_out(out) {
        static thread_local std::vector<CachedMatch> cache;
        static thread_local unsigned generation = 0;
        if (cache.size() < lang.rules.size() * 2) cache.resize(lang.rules.size() * 2);
        if (++generation == 0) {
            for (CachedMatch &c : cache) c.generation = 0;
            generation = 1;
        }
        m_cache = &cache;
        m_generation = generation;
    }

    bool run(LineState &state) {
        const int len = int(m_line.size());
        int pos = 0;
        int steps = 0;
        const int budget = 2 * len + 2 * kMaxDepth + 8;
        while (pos <= len) {
            if (++steps > budget) return false;
            const LineState::Frame *frame = state.frames.isEmpty() ? nullptr : &state.frames.constLast();
            const int scope = frame ? frame->scope : 0;
            const QVector<int> &rules = m_lang.contexts[size_t(frame ? m_lang.rules[size_t(frame->rule)].context : 0)];

            int bestStart = INT_MAX, bestRule = -1;
            QRegularExpressionMatch best;
            bool bestIsEnd = false;
            if (frame) {
                const Rule &open = m_lang.rules[size_t(frame->rule)];
                QRegularExpressionMatch m;
                if (open.endTemplate.isEmpty()) {
                    const CachedMatch &c = search(m_lang.rules.size() + size_t(frame->rule), open.end, pos, true);
                    if (!c.none) m = c.m;
                } else {
                    m = m_lang.dynamicEnd(frame->dynamicEnd).match(m_line, pos, QRegularExpression::NormalMatch, kMatchOptions);
                }
                if (m.hasMatch()) {
                    bestStart = int(m.capturedStart());
                    best = m;
                    bestIsEnd = true;
                    bestRule = frame->rule;
                }
            }
            for (int id : bestStart == pos ? QVector<int>() : rules) {
                const CachedMatch &c = search(size_t(id), m_lang.rules[size_t(id)].re, pos, false);
                if (c.none) continue;
                const int start = int(c.m.capturedStart());
                if (start < bestStart) {
                    bestStart = start;
                    best = c.m;
                    bestRule = id;
                    bestIsEnd = false;
                }
                if (start == pos) break; // nothing can come earlier
            }
            if (bestRule < 0) {
                put(pos, len, scope);
                break;
            }
            put(pos, bestStart, scope);
            const Rule &rule = m_lang.rules[size_t(bestRule)];
            const int end = int(best.capturedEnd());
            if (bestIsEnd) {
                emitGroups(best, delimiterScope(rule, scope), rule.endGroups);
                state.frames.removeLast();
            } else if (rule.region) {
                if (state.frames.size() >= kMaxDepth) return false;
                LineState::Frame f;
                f.rule = bestRule;
                f.scope = rule.cls.valid() ? m_scopes.child(scope, rule.cls.id, rule.cls.name) : scope;
                if (!rule.endTemplate.isEmpty()) f.dynamicEnd = expandEnd(rule.endTemplate, best);
                state.frames.append(f);
                emitGroups(best, delimiterScope(rule, f.scope), rule.groups);
            } else {
                ClassRef cls = rule.cls;
                if (rule.words) {
                    const QString word = m_lang.caseInsensitive ? best.captured(0).toLower() : best.captured(0);
                    cls = m_lang.words.value(word, rule.cls);
                }
                emitGroups(best, cls.valid() ? m_scopes.child(scope, cls.id, cls.name) : scope, rule.groups);
            }
            pos = end;
        }
        return true;
    }

private:
    int delimiterScope(const Rule &rule, int scope) {
        return rule.delimiterClass.valid() ? m_scopes.child(scope, rule.delimiterClass.id, rule.delimiterClass.name) : scope;
    }

    QString expandEnd(const QString &pattern, const QRegularExpressionMatch &m) {
        QString out;
        for (int i = 0; i < pattern.size(); ++i) {
            if (pattern[i] == QLatin1Char('@') && i + 1 < pattern.size() && pattern[i + 1].isDigit()) {
                out += QRegularExpression::escape(m.captured(pattern[i + 1].digitValue()));
                ++i;
            } else {
                out += pattern[i];
            }
        }
        return out;
    }

    const CachedMatch &search(size_t slot, const QRegularExpression &re, int pos, bool mayBeEmpty) {
        CachedMatch &c = (*m_cache)[slot];
        if (c.generation == m_generation && c.from <= pos && (c.none || c.m.capturedStart() >= pos)) return c;
        c.generation = m_generation;
        c.from = pos;
        int from = pos;
        const int len = int(m_line.size());
        for (;;) {
            c.m = re.match(m_line, from, QRegularExpression::NormalMatch, kMatchOptions);
            if (!c.m.hasMatch()) {
                c.none = true;
                break;
            }
            if (mayBeEmpty || c.m.capturedLength() > 0) {
                c.none = false;
                break;
            }
            from = int(c.m.capturedStart()) + 1;
            if (from > len) {
                c.none = true;
                break;
            }
        }
        return c;
    }

    void put(int start, int end, int scope) {
        if (end <= start) return;
        if (!m_out.empty() && m_out.back().scope == scope && m_out.back().start + m_out.back().length == start) {
            m_out.back().length += end - start;
            return;
        }
        m_out.push_back({start, end - start, scope});
    }

    void emitGroups(const QRegularExpressionMatch &m, int scope, const QVector<ClassRef> &groups) {
        int cur = int(m.capturedStart());
        for (int g = 0; g < groups.size(); ++g) {
            if (!groups[g].valid()) continue;
            const int gs = int(m.capturedStart(g + 1)), ge = int(m.capturedEnd(g + 1));
            if (gs < cur || ge <= gs) continue;
            put(cur, gs, scope);
            put(gs, ge, m_scopes.child(scope, groups[g].id, groups[g].name));
            cur = ge;
        }
        put(cur, int(m.capturedEnd()), scope);
    }

    const Language &m_lang;
    QStringView m_line;
    ScopeTable &m_scopes;
    std::vector<Token> &m_out;
    std::vector<CachedMatch> *m_cache = nullptr;
    unsigned m_generation = 0;
};

bool isSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// PCRE2 is told not to check the subject (a check per call would make long lines quadratic),
// so lone surrogates are replaced in a copy of the same length first.
// The first lone surrogate at or after `from`, or -1.
qsizetype loneSurrogate(const char16_t *p, qsizetype n, qsizetype from) {
    for (qsizetype i = from; i < n; ++i) {
        if (!isSurrogate(p[i])) continue;
        if (p[i] <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

bool needsRepair(QStringView line) { return loneSurrogate(line.utf16(), line.size(), 0) >= 0; }

QString repaired(QStringView line) {
    QString s = line.toString();
    char16_t *p = reinterpret_cast<char16_t *>(s.data());
    for (qsizetype i = loneSurrogate(p, s.size(), 0); i >= 0; i = loneSurrogate(p, s.size(), i + 1)) p[i] = 0xFFFD;
    return s;
}

} // namespace

bool tokenizeLine(const Language &lang, QStringView line, LineState &state, ScopeTable &scopes, std::vector<Token> &out) {
    const size_t first = out.size();
    if (lang.plain) {
        if (!line.isEmpty()) out.push_back({0, int(line.size()), 0});
        return true;
    }
    QString copy;
    if (needsRepair(line)) {
        copy = repaired(line);
        line = copy;
    }
    // The frames' scopes may come from another table (a state carried over); re-intern them.
    int scope = 0;
    for (LineState::Frame &f : state.frames) {
        const Rule &r = lang.rules[size_t(f.rule)];
        f.scope = r.cls.valid() ? scopes.child(scope, r.cls.id, r.cls.name) : scope;
        scope = f.scope;
    }
    LineTokenizer t(lang, line, scopes, out);
    if (t.run(state)) return true;
    out.resize(first);
    if (!line.isEmpty()) out.push_back({0, int(line.size()), 0});
    state.frames.clear();
    return false;
}

std::optional<ParsedText> tokenizeText(const QString &text, const Language &lang) {
    ParsedText parsed;
    LineState state;
    const qsizetype n = text.size();
    const QChar *p = text.constData();
    qsizetype start = 0;
    while (start <= n) {
        qsizetype end = start;
        while (end < n && p[end] != QLatin1Char('\n') && p[end] != QLatin1Char('\r')) ++end;
        qsizetype breakEnd = end;
        if (end < n)
            breakEnd = (p[end] == QLatin1Char('\r') && end + 1 < n && p[end + 1] == QLatin1Char('\n')) ? end + 2 : end + 1;
        LineTokens line;
        line.start = int(start);
        line.length = int(end - start);
        line.breakEnd = int(breakEnd);
        if (!tokenizeLine(lang, QStringView(text).mid(start, end - start), state, parsed.scopes, line.tokens))
            return std::nullopt;
        line.breakScope = state.frames.isEmpty() ? 0 : state.frames.constLast().scope;
        line.endState = parsed.states.id(state);
        parsed.lines.push_back(std::move(line));
        if (end >= n) break;
        start = breakEnd;
    }
    return parsed;
}

namespace {

// Builds the tree from runs in text order: a run's scope chain is opened below the deepest
// node the previous run shares with it.
class TreeBuilder {
public:
    TreeBuilder(const QString &text, const ScopeTable &scopes) : m_text(text), m_scopes(scopes) {
        m_open.push_back({0, &m_root});
    }

    void add(int start, int length, int scope) {
        if (length <= 0) return;
        QVarLengthArray<int, 16> chain;
        for (int s = scope; s > 0; s = m_scopes.parent(s)) chain.append(s);
        std::reverse(chain.begin(), chain.end());
        size_t common = 0;
        while (common + 1 < m_open.size() && common < size_t(chain.size()) &&
               m_open[common + 1].scope == chain[qsizetype(common)])
            ++common;
        m_open.resize(common + 1);
        for (qsizetype i = qsizetype(common); i < chain.size(); ++i) {
            Nodes *list = m_open.back().children;
            HighlightNode node;
            node.className = m_scopes.className(chain[i]);
            list->append(std::move(node));
            m_open.push_back({chain[i], &list->last().children});
        }
        Nodes *list = m_open.back().children;
        if (!list->isEmpty() && list->last().value && !list->last().className && m_lastEnd == start) {
            list->last().value->append(QStringView(m_text).mid(start, length));
        } else {
            HighlightNode node;
            node.value = m_text.mid(start, length);
            list->append(std::move(node));
        }
        m_lastEnd = start + length;
    }

    Nodes take() { return std::move(m_root); }

private:
    struct Open {
        int scope;
        Nodes *children;
    };
    const QString &m_text;
    const ScopeTable &m_scopes;
    Nodes m_root;
    std::vector<Open> m_open;
    int m_lastEnd = -1;
};

void flattenInto(const Nodes &nodes, const QString &outer, QList<QPair<QString, QString>> &out) {
    for (const HighlightNode &n : nodes) {
        QString cls = outer;
        if (n.className && !n.className->isEmpty())
            cls = outer.isEmpty() ? *n.className : outer + QLatin1Char('>') + *n.className;
        if (n.value) {
            if (n.value->isEmpty()) continue;
            if (!out.isEmpty() && out.last().first == cls)
                out.last().second += *n.value;
            else
                out.append({cls, *n.value});
        } else {
            flattenInto(n.children, cls, out);
        }
    }
}

void textInto(const Nodes &nodes, QString &out) {
    for (const HighlightNode &n : nodes) {
        if (n.value)
            out += *n.value;
        else
            textInto(n.children, out);
    }
}

} // namespace

Nodes toNodes(const QString &text, const ParsedText &parsed) {
    TreeBuilder tree(text, parsed.scopes);
    for (const LineTokens &line : parsed.lines) {
        for (const Token &t : line.tokens) tree.add(line.start + t.start, t.length, t.scope);
        tree.add(line.start + line.length, line.breakEnd - line.start - line.length, line.breakScope);
    }
    return tree.take();
}

std::optional<Nodes> parse(const QString &text, const QString &languageId) {
    const Language *lang = language(languageId);
    auto parsed = tokenizeText(text, *lang);
    if (!parsed) return std::nullopt;
    return toNodes(text, *parsed);
}

QList<QPair<QString, QString>> flatten(const Nodes &nodes) {
    QList<QPair<QString, QString>> out;
    flattenInto(nodes, QString(), out);
    return out;
}

QString textOf(const Nodes &nodes) {
    QString out;
    textInto(nodes, out);
    return out;
}

} // namespace syntax
