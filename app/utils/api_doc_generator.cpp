#include "utils/api_doc_generator.h"

#include <QHash>
#include <QRegularExpression>

#include "core/utils/json.h"
#include "domain/services/api_workspace/rest_api_doc_service.h"

namespace {
QString esc(const QString &text) { return RestApiDocService::_esc(text); }

struct HeaderRow {
    QString key, value, description;
};

// A member as the older readers print it; `missing` stands for an absent or null member.
QString shownText(const Json &obj, const char *key, const QString &missing) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return missing;
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : json::dump(*it);
}

QList<HeaderRow> headerRows(const QString &text) {
    QList<HeaderRow> rows;
    const auto parsed = json::parse(text);
    if (!parsed || !parsed->is_array()) return rows;
    for (const Json &row : *parsed) {
        if (!row.is_object()) continue;
        const auto key = row.find("key");
        const auto disabled = row.find("disabled");
        if (key == row.end() || key->is_null() || (disabled != row.end() && disabled->is_boolean() && disabled->get<bool>())) continue;
        rows << HeaderRow{shownText(row, "key", {}), shownText(row, "value", {}), shownText(row, "description", {})};
    }
    return rows;
}

struct ShownBody {
    bool shown = false;
    QString mode;     // the body object's; empty for a body text that is not JSON
    bool pagePlain = false; // the page shows the whole stored text under the plain label
    QString markdown; // the text under the Markdown heading
    QString language; // the Markdown fence's
    QString html;     // the text of the page's block
};

ShownBody shownBody(const QString &text) {
    ShownBody b;
    const auto parsed = json::parse(text);
    if (!parsed) {
        if (text.isEmpty()) return b;
        b.shown = true;
        b.markdown = b.html = text;
        b.language = QStringLiteral("json");
        return b;
    }
    if (!parsed->is_object()) return b;
    const auto mode = parsed->find("mode");
    if (mode == parsed->end() || !mode->is_string()) return b;
    b.mode = QString::fromStdString(mode->get<std::string>());
    if (b.mode == QLatin1String("raw")) {
        const QString raw = shownText(*parsed, "raw", QStringLiteral("{}"));
        const auto value = json::parse(raw);
        b.shown = true;
        b.language = QStringLiteral("json");
        b.markdown = value ? json::dump(*value, 2) : raw;
        b.pagePlain = !value;
        b.html = value ? b.markdown : text;
    } else if (b.mode == QLatin1String("formdata") || b.mode == QLatin1String("urlencoded")) {
        const bool form = b.mode == QLatin1String("formdata");
        QStringList parts;
        const auto list = parsed->find(b.mode.toStdString());
        if (list != parsed->end() && list->is_array()) {
            for (const Json &e : *list) {
                if (!e.is_object()) continue;
                parts << shownText(e, "key", QStringLiteral("null")) + (form ? QStringLiteral(": ") : QStringLiteral("=")) +
                             shownText(e, "value", QStringLiteral("null"));
            }
        }
        b.shown = true;
        b.language = QStringLiteral("text");
        b.markdown = b.html = parts.join(form ? QStringLiteral("\n") : QStringLiteral("&"));
    }
    return b;
}

QList<SavedResponse> examplesFor(const ApiRequest &r, const QList<SavedResponse> &examples) {
    QList<SavedResponse> out;
    for (const SavedResponse &e : examples)
        if (e.requestId && *e.requestId == r.id) out << e;
    return out;
}

struct Layout {
    QList<ApiRequest> root;
    QHash<QString, QList<ApiRequest>> byFolder;
    QList<ApiFolder> topLevel;
};

Layout layoutOf(const QList<ApiFolder> &folders, const QList<ApiRequest> &requests) {
    Layout l;
    for (const ApiRequest &r : requests) {
        if (r.folderId)
            l.byFolder[*r.folderId] << r;
        else
            l.root << r;
    }
    for (const ApiFolder &f : folders)
        if (!f.parentFolderId) l.topLevel << f;
    return l;
}

QString stamp(const QDateTime &now) { return now.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

bool isJsonText(const QString &text) { return json::parse(text).has_value(); }

class MdLines {
public:
    MdLines &operator<<(const QString &line) {
        text += line;
        text += QLatin1Char('\n');
        return *this;
    }
    QString text;
};

QString mdBadge(const QString &method) { return QLatin1Char('`') + method + QLatin1Char('`'); }

QString tocEntry(const ApiRequest &r) {
    return QStringLiteral("- [") + mdBadge(r.method) + QStringLiteral("] [") + r.name + QStringLiteral("](#") +
           ApiDocGenerator::_anchor(r.method, r.name) + QLatin1Char(')');
}

QString exampleMark(int code) {
    if (code < 300) return QStringLiteral("✅");
    if (code < 400) return QStringLiteral("↩️");
    return QStringLiteral("❌");
}

void writeMdRequest(MdLines &md, const ApiRequest &r, const QList<SavedResponse> &examples, int level = 2) {
    md << QString(level, QLatin1Char('#')) + QLatin1Char(' ') + mdBadge(r.method) + QLatin1Char(' ') + r.name << QString();
    md << QStringLiteral("```") << r.method + QStringLiteral("  ") + r.url << QStringLiteral("```") << QString();
    const auto headers = headerRows(r.headers);
    if (!headers.isEmpty()) {
        md << QStringLiteral("**Headers**") << QString() << QStringLiteral("| Key | Value | Description |") << QStringLiteral("|-----|-------|-------------|");
        for (const HeaderRow &h : headers)
            md << QStringLiteral("| `") + RestApiDocService::_mdCell(h.key) + QStringLiteral("` | `") + RestApiDocService::_mdCell(h.value) +
                      QStringLiteral("` | ") + RestApiDocService::_mdCell(h.description) + QStringLiteral(" |");
        md << QString();
    }
    const ShownBody body = shownBody(r.body);
    if (body.shown) {
        md << (body.mode.isEmpty() ? QStringLiteral("**Request Body**") : QStringLiteral("**Request Body** *(") + body.mode + QStringLiteral(")*")) << QString()
           << QStringLiteral("```") + body.language << body.markdown << QStringLiteral("```") << QString();
    }
    if (!examples.isEmpty()) {
        md << QStringLiteral("**Examples / Responses**") << QString();
        for (const SavedResponse &e : examples) {
            const bool json = isJsonText(e.responseBody);
            md << QStringLiteral("<details>")
               << QStringLiteral("<summary>") + exampleMark(e.statusCode) + QStringLiteral(" <code>") + QString::number(e.statusCode) +
                      QStringLiteral("</code> — ") + e.name + QStringLiteral(" *(") + QString::number(e.responseTimeMs) + QStringLiteral("ms)*</summary>")
               << QString() << (json ? QStringLiteral("```json") : QStringLiteral("```text")) << RestApiDocService::_pretty(e.responseBody)
               << QStringLiteral("```") << QString() << QStringLiteral("</details>") << QString();
        }
    }
    md << QStringLiteral("---") << QString();
}

QString withoutHyphens(const QString &id) {
    QString out = id;
    return out.remove(QLatin1Char('-'));
}

QString statusClassOf(int code) {
    if (code < 300) return QStringLiteral("s2xx");
    if (code < 400) return QStringLiteral("s3xx");
    return QStringLiteral("s4xx");
}

QString copyBlock(const QString &id, const QString &text) {
    const QString eid = esc(id);
    return QStringLiteral("<pre id=\"") + eid + QStringLiteral("\"><button class=\"copy-btn\" data-target=\"") + eid +
           QStringLiteral("\">Copy</button>") + esc(text) + QStringLiteral("</pre>\n");
}

QString navItem(const ApiRequest &r) {
    return QStringLiteral("<li data-name=\"") + esc(r.name.toLower()) + QStringLiteral("\"><a href=\"#req-") + esc(withoutHyphens(r.id)) +
           QStringLiteral("\"><span style=\"color:") + ApiDocGenerator::_methodColor(r.method) +
           QStringLiteral(";font-weight:700;font-size:10px;display:inline-block;min-width:42px\">") + esc(r.method) +
           QStringLiteral("</span>") + esc(r.name) + QStringLiteral("</a></li>\n");
}

QString requestSection(const ApiRequest &r, const QList<SavedResponse> &examples) {
    const QString cardId = QStringLiteral("req-") + withoutHyphens(r.id);
    const auto headers = headerRows(r.headers);
    const ShownBody body = shownBody(r.body);
    const bool hasBody = !headers.isEmpty() || body.shown || !examples.isEmpty();

    QString h = QStringLiteral("<div class=\"req-card\" id=\"") + esc(cardId) + QStringLiteral("\">\n<div class=\"req-header") +
                (hasBody ? QStringLiteral(" has-body") : QString()) + QStringLiteral("\"><span class=\"method-badge ") + esc(r.method) +
                QStringLiteral("\">") + esc(r.method) + QStringLiteral("</span><span class=\"req-name\">") + esc(r.name) +
                QStringLiteral("</span><span class=\"req-url\">") + esc(r.url) + QStringLiteral("</span>") +
                (hasBody ? QStringLiteral("<span class=\"chevron\">▼</span>") : QString()) + QStringLiteral("</div>\n");
    if (!hasBody) return h + QStringLiteral("</div>\n");

    h += QStringLiteral("<div class=\"req-body\">\n");
    if (!headers.isEmpty()) {
        h += QStringLiteral("<p class=\"section-label\">Headers</p>\n<table><thead><tr><th>Key</th><th>Value</th><th>Description</th></tr></thead><tbody>\n");
        for (const HeaderRow &row : headers)
            h += QStringLiteral("<tr><td>") + esc(row.key) + QStringLiteral("</td><td>") + esc(row.value) + QStringLiteral("</td><td>") +
                 esc(row.description) + QStringLiteral("</td></tr>\n");
        h += QStringLiteral("</tbody></table>\n");
    }
    if (body.shown) {
        const QString labelText = body.mode.isEmpty() || body.pagePlain ? QStringLiteral("Request Body") : QStringLiteral("Request Body (") + esc(body.mode) + QLatin1Char(')');
        h += QStringLiteral("<p class=\"section-label\">") + labelText + QStringLiteral("</p>\n") + copyBlock(cardId + QStringLiteral("_body"), body.html);
    }
    if (!examples.isEmpty()) {
        h += QStringLiteral("<p class=\"section-label\">Examples / Responses</p>\n");
        for (const SavedResponse &e : examples) {
            h += QStringLiteral("<div class=\"example-card\"><div class=\"example-header\"><span class=\"status-badge ") + statusClassOf(e.statusCode) +
                 QStringLiteral("\">") + QString::number(e.statusCode) + QStringLiteral("</span><span style=\"font-weight:600\">") + esc(e.name) +
                 QStringLiteral("</span><span style=\"margin-left:auto;color:#94a3b8\">") + QString::number(e.responseTimeMs) +
                 QStringLiteral("ms</span></div>\n") + copyBlock(cardId + QStringLiteral("_ex") + withoutHyphens(e.id), RestApiDocService::_pretty(e.responseBody)) +
                 QStringLiteral("</div>\n");
        }
    }
    return h + QStringLiteral("</div>\n</div>\n");
}

const char kGeneratorStyle[] = R"css(*{box-sizing:border-box;margin:0;padding:0}
body{background:#0f1117;color:#e2e8f0;font:14px/1.6 Inter,-apple-system,BlinkMacSystemFont,"Segoe UI",Roboto,Arial,sans-serif;display:flex;min-height:100vh}
pre,code,.req-url{font-family:"Fira Code","SF Mono",Menlo,Consolas,"Liberation Mono",monospace}
#sidebar{width:260px;flex:0 0 260px;position:sticky;top:0;height:100vh;overflow-y:auto;background:#161a24;border-right:1px solid #252b3b;padding:20px 14px}
.sidebar-header h1{font-size:17px;margin-bottom:6px}
.sidebar-header p{color:#94a3b8;font-size:12px;margin-bottom:12px}
#search{width:100%;padding:8px 10px;border-radius:8px;border:1px solid #2d3448;background:#0f1117;color:#e2e8f0;font:inherit;font-size:13px;margin-bottom:14px}
#search:focus{outline:none;border-color:#6366f1}
.nav-label{color:#94a3b8;font-size:11px;font-weight:600;text-transform:uppercase;letter-spacing:.08em;margin-bottom:6px}
#nav-list,#nav-list ul{list-style:none}
#nav-list ul{margin:2px 0 8px 10px}
#nav-list a{display:flex;align-items:center;gap:6px;padding:5px 8px;border-radius:6px;color:#e2e8f0;text-decoration:none;font-size:13px;overflow:hidden;white-space:nowrap}
#nav-list a:hover{background:#1f2433}
.folder-label{display:block;color:#94a3b8;font-size:12px;font-weight:600;padding:10px 8px 4px}
#main{flex:1;max-width:960px;margin:0 auto;padding:32px 40px;min-width:0}
.collection-hero h1{font-size:26px;margin-bottom:8px}
.collection-hero p{color:#94a3b8;margin-bottom:12px}
.meta{display:flex;flex-wrap:wrap;gap:16px;margin-bottom:24px}
.meta-item{color:#94a3b8;font-size:12px;background:#161a24;border:1px solid #252b3b;border-radius:999px;padding:4px 12px}
.folder-section{margin-top:28px}
.folder-title{font-size:18px;margin-bottom:12px}
.req-card{background:#161a24;border:1px solid #252b3b;border-radius:10px;margin:12px 0;overflow:hidden}
.req-header{display:flex;align-items:center;gap:12px;padding:12px 16px;cursor:default}
.req-header.has-body{cursor:pointer}
.req-header.has-body:hover{background:#1b2030}
.method-badge{font-size:11px;font-weight:700;padding:3px 8px;border-radius:5px;min-width:58px;text-align:center}
.method-badge.GET{color:#10b981;background:rgba(16,185,129,.15)}
.method-badge.POST{color:#f59e0b;background:rgba(245,158,11,.15)}
.method-badge.PUT{color:#6366f1;background:rgba(99,102,241,.15)}
.method-badge.PATCH{color:#8b5cf6;background:rgba(139,92,246,.15)}
.method-badge.DELETE{color:#ef4444;background:rgba(239,68,68,.15)}
.req-name{font-weight:600}
.req-url{color:#94a3b8;font-size:12.5px;overflow:hidden;text-overflow:ellipsis;white-space:nowrap;flex:1;min-width:0}
.chevron{color:#94a3b8;font-size:11px}
.req-body{display:none;padding:4px 16px 16px;border-top:1px solid #252b3b}
.req-body.open{display:block}
.section-label{color:#6366f1;font-size:11px;font-weight:700;text-transform:uppercase;letter-spacing:.06em;margin:14px 0 6px}
table{width:100%;border-collapse:collapse;font-size:13px}
th{text-align:left;color:#94a3b8;font-weight:600;border-bottom:1px solid #2d3448;padding:5px 8px}
td{border-bottom:1px solid #1f2433;padding:5px 8px;overflow-wrap:anywhere;font-family:"Fira Code",Menlo,Consolas,monospace}
pre{position:relative;min-height:46px;background:#0b0d13;border:1px solid #252b3b;border-radius:8px;padding:12px 64px 12px 12px;font-size:12.5px;overflow-x:auto;white-space:pre}
.copy-btn{position:absolute;top:8px;right:8px;background:#252b3b;color:#e2e8f0;border:none;border-radius:5px;padding:3px 9px;font:inherit;font-size:11px;cursor:pointer}
.copy-btn:hover{background:#6366f1}
.example-card{margin:8px 0}
.example-header{display:flex;align-items:center;gap:10px;margin-bottom:6px;font-size:13px}
.status-badge{font-weight:700;font-size:12px;padding:2px 7px;border-radius:5px}
.s2xx{color:#10b981;background:rgba(16,185,129,.15)}
.s3xx{color:#f59e0b;background:rgba(245,158,11,.15)}
.s4xx,.s5xx{color:#ef4444;background:rgba(239,68,68,.15)}
)css";

// Reads no text of the collection: ids come from data attributes, handlers are bound here.
const char kGeneratorScript[] = R"js(function filterNav(q){q=q.toLowerCase();document.querySelectorAll('#nav-list li[data-name]').forEach(function(li){li.style.display=li.getAttribute('data-name').indexOf(q)>=0?'':'none';});}
function copyCode(id,btn){var el=document.getElementById(id);if(!el)return;navigator.clipboard.writeText(el.textContent).then(function(){btn.textContent='Copied!';setTimeout(function(){btn.textContent='Copy';},1500);});}
function toggleCard(head){var body=head.nextElementSibling;if(!body)return;var open=body.classList.toggle('open');var ch=head.querySelector('.chevron');if(ch)ch.textContent=open?'▲':'▼';}
document.querySelectorAll('.req-header.has-body').forEach(function(h){h.addEventListener('click',function(){toggleCard(h);});});
document.querySelectorAll('.copy-btn').forEach(function(b){b.addEventListener('click',function(e){e.stopPropagation();copyCode(b.getAttribute('data-target'),b);});});
document.getElementById('search').addEventListener('input',function(e){filterNav(e.target.value);});
window.addEventListener('load',function(){var b=document.querySelector('.req-body');if(b)b.classList.add('open');var c=document.querySelector('.chevron');if(c)c.textContent='▲';});
)js";
} // namespace

QString ApiDocGenerator::_anchor(const QString &method, const QString &name) {
    static const QRegularExpression dropped(QStringLiteral("[^A-Za-z0-9_\\s-]"), QRegularExpression::UseUnicodePropertiesOption);
    QString a = (method + QLatin1Char(' ') + name).toLower();
    a.remove(dropped);
    return a.replace(QLatin1Char(' '), QLatin1Char('-'));
}

QString ApiDocGenerator::_methodColor(const QString &method) {
    if (method == QLatin1String("GET")) return QStringLiteral("#10b981");
    if (method == QLatin1String("POST")) return QStringLiteral("#f59e0b");
    if (method == QLatin1String("PUT")) return QStringLiteral("#6366f1");
    if (method == QLatin1String("PATCH")) return QStringLiteral("#8b5cf6");
    if (method == QLatin1String("DELETE")) return QStringLiteral("#ef4444");
    return QStringLiteral("#94a3b8");
}

QString ApiDocGenerator::generateMarkdown(const ApiCollection &collection, const QList<SavedResponse> &examples,
                                          const QList<ApiFolder> &folders, const QList<ApiRequest> &requests, const QDateTime &now) {
    const Layout l = layoutOf(folders, requests);
    MdLines md;
    md << QStringLiteral("# ") + collection.name;
    const QString description = collection.description.value_or(QString());
    if (!description.isEmpty()) md << QString() << QStringLiteral("> ") + description;
    md << QString() << QStringLiteral("| | |") << QStringLiteral("|---|---|")
       << QStringLiteral("| **Total Endpoints** | ") + QString::number(requests.size()) + QStringLiteral(" |")
       << QStringLiteral("| **Folders** | ") + QString::number(folders.size()) + QStringLiteral(" |")
       << QStringLiteral("| **Generated** | ") + stamp(now) + QStringLiteral(" |") << QString() << QStringLiteral("---") << QString();

    md << QStringLiteral("## 📋 Table of Contents") << QString();
    for (const ApiRequest &r : l.root) md << tocEntry(r);
    for (const ApiFolder &f : l.topLevel) {
        md << QStringLiteral("- **📁 ") + f.name + QStringLiteral("**");
        for (const ApiRequest &r : l.byFolder.value(f.id)) md << QStringLiteral("  ") + tocEntry(r);
    }
    md << QString() << QStringLiteral("---") << QString();

    for (const ApiRequest &r : l.root) writeMdRequest(md, r, examplesFor(r, examples));
    for (const ApiFolder &f : l.topLevel) {
        md << QStringLiteral("## 📁 ") + f.name << QString();
        for (const ApiRequest &r : l.byFolder.value(f.id)) writeMdRequest(md, r, examplesFor(r, examples), 3);
    }
    md << QStringLiteral("---") << QStringLiteral("*Generated by Wrenfold REST Client*");
    return md.text;
}

QString ApiDocGenerator::generate(const ApiCollection &collection, const QList<SavedResponse> &examples,
                                  const QList<ApiFolder> &folders, const QList<ApiRequest> &requests, const QDateTime &now) {
    const Layout l = layoutOf(folders, requests);
    const QString name = esc(collection.name);
    const QString description = collection.description.value_or(QString());
    const QString descriptionP = description.isEmpty() ? QString() : QStringLiteral("<p>") + esc(description) + QStringLiteral("</p>");

    QString nav, cards;
    for (const ApiRequest &r : l.root) {
        nav += navItem(r);
        cards += requestSection(r, examplesFor(r, examples));
    }
    for (const ApiFolder &f : l.topLevel) {
        const auto inFolder = l.byFolder.value(f.id);
        nav += QStringLiteral("<li class=\"nav-folder\"><span class=\"folder-label\">📁 ") + esc(f.name) + QStringLiteral("</span><ul>\n");
        cards += QStringLiteral("<div class=\"folder-section\">\n<h2 class=\"folder-title\">📁 ") + esc(f.name) + QStringLiteral("</h2>\n");
        for (const ApiRequest &r : inFolder) {
            nav += navItem(r);
            cards += requestSection(r, examplesFor(r, examples));
        }
        nav += QStringLiteral("</ul></li>\n");
        cards += QStringLiteral("</div>\n");
    }

    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"id\">\n<head>\n<meta charset=\"UTF-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n<title>") +
           name + QStringLiteral(" — API Docs</title>\n<style>\n") + QString::fromUtf8(kGeneratorStyle) +
           QStringLiteral("</style>\n<link rel=\"stylesheet\" href=\"https://fonts.bunny.net/css?family=inter:400,500,600,700|fira-code:400,500\">\n"
                          "</head>\n<body>\n<nav id=\"sidebar\">\n<div class=\"sidebar-header\"><h1>") +
           name + QStringLiteral("</h1>") + descriptionP +
           QStringLiteral("</div>\n<input id=\"search\" type=\"text\" placeholder=\"🔍 Cari endpoint...\" autocomplete=\"off\">\n"
                          "<p class=\"nav-label\">Endpoints</p>\n<ul id=\"nav-list\">\n") +
           nav + QStringLiteral("</ul>\n</nav>\n<main id=\"main\">\n<div class=\"collection-hero\"><h1>") + name + QStringLiteral("</h1>") + descriptionP +
           QStringLiteral("<div class=\"meta\"><span class=\"meta-item\">📦 ") + QString::number(requests.size()) +
           QStringLiteral(" Endpoints</span><span class=\"meta-item\">📁 ") + QString::number(folders.size()) +
           QStringLiteral(" Folders</span><span class=\"meta-item\">🕐 Generated ") + stamp(now) + QStringLiteral("</span></div></div>\n") + cards +
           QStringLiteral("</main>\n<script>\n") + QString::fromUtf8(kGeneratorScript) + QStringLiteral("</script>\n</body>\n</html>\n");
}
