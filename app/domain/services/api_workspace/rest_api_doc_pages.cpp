// The Markdown document and the standalone HTML page of a collection.
#include <QHash>

#include "domain/services/api_workspace/rest_api_doc_service.h"

namespace {
using KV = RestApiDocService::KV;

struct Grouping {
    QList<ApiRequest> root;
    QHash<QString, QList<ApiRequest>> byFolder;
    QStringList servers;
};

Grouping groupRequests(const QList<ApiRequest> &requests) {
    Grouping g;
    for (const ApiRequest &r : requests) {
        if (r.folderId)
            g.byFolder[*r.folderId] << r;
        else
            g.root << r;
    }
    g.servers = RestApiDocService::_collectServers(requests);
    return g;
}

QList<SavedResponse> examplesOf(const ApiRequest &r, const QList<SavedResponse> &examples) {
    QList<SavedResponse> out;
    for (const SavedResponse &e : examples)
        if (e.requestId && *e.requestId == r.id) out << e;
    return out;
}

QString generatedAt(const QDateTime &now) { return now.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

QString plural(const QString &word, qsizetype count) { return count >= 2 ? word + QLatin1Char('s') : word; }

QString statusMark(int code) {
    if (code < 300) return QStringLiteral("✅");
    if (code < 400) return QStringLiteral("↩️");
    return QStringLiteral("❌");
}

QString pathOf(const RestApiDocService::UrlParts &parts) { return parts.path.isEmpty() ? QStringLiteral("/") : parts.path; }

// The lines of a form body: key, ": ", value.
QString formLines(const QList<KV> &fields) {
    QStringList lines;
    for (const KV &f : fields) lines << f.key + QStringLiteral(": ") + f.value;
    return lines.join(QLatin1Char('\n'));
}

bool isForm(const RestApiDocService::ParsedBody &b) {
    return b.mode == QLatin1String("formdata") || b.mode == QLatin1String("urlencoded");
}

class Lines {
public:
    Lines &operator<<(const QString &line) {
        text += line;
        text += QLatin1Char('\n');
        return *this;
    }
    QString text;
};

void writeMdRequest(Lines &md, const ApiRequest &r, const QList<SavedResponse> &examples, int level) {
    const auto parts = RestApiDocService::_splitUrl(r.url);
    const QString path = pathOf(parts);
    md << QString(level, QLatin1Char('#')) + QStringLiteral(" `") + r.method + QStringLiteral("` ") + path << QString();
    const QString name = r.name.trimmed();
    if (!name.isEmpty() && name != path) md << QStringLiteral("**") + name + QStringLiteral("**") << QString();
    md << QStringLiteral("```") << r.method + QLatin1Char(' ') + r.url << QStringLiteral("```") << QString();

    if (!parts.query.isEmpty()) {
        md << QStringLiteral("**Query Parameters**") << QString() << QStringLiteral("| Name | Example |") << QStringLiteral("|------|---------|");
        for (const KV &q : parts.query)
            md << QStringLiteral("| `") + RestApiDocService::_mdCell(q.key) + QStringLiteral("` | ") +
                      (q.value.isEmpty() ? QString() : QLatin1Char('`') + RestApiDocService::_mdCell(q.value) + QLatin1Char('`')) + QStringLiteral(" |");
        md << QString();
    }
    const auto headers = RestApiDocService::_parseHeaders(r.headers);
    if (!headers.isEmpty()) {
        md << QStringLiteral("**Headers**") << QString() << QStringLiteral("| Key | Value | Description |") << QStringLiteral("|-----|-------|-------------|");
        for (const KV &h : headers)
            md << QStringLiteral("| `") + RestApiDocService::_mdCell(h.key) + QStringLiteral("` | ") +
                      (h.value.isEmpty() ? QString() : QLatin1Char('`') + RestApiDocService::_mdCell(h.value) + QLatin1Char('`')) +
                      QStringLiteral(" | ") + RestApiDocService::_mdCell(h.description) + QStringLiteral(" |");
        md << QString();
    }
    md << QStringLiteral("**Example Request**") << QString() << QStringLiteral("```bash") << RestApiDocService::_curl(r) << QStringLiteral("```") << QString();

    const auto body = RestApiDocService::_parseBody(r.body);
    if (!body.isEmpty()) {
        md << QStringLiteral("**Request Body**") << QString();
        if (body.mode == QLatin1String("raw")) {
            md << (body.contentType.contains(QLatin1String("json")) ? QStringLiteral("```json") : QStringLiteral("```text"))
               << RestApiDocService::_pretty(body.raw) << QStringLiteral("```");
        } else if (isForm(body) && !body.fields.isEmpty()) {
            md << QStringLiteral("```") << formLines(body.fields) << QStringLiteral("```");
        }
        md << QString();
    }
    if (!examples.isEmpty()) {
        md << QStringLiteral("**") + plural(QStringLiteral("Example Response"), examples.size()) + QStringLiteral("**") << QString();
        for (const SavedResponse &e : examples) {
            md << statusMark(e.statusCode) + QStringLiteral(" `") + QString::number(e.statusCode) + QStringLiteral("` ") + e.name + QStringLiteral(" *(") +
                      QString::number(e.responseTimeMs) + QStringLiteral("ms)*")
               << QString() << QStringLiteral("```json") << RestApiDocService::_pretty(e.responseBody) << QStringLiteral("```") << QString();
        }
    }
    md << QStringLiteral("---") << QString();
}

QString badgeClass(const QString &upper) {
    static const QStringList known = {QStringLiteral("GET"), QStringLiteral("POST"), QStringLiteral("PUT"), QStringLiteral("PATCH"), QStringLiteral("DELETE")};
    return known.contains(upper) ? QStringLiteral("b-") + upper : QStringLiteral("b-DEF");
}

QString verbColor(const QString &upper) {
    if (upper == QLatin1String("GET")) return QStringLiteral("#10b981");
    if (upper == QLatin1String("POST")) return QStringLiteral("#f59e0b");
    if (upper == QLatin1String("PUT")) return QStringLiteral("#3b82f6");
    if (upper == QLatin1String("PATCH")) return QStringLiteral("#8b5cf6");
    if (upper == QLatin1String("DELETE")) return QStringLiteral("#ef4444");
    return QStringLiteral("#94a3b8");
}

QString statusClass(int code) {
    if (code < 300) return QStringLiteral("s2");
    if (code < 400) return QStringLiteral("s3");
    if (code < 500) return QStringLiteral("s4");
    return QStringLiteral("s5");
}

// Only ASCII letters and digits, so the id is safe in an attribute and a link.
QString opId(const QString &id) {
    QString out = QStringLiteral("op-");
    for (const QChar c : id)
        if (c.unicode() < 0x80 && c.isLetterOrNumber()) out += c;
    return out;
}

QString esc(const QString &text) { return RestApiDocService::_esc(text); }

QString tableHtml(const QStringList &heads, const QList<QStringList> &rows) {
    QString t = QStringLiteral("<table><tr>");
    for (const QString &h : heads) t += QStringLiteral("<th>") + h + QStringLiteral("</th>");
    t += QStringLiteral("</tr>");
    for (const QStringList &row : rows) {
        t += QStringLiteral("<tr>");
        for (const QString &cell : row) t += QStringLiteral("<td>") + esc(cell) + QStringLiteral("</td>");
        t += QStringLiteral("</tr>");
    }
    return t + QStringLiteral("</table>");
}

QString label(const QString &text) { return QStringLiteral("<div class=\"label\">") + text + QStringLiteral("</div>"); }

QString pre(const QString &text) { return QStringLiteral("<pre>") + esc(text) + QStringLiteral("</pre>"); }

QString htmlNavItem(const ApiRequest &r) {
    const QString upper = r.method.toUpper();
    return QStringLiteral("<li><a href=\"#") + opId(r.id) + QStringLiteral("\"><span class=\"verb\" style=\"color:") + verbColor(upper) +
           QStringLiteral("\">") + esc(upper) + QStringLiteral("</span> ") + esc(r.name) + QStringLiteral("</a></li>\n");
}

QString htmlSection(const ApiRequest &r, const QList<SavedResponse> &examples) {
    const QString upper = r.method.toUpper();
    const auto parts = RestApiDocService::_splitUrl(r.url);
    QString h = QStringLiteral("<div class=\"card\" id=\"") + opId(r.id) + QStringLiteral("\">\n<div class=\"card-head\"><span class=\"badge ") +
                badgeClass(upper) + QStringLiteral("\">") + esc(upper) + QStringLiteral("</span><span class=\"name\">") + esc(r.name) +
                QStringLiteral("</span><span class=\"path\">") + esc(pathOf(parts)) + QStringLiteral("</span></div>\n<div class=\"card-body\">\n");
    if (!parts.query.isEmpty()) {
        QList<QStringList> rows;
        for (const KV &q : parts.query) rows << QStringList{q.key, q.value};
        h += label(QStringLiteral("Query Parameters")) + tableHtml({QStringLiteral("Name"), QStringLiteral("Example")}, rows) + QLatin1Char('\n');
    }
    const auto headers = RestApiDocService::_parseHeaders(r.headers);
    if (!headers.isEmpty()) {
        QList<QStringList> rows;
        for (const KV &kv : headers) rows << QStringList{kv.key, kv.value, kv.description};
        h += label(QStringLiteral("Headers")) + tableHtml({QStringLiteral("Key"), QStringLiteral("Value"), QStringLiteral("Description")}, rows) + QLatin1Char('\n');
    }
    h += label(QStringLiteral("Example Request")) + pre(RestApiDocService::_curl(r)) + QLatin1Char('\n');
    const auto body = RestApiDocService::_parseBody(r.body);
    if (!body.isEmpty()) {
        h += label(QStringLiteral("Request Body"));
        if (body.mode == QLatin1String("raw"))
            h += pre(RestApiDocService::_pretty(body.raw));
        else if (isForm(body) && !body.fields.isEmpty())
            h += pre(formLines(body.fields));
        h += QLatin1Char('\n');
    }
    if (!examples.isEmpty()) {
        h += label(plural(QStringLiteral("Example Response"), examples.size())) + QLatin1Char('\n');
        for (const SavedResponse &e : examples) {
            h += QStringLiteral("<div class=\"ex\"><div class=\"ex-head\"><span class=\"st ") + statusClass(e.statusCode) + QStringLiteral("\">") +
                 QString::number(e.statusCode) + QStringLiteral("</span><span>") + esc(e.name) + QStringLiteral("</span><span class=\"ms\">") +
                 QString::number(e.responseTimeMs) + QStringLiteral("ms</span></div>") + pre(RestApiDocService::_pretty(e.responseBody)) +
                 QStringLiteral("</div>\n");
        }
    }
    return h + QStringLiteral("</div>\n</div>\n");
}

const char kPageStyle[] = R"css(*{box-sizing:border-box;margin:0;padding:0}
body{background:#0f1117;color:#e6e9f2;font:14px/1.55 -apple-system,BlinkMacSystemFont,"Segoe UI",Roboto,"Helvetica Neue",Arial,sans-serif;display:flex;min-height:100vh}
code,pre,.path,.server,td{font-family:"SF Mono",Menlo,Consolas,"Liberation Mono",monospace}
#sidebar{width:264px;flex:0 0 264px;position:sticky;top:0;height:100vh;overflow-y:auto;background:#151823;border-right:1px solid #232838;padding:20px 14px}
.sidebar-header h1{font-size:17px;margin-bottom:6px}
.sidebar-header p{color:#94a3b8;font-size:12px;margin-bottom:14px}
#sidebar ul{list-style:none}
#sidebar ul ul{margin:2px 0 8px 10px}
#sidebar li a{display:block;padding:5px 8px;border-radius:6px;color:#e6e9f2;text-decoration:none;font-size:13px;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
#sidebar li a:hover{background:#1e2333}
.verb{display:inline-block;min-width:52px;font-size:10px;font-weight:700}
.nav-folder>span{display:block;color:#94a3b8;font-size:12px;font-weight:600;padding:10px 8px 4px}
#main{flex:1;max-width:1000px;padding:32px 40px;min-width:0}
.hero h1{font-size:26px;margin-bottom:8px}
.hero p{color:#94a3b8;margin-bottom:12px}
.meta{display:flex;gap:18px;color:#94a3b8;font-size:12px;margin-bottom:12px}
.servers{display:flex;flex-wrap:wrap;gap:8px;margin-bottom:20px}
.server{background:#1e2333;border:1px solid #2b3146;border-radius:6px;padding:3px 8px;font-size:12px;color:#6366f1}
.folder-title{font-size:18px;margin:28px 0 12px;color:#e6e9f2}
.card{background:#151823;border:1px solid #232838;border-radius:10px;margin:14px 0;overflow:hidden}
.card-head{display:flex;align-items:center;gap:12px;padding:12px 16px;border-bottom:1px solid #232838}
.badge{font-size:11px;font-weight:700;padding:3px 8px;border-radius:5px}
.b-GET{color:#10b981;background:rgba(16,185,129,.16)}
.b-POST{color:#f59e0b;background:rgba(245,158,11,.16)}
.b-PUT{color:#3b82f6;background:rgba(59,130,246,.16)}
.b-PATCH{color:#8b5cf6;background:rgba(139,92,246,.16)}
.b-DELETE{color:#ef4444;background:rgba(239,68,68,.16)}
.b-DEF{color:#6b7280;background:rgba(107,114,128,.16)}
.name{font-weight:600}
.path{color:#94a3b8;font-size:13px;overflow-wrap:anywhere}
.card-body{padding:8px 16px 16px}
.label{color:#6366f1;font-size:11px;font-weight:700;text-transform:uppercase;letter-spacing:.06em;margin:14px 0 6px}
table{width:100%;border-collapse:collapse;font-size:13px}
th{text-align:left;color:#94a3b8;font-weight:600;border-bottom:1px solid #2b3146;padding:5px 8px}
td{border-bottom:1px solid #1e2333;padding:5px 8px;overflow-wrap:anywhere}
pre{background:#0b0d13;border:1px solid #232838;border-radius:8px;padding:12px;font-size:12.5px;overflow-x:auto;white-space:pre}
.ex{margin:8px 0}
.ex-head{display:flex;align-items:center;gap:10px;margin-bottom:6px;font-size:13px}
.ms{margin-left:auto;color:#94a3b8;font-size:12px}
.st{font-weight:700;font-size:12px;padding:2px 7px;border-radius:5px}
.s2{color:#10b981;background:rgba(16,185,129,.16)}
.s3{color:#f59e0b;background:rgba(245,158,11,.16)}
.s4,.s5{color:#ef4444;background:rgba(239,68,68,.16)}
)css";
} // namespace

QString RestApiDocService::markdown(const ApiCollection &collection, const QList<SavedResponse> &examples,
                                    const QList<ApiFolder> &folders, const QList<ApiRequest> &requests, const QDateTime &now) {
    const Grouping g = groupRequests(requests);
    Lines md;
    md << QStringLiteral("# ") + collection.name << QString();
    const QString description = collection.description.value_or(QString()).trimmed();
    if (!description.isEmpty()) md << QStringLiteral("> ") + description << QString();
    md << QStringLiteral("| | |") << QStringLiteral("|---|---|") << QStringLiteral("| **Endpoints** | ") + QString::number(requests.size()) + QStringLiteral(" |")
       << QStringLiteral("| **Folders** | ") + QString::number(folders.size()) + QStringLiteral(" |")
       << QStringLiteral("| **Generated** | ") + generatedAt(now) + QStringLiteral(" |") << QString();
    if (!g.servers.isEmpty()) {
        md << QStringLiteral("**") + plural(QStringLiteral("Base URL"), g.servers.size()) + QStringLiteral("**") << QString();
        for (const QString &s : g.servers) md << QStringLiteral("- `") + s + QLatin1Char('`');
        md << QString();
    }
    md << QStringLiteral("---") << QString();
    for (const ApiRequest &r : g.root) writeMdRequest(md, r, examplesOf(r, examples), 3);
    // Top-level folders first, then the sub-folders, each under a heading of its own.
    for (const bool topLevel : {true, false}) {
        for (const ApiFolder &f : folders) {
            if (f.parentFolderId.has_value() == topLevel) continue;
            const auto inFolder = g.byFolder.value(f.id);
            if (inFolder.isEmpty()) continue;
            md << QStringLiteral("## ") + f.name << QString();
            for (const ApiRequest &r : inFolder) writeMdRequest(md, r, examplesOf(r, examples), 3);
        }
    }
    md << QStringLiteral("*Generated by Wrenfold REST Client*");
    return md.text;
}

QString RestApiDocService::html(const ApiCollection &collection, const QList<SavedResponse> &examples,
                                const QList<ApiFolder> &folders, const QList<ApiRequest> &requests, const QDateTime &now) {
    const Grouping g = groupRequests(requests);
    const QString name = esc(collection.name);
    const QString description = collection.description.value_or(QString()).trimmed();
    const QString descriptionP = description.isEmpty() ? QString() : QStringLiteral("<p>") + esc(description) + QStringLiteral("</p>");

    QString nav, cards;
    for (const ApiRequest &r : g.root) {
        nav += htmlNavItem(r);
        cards += htmlSection(r, examplesOf(r, examples));
    }
    for (const ApiFolder &f : folders) {
        const auto inFolder = g.byFolder.value(f.id);
        if (inFolder.isEmpty()) continue;
        nav += QStringLiteral("<li class=\"nav-folder\"><span>📁 ") + esc(f.name) + QStringLiteral("</span><ul>\n");
        cards += QStringLiteral("<h2 class=\"folder-title\">📁 ") + esc(f.name) + QStringLiteral("</h2>\n");
        for (const ApiRequest &r : inFolder) {
            nav += htmlNavItem(r);
            cards += htmlSection(r, examplesOf(r, examples));
        }
        nav += QStringLiteral("</ul></li>\n");
    }
    QString servers;
    if (!g.servers.isEmpty()) {
        servers = QStringLiteral("<div class=\"servers\">");
        for (const QString &s : g.servers) servers += QStringLiteral("<span class=\"server\">") + esc(s) + QStringLiteral("</span>");
        servers += QStringLiteral("</div>");
    }

    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n<title>") +
           name + QStringLiteral(" — API Docs</title>\n<style>\n") + QString::fromUtf8(kPageStyle) +
           QStringLiteral("</style>\n</head>\n<body>\n<nav id=\"sidebar\">\n<div class=\"sidebar-header\"><h1>") + name + QStringLiteral("</h1>") +
           descriptionP + QStringLiteral("</div>\n<ul>\n") + nav + QStringLiteral("</ul>\n</nav>\n<main id=\"main\">\n<div class=\"hero\"><h1>") + name +
           QStringLiteral("</h1>") + descriptionP + QStringLiteral("<div class=\"meta\"><span>") + QString::number(requests.size()) +
           QStringLiteral(" Endpoints</span><span>") + QString::number(folders.size()) + QStringLiteral(" Folders</span><span>Generated ") +
           generatedAt(now) + QStringLiteral("</span></div>") + servers + QStringLiteral("</div>\n") + cards +
           QStringLiteral("</main>\n</body>\n</html>\n");
}
