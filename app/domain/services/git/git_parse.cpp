#include "domain/services/git/git_parse.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>
#include <limits>

#include "core/utils/json.h"

bool FileStatus::conflicted() const { return x == u'U' || y == u'U' || (x == u'A' && y == u'A') || (x == u'D' && y == u'D'); }

namespace GitParse {

namespace {
const QChar kNul(0);
const QChar kUnit(0x1F);

bool startsWithAny(const QString &line, std::initializer_list<QLatin1String> prefixes) {
    for (const auto &p : prefixes)
        if (line.startsWith(p)) return true;
    return false;
}

bool isMetaLine(const QString &line) {
    return startsWithAny(line, {QLatin1String("diff "), QLatin1String("index "), QLatin1String("--- "), QLatin1String("+++ "),
                                QLatin1String("new file"), QLatin1String("deleted file"), QLatin1String("similarity "),
                                QLatin1String("rename "), QLatin1String("\\ No newline")});
}

int leadingInt(const QString &text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}
} // namespace

QList<FileStatus> parseStatusZ(const QString &out) {
    QList<FileStatus> files;
    const QStringList fields = out.split(kNul);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString &f = fields[i];
        if (f.size() < 3) continue;
        FileStatus s{f.mid(3), QString(f[0]), QString(f[1])};
        // A rename or copy names its old path in the next field.
        if (s.x == u'R' || s.x == u'C' || s.y == u'R' || s.y == u'C') ++i;
        files.append(std::move(s));
    }
    return files;
}

QString unquoteCPath(const QString &text) {
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"')) return text;
    const QString inner = text.mid(1, text.size() - 2);
    QByteArray bytes;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c != u'\\' || i + 1 >= inner.size()) {
            bytes += QString(c).toUtf8();
            continue;
        }
        const QChar e = inner[++i];
        switch (e.unicode()) {
        case 'n': bytes += '\n'; break;
        case 't': bytes += '\t'; break;
        case 'r': bytes += '\r'; break;
        case 'a': bytes += '\a'; break;
        case 'b': bytes += '\b'; break;
        case 'f': bytes += '\f'; break;
        case 'v': bytes += '\v'; break;
        default:
            if (e >= u'0' && e <= u'7') {
                int v = 0;
                int n = 0;
                while (n < 3 && i < inner.size() && inner[i] >= u'0' && inner[i] <= u'7') {
                    v = v * 8 + (inner[i].unicode() - '0');
                    ++i;
                    ++n;
                }
                --i;
                bytes += char(v & 0xFF);
            } else {
                bytes += QString(e).toUtf8(); // \" and \\ and anything git may add
            }
        }
    }
    return QString::fromUtf8(bytes);
}

QList<ChangedFile> parseNumstatZ(const QString &out) {
    QList<ChangedFile> files;
    const QStringList tokens = out.split(kNul);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        QString t = tokens[i];
        while (t.startsWith(u'\n')) t.remove(0, 1);
        if (t.trimmed().isEmpty()) continue;
        const QStringList parts = t.split(u'\t');
        if (parts.size() < 3) continue;
        ChangedFile f{parts[2], leadingInt(parts[0]), leadingInt(parts[1])};
        if (f.path.isEmpty()) {
            // A rename: the old and the new path follow as fields of their own.
            if (i + 2 >= tokens.size()) break;
            f.oldPath = tokens[i + 1];
            f.path = tokens[i + 2];
            i += 2;
        }
        files.append(std::move(f));
    }
    return files;
}

QSet<int> unmergedStages(const QString &out) {
    // "<mode> <object> <stage>\t<path>" per entry.
    QSet<int> stages;
    for (const QString &entry : out.split(kNul, Qt::SkipEmptyParts)) {
        const qsizetype tab = entry.indexOf(u'\t');
        const QStringList fields = entry.left(tab < 0 ? 0 : tab).split(u' ');
        if (fields.size() != 3) continue;
        bool ok = false;
        const int stage = fields[2].toInt(&ok);
        if (ok && stage >= 1 && stage <= 3) stages.insert(stage);
    }
    return stages;
}

QString cleanErr(const GitResult &result) {
    QString text = result.stdErr.trimmed().isEmpty() ? result.stdOut : result.stdErr;
    QStringList kept;
    for (const QString &line : text.trimmed().split(u'\n')) {
        if (line.trimmed().isEmpty()) continue;
        kept << line;
        if (kept.size() == 2) break;
    }
    return kept.join(QStringLiteral(" · "));
}

bool resultHasConflict(const GitResult &result) {
    const QString all = result.stdOut + u'\n' + result.stdErr;
    for (const char *marker : {"CONFLICT", "Automatic merge failed", "needs merge", "after resolving the conflicts"})
        if (all.contains(QLatin1String(marker))) return true;
    return false;
}

QList<DiffRow> parseDiff(const QString &text, bool wholeFile) {
    static const QRegularExpression header(QStringLiteral(R"(@@ -(\d+)(?:,\d+)? \+(\d+)(?:,\d+)? @@)"));
    QList<DiffRow> rows;
    const QStringList lines = text.split(u'\n');
    rows.reserve(lines.size());
    int oldNo = 1;
    int newNo = 1;
    bool inHunk = wholeFile;
    for (int i = 0; i < int(lines.size()); ++i) {
        const QString &line = lines[i];
        DiffRow row;
        row.rawIndex = i;
        if (line.startsWith(QLatin1String("@@"))) {
            row.kind = DiffKind::hunk;
            row.text = line;
            const auto m = header.match(line);
            if (m.hasMatch()) {
                oldNo = m.captured(1).toInt();
                newNo = m.captured(2).toInt();
            }
            inHunk = true;
        } else if (inHunk && line.startsWith(QLatin1String("diff "))) {
            row.kind = DiffKind::meta;
            row.text = line;
            inHunk = false;
        } else if ((!inHunk && isMetaLine(line)) || (inHunk && line.startsWith(QLatin1String("\\ No newline")))) {
            row.kind = DiffKind::meta;
            row.text = line;
        } else if (line.startsWith(u'+')) {
            row.kind = DiffKind::add;
            row.text = line.mid(1);
            row.newLine = newNo++;
        } else if (line.startsWith(u'-')) {
            row.kind = DiffKind::del;
            row.text = line.mid(1);
            row.oldLine = oldNo++;
        } else {
            row.kind = DiffKind::context;
            row.text = line.startsWith(u' ') ? line.mid(1) : line;
            row.oldLine = oldNo++;
            row.newLine = newNo++;
        }
        rows.append(std::move(row));
    }
    while (!rows.isEmpty() && rows.last().kind == DiffKind::context && rows.last().text.isEmpty()) rows.removeLast();
    return rows;
}

QList<SplitRow> pairDiff(const QList<DiffRow> &rows) {
    QList<SplitRow> out;
    qsizetype i = 0;
    while (i < rows.size()) {
        const DiffRow &r = rows[i];
        switch (r.kind) {
        case DiffKind::hunk: {
            SplitRow s;
            s.isHeader = true;
            s.header = r.text;
            s.leftKind = s.rightKind = DiffKind::hunk;
            out.append(std::move(s));
            ++i;
            break;
        }
        case DiffKind::meta: ++i; break;
        case DiffKind::context: {
            SplitRow s;
            s.leftText = s.rightText = r.text;
            s.leftLine = r.oldLine;
            s.rightLine = r.newLine;
            out.append(std::move(s));
            ++i;
            break;
        }
        case DiffKind::add:
        case DiffKind::del: {
            qsizetype d = i;
            while (d < rows.size() && rows[d].kind == DiffKind::del) ++d;
            qsizetype a = d;
            while (a < rows.size() && rows[a].kind == DiffKind::add) ++a;
            const qsizetype dels = d - i;
            const qsizetype adds = a - d;
            for (qsizetype k = 0; k < std::max(dels, adds); ++k) {
                SplitRow s;
                if (k < dels) {
                    s.leftText = rows[i + k].text;
                    s.leftLine = rows[i + k].oldLine;
                    s.leftKind = DiffKind::del;
                }
                if (k < adds) {
                    s.rightText = rows[d + k].text;
                    s.rightLine = rows[d + k].newLine;
                    s.rightKind = DiffKind::add;
                }
                out.append(std::move(s));
            }
            i = a;
            break;
        }
        }
    }
    return out;
}

QList<Hunk> computeHunks(const QString &text) {
    QList<Hunk> hunks;
    const QStringList lines = text.split(u'\n');
    qsizetype current = -1;
    for (int i = 0; i < int(lines.size()); ++i) {
        const QString &line = lines[i];
        if (line.startsWith(QLatin1String("@@"))) {
            hunks.append(Hunk{i, {}});
            current = hunks.size() - 1;
        } else if (line.startsWith(QLatin1String("diff --git"))) {
            current = -1;
        } else if (!line.isEmpty() && (line[0] == u'+' || line[0] == u'-') && current >= 0) {
            hunks[current].changeIndexes.append(i);
        }
    }
    return hunks;
}

bool hasHunkHeader(const QString &text) {
    static const QRegularExpression re(QStringLiteral("(^|\n)@@ "));
    return re.match(text).hasMatch();
}

std::optional<QString> buildSelectedPatch(const QStringList &lines, const QSet<int> &picked, bool forward) {
    static const QRegularExpression header(QStringLiteral(R"(^@@ -(\d+)(?:,\d+)? \+(\d+)(?:,\d+)? @@(.*)$)"));
    const auto isHunkEnd = [](const QString &l) {
        return l.startsWith(QLatin1String("@@")) || l.startsWith(QLatin1String("diff --git"));
    };
    qsizetype first = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(QLatin1String("@@"))) {
            first = i;
            break;
        }
    if (first < 0) return std::nullopt;
    QString out;
    for (qsizetype i = 0; i < first; ++i) out += lines[i] + u'\n';
    bool wroteHunk = false;
    const qsizetype last = lines.size() - 1;
    qsizetype i = first;
    while (i < lines.size()) {
        const QString &line = lines[i];
        const auto m = line.startsWith(QLatin1String("@@")) ? header.match(line) : QRegularExpressionMatch();
        if (!m.hasMatch()) {
            ++i;
            continue;
        }
        const QString oldStart = m.captured(1);
        const QString newStart = m.captured(2);
        const QString tail = m.captured(3);
        QStringList body;
        int oldCount = 0;
        int newCount = 0;
        bool prevKept = false;
        bool hasChange = false;
        qsizetype j = i + 1;
        for (; j < lines.size() && !isHunkEnd(lines[j]); ++j) {
            const QString &l = lines[j];
            const auto keepContext = [&](const QString &text) {
                body << text;
                ++oldCount;
                ++newCount;
                prevKept = true;
            };
            if (l.isEmpty()) {
                if (j != last) keepContext(QStringLiteral(" "));
                continue;
            }
            const QChar c = l[0];
            if (c == u'\\') {
                if (prevKept) body << l;
            } else if (c == u' ') {
                keepContext(l);
            } else if (c == u'+') {
                if (picked.contains(int(j))) {
                    body << l;
                    ++newCount;
                    prevKept = hasChange = true;
                } else if (forward) {
                    prevKept = false;
                } else {
                    keepContext(u' ' + l.mid(1));
                }
            } else if (c == u'-') {
                if (picked.contains(int(j))) {
                    body << l;
                    ++oldCount;
                    prevKept = hasChange = true;
                } else if (forward) {
                    keepContext(u' ' + l.mid(1));
                } else {
                    prevKept = false;
                }
            } else {
                keepContext(l);
            }
        }
        if (hasChange) {
            out += QStringLiteral("@@ -") + oldStart + u',' + QString::number(oldCount) + QStringLiteral(" +") + newStart + u',' +
                   QString::number(newCount) + QStringLiteral(" @@") + tail + u'\n';
            for (const QString &b : body) out += b + u'\n';
            wroteHunk = true;
        }
        i = j;
    }
    if (!wroteHunk) return std::nullopt;
    return out;
}

std::optional<QString> untrackedDiffText(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    QStringList pieces = text.split(u'\n');
    for (QString &p : pieces) p.prepend(u'+');
    return pieces.join(u'\n');
}

QString langFromExt(const QString &path) {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        const auto put = [&t](std::initializer_list<const char *> exts, const char *id) {
            for (const char *e : exts) t.insert(QString::fromLatin1(e), QString::fromLatin1(id));
        };
        put({"dart"}, "dart");
        put({"js", "mjs", "cjs", "jsx"}, "javascript");
        put({"ts", "tsx"}, "typescript");
        put({"py"}, "python");
        put({"java"}, "java");
        put({"kt"}, "kotlin");
        put({"go"}, "go");
        put({"rs"}, "rust");
        put({"rb"}, "ruby");
        put({"php"}, "php");
        put({"c", "h"}, "c");
        put({"cpp", "cc", "hpp"}, "cpp");
        put({"cs"}, "csharp");
        put({"swift"}, "swift");
        put({"sql"}, "sql");
        put({"sh", "bash", "zsh"}, "bash");
        put({"json"}, "json");
        put({"yaml", "yml"}, "yaml");
        put({"xml", "html", "htm"}, "xml");
        put({"css", "scss"}, "css");
        put({"md"}, "markdown");
        return t;
    }();
    const qsizetype dot = path.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : path.mid(dot + 1).toLower();
    return table.value(ext, QStringLiteral("plaintext"));
}

QMap<QString, qint64> decodeCountMap(const std::optional<QString> &text) {
    QMap<QString, qint64> map;
    if (!text || text->isEmpty()) return map;
    const Json doc = Json::parse(text->toStdString(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return {};
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const Json &v = it.value();
        qint64 n = 0;
        if (v.is_number_integer()) {
            n = v.is_number_unsigned() ? qint64(std::min<quint64>(v.get<quint64>(), quint64(std::numeric_limits<qint64>::max())))
                                       : v.get<qint64>();
        } else if (v.is_number_float()) {
            const double d = std::trunc(v.get<double>());
            if (!std::isfinite(d)) return {};
            n = d >= 9.2e18 ? std::numeric_limits<qint64>::max() : d <= -9.2e18 ? std::numeric_limits<qint64>::min() : qint64(d);
        } else {
            return {};
        }
        map.insert(QString::fromStdString(it.key()), n);
    }
    return map;
}

QString encodeCountMap(const QMap<QString, qint64> &map) {
    Json obj = Json::object();
    for (auto it = map.begin(); it != map.end(); ++it) obj[it.key().toStdString()] = it.value();
    return QString::fromStdString(obj.dump());
}

QString logFormat() {
    return QStringList{QStringLiteral("%H"),  QStringLiteral("%P"), QStringLiteral("%an"), QStringLiteral("%ar"),
                       QStringLiteral("%aI"), QStringLiteral("%s"), QStringLiteral("%D")}
        .join(kUnit);
}

QList<Commit> parseLog(const QString &out) {
    QList<Commit> commits;
    for (const QString &line : out.split(u'\n')) {
        if (line.trimmed().isEmpty()) continue;
        const QStringList f = line.split(kUnit);
        if (f.size() < 7) continue;
        Commit c;
        c.hash = f[0];
        c.parents = f[1].trimmed().split(u' ', Qt::SkipEmptyParts);
        c.author = f[2];
        c.date = f[3];
        c.subject = f[5];
        c.refs = parseRefs(f[6]);
        commits.append(std::move(c));
    }
    return commits;
}

QList<GitRef> parseRefs(const QString &decorations) {
    static const QLatin1String heads("refs/heads/"), remotes("refs/remotes/"), tags("refs/tags/");
    const auto shortName = [&](const QString &n) {
        if (n.startsWith(heads)) return n.mid(heads.size());
        if (n.startsWith(remotes)) return n.mid(remotes.size());
        if (n.startsWith(tags)) return n.mid(tags.size());
        return n;
    };
    QList<GitRef> refs;
    for (const QString &raw : decorations.split(u',')) {
        const QString piece = raw.trimmed();
        if (piece.isEmpty()) continue;
        if (piece.startsWith(QLatin1String("tag: "))) {
            refs.append({shortName(piece.mid(5)), RefKind::tag, false});
        } else if (const qsizetype at = piece.indexOf(QLatin1String("HEAD -> ")); at >= 0) {
            QString name = piece;
            name.remove(at, 8);
            refs.append({shortName(name), RefKind::head, true});
        } else if (piece == QLatin1String("HEAD")) {
            refs.append({piece, RefKind::head, false});
        } else if (piece.startsWith(heads)) {
            refs.append({piece.mid(heads.size()), RefKind::local, false});
        } else if (piece.startsWith(remotes)) {
            refs.append({piece.mid(remotes.size()), RefKind::remote, false});
        } else if (piece.startsWith(tags)) {
            refs.append({piece.mid(tags.size()), RefKind::tag, false});
        } else {
            refs.append({piece, piece.contains(u'/') ? RefKind::remote : RefKind::local, false});
        }
    }
    return refs;
}

Commit wipCommit(int fileCount, const QString &headHash) {
    Commit c;
    c.hash = kWipHash;
    c.parents = {headHash};
    c.author = QStringLiteral("You");
    c.date = QStringLiteral("now");
    c.subject = QStringLiteral("Uncommitted changes (") + QString::number(fileCount) + QStringLiteral(" file)");
    c.isWip = true;
    return c;
}

GraphLayout layoutGraph(QList<Commit> &commits) {
    GraphLayout g;
    QList<std::optional<QString>> lanes; // the hash each lane waits for; absent: free
    const auto firstFree = [&lanes]() -> qsizetype {
        for (qsizetype l = 0; l < lanes.size(); ++l)
            if (!lanes[l]) return l;
        lanes.append(std::nullopt);
        return lanes.size() - 1;
    };
    for (int i = 0; i < int(commits.size()); ++i) {
        Commit &c = commits[i];
        g.rowOfHash.insert(c.hash, i);
        qsizetype lane = -1;
        for (qsizetype l = 0; l < lanes.size(); ++l)
            if (lanes[l] && *lanes[l] == c.hash) {
                lane = l;
                break;
            }
        if (lane < 0) lane = firstFree();
        for (qsizetype l = 0; l < lanes.size(); ++l)
            if (l != lane && lanes[l] && *lanes[l] == c.hash) lanes[l].reset();
        c.lane = int(lane);
        c.edgeLanes.clear();
        if (c.parents.isEmpty()) {
            lanes[lane].reset();
        } else {
            lanes[lane] = c.parents.first();
            c.edgeLanes.append(int(lane));
            for (qsizetype p = 1; p < c.parents.size(); ++p) {
                qsizetype waiting = -1;
                for (qsizetype l = 0; l < lanes.size(); ++l)
                    if (lanes[l] && *lanes[l] == c.parents[p]) {
                        waiting = l;
                        break;
                    }
                if (waiting < 0) {
                    waiting = firstFree();
                    lanes[waiting] = c.parents[p];
                }
                c.edgeLanes.append(int(waiting));
            }
        }
        g.laneCount = std::max(g.laneCount, int(lanes.size()));
    }
    return g;
}

QList<GraphPoint> edgeRoute(const QList<Commit> &commits, const QMap<QString, int> &rowOfHash, int child, int parent) {
    const Commit &c = commits[child];
    const auto it = rowOfHash.constFind(c.parents[parent]);
    if (it == rowOfHash.constEnd() || it.value() <= child) return {};
    const int row = it.value();
    const int via = parent < c.edgeLanes.size() ? c.edgeLanes[parent] : c.lane;
    const GraphPoint end{row, commits[row].lane};
    QList<GraphPoint> route{{child, c.lane}};
    if (row == child + 1) return route << end; // one row: one curve (or a line)
    if (via != c.lane) route << GraphPoint{child + 1, via};
    if (via != end.lane && route.last().row < row - 1) route << GraphPoint{row - 1, via};
    return route << end;
}

QList<GitRef> parseRefList(const QString &out, RefKind kind, const QString &currentName) {
    QList<GitRef> refs;
    for (const QString &line : out.split(u'\n')) {
        const QString name = line.trimmed();
        if (name.isEmpty()) continue;
        if (kind == RefKind::remote && name.endsWith(QLatin1String("/HEAD"))) continue;
        refs.append({name, kind, kind == RefKind::local && name == currentName});
    }
    return refs;
}

std::optional<std::pair<int, int>> parseLeftRight(const QString &out) {
    static const QRegularExpression ws(QStringLiteral("\\s+"));
    const QStringList parts = out.trimmed().split(ws);
    if (parts.size() != 2) return std::nullopt;
    return std::pair{leadingInt(parts[0]), leadingInt(parts[1])};
}

QStringList parseStashList(const QString &out) {
    QStringList stashes;
    for (const QString &line : out.split(u'\n'))
        if (!line.trimmed().isEmpty()) stashes << line.trimmed();
    return stashes;
}

} // namespace GitParse
