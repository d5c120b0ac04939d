#include "presentation/screens/markdown/markdown_gfm.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <QHash>
#include <QStringList>
#include <vector>

namespace mdview {
namespace {

constexpr int kGfmOptions = CMARK_OPT_FOOTNOTES | CMARK_OPT_UNSAFE;

QString gfmLiteral(cmark_node *node) { return QString::fromUtf8(cmark_node_get_literal(node)); }

// Raw HTML in the preview is shown as the text it is (the pane is no browser).
void gfmHtmlToText(cmark_node *root) {
    std::vector<cmark_node *> html;
    cmark_iter *it = cmark_iter_new(root);
    for (cmark_event_type ev; (ev = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
        cmark_node *n = cmark_iter_get_node(it);
        const cmark_node_type type = cmark_node_get_type(n);
        if (ev == CMARK_EVENT_ENTER && (type == CMARK_NODE_HTML_INLINE || type == CMARK_NODE_HTML_BLOCK)) html.push_back(n);
    }
    cmark_iter_free(it);
    for (cmark_node *n : html) {
        const bool block = cmark_node_get_type(n) == CMARK_NODE_HTML_BLOCK;
        cmark_node *text = cmark_node_new(CMARK_NODE_TEXT);
        QByteArray literal = cmark_node_get_literal(n) ? QByteArray(cmark_node_get_literal(n)) : QByteArray();
        if (block && literal.endsWith('\n')) literal.chop(1);
        cmark_node_set_literal(text, literal.constData());
        if (block) {
            cmark_node *para = cmark_node_new(CMARK_NODE_PARAGRAPH);
            cmark_node_append_child(para, text);
            cmark_node_replace(n, para);
        } else {
            cmark_node_replace(n, text);
        }
        cmark_node_free(n);
    }
}

bool gfmImagesOnly(cmark_node *para, QList<PreviewBlock> &images) {
    QList<PreviewBlock> found;
    for (cmark_node *c = cmark_node_first_child(para); c; c = cmark_node_next(c)) {
        switch (cmark_node_get_type(c)) {
        case CMARK_NODE_IMAGE: {
            PreviewBlock b;
            b.kind = PreviewBlock::Kind::image;
            b.url = QString::fromUtf8(cmark_node_get_url(c));
            b.title = QString::fromUtf8(cmark_node_get_title(c));
            found.append(b);
            break;
        }
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            break;
        case CMARK_NODE_TEXT:
            if (!gfmLiteral(c).trimmed().isEmpty()) return false;
            break;
        default:
            return false;
        }
    }
    if (found.isEmpty()) return false;
    images += found;
    return true;
}

QString gfmTaskBoxes(QString html) {
    html.replace(QStringLiteral("<input type=\"checkbox\" checked=\"\" disabled=\"\" /> "), QStringLiteral("\u2611 "));
    html.replace(QStringLiteral("<input type=\"checkbox\" disabled=\"\" /> "), QStringLiteral("\u2610 "));
    return html;
}

} // namespace

GfmDocument::GfmDocument(const QString &markdown) {
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    (void)registered;
    m_parser = cmark_parser_new(kGfmOptions);
    for (const char *name : {"table", "strikethrough", "autolink", "tasklist"}) {
        if (cmark_syntax_extension *ext = cmark_find_syntax_extension(name)) cmark_parser_attach_syntax_extension(m_parser, ext);
    }
    const QByteArray bytes = markdown.toUtf8();
    cmark_parser_feed(m_parser, bytes.constData(), size_t(bytes.size()));
    m_root = cmark_parser_finish(m_parser);
}

GfmDocument::~GfmDocument() {
    if (m_root) cmark_node_free(m_root);
    if (m_parser) cmark_parser_free(m_parser);
}

QString GfmDocument::renderHtml(cmark_node *node) const {
    char *html = cmark_render_html(node ? node : m_root, kGfmOptions, cmark_parser_get_syntax_extensions(m_parser));
    if (!html) return {};
    const QString out = QString::fromUtf8(html);
    cmark_get_default_mem_allocator()->free(html);
    return out;
}

QList<PreviewBlock> previewBlocks(const QString &markdown) {
    QList<PreviewBlock> blocks;
    GfmDocument doc(markdown);
    if (!doc.root()) return blocks;
    gfmHtmlToText(doc.root());
    // Ordinary blocks gather under documents of their own, kept alive with the tree until the
    // end, since footnote references point at their definitions.
    std::vector<cmark_node *> runs;
    cmark_node *run = nullptr;
    auto closeRun = [&] {
        if (!run) return;
        PreviewBlock b;
        b.html = gfmTaskBoxes(doc.renderHtml(run));
        blocks.append(b);
        run = nullptr;
    };
    cmark_node *next = nullptr;
    for (cmark_node *n = cmark_node_first_child(doc.root()); n; n = next) {
        next = cmark_node_next(n);
        const cmark_node_type type = cmark_node_get_type(n);
        if (type == CMARK_NODE_CODE_BLOCK) {
            closeRun();
            PreviewBlock b;
            b.kind = PreviewBlock::Kind::code;
            const QString info = QString::fromUtf8(cmark_node_get_fence_info(n)).trimmed();
            const QString word = info.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('\t'), 0, 0);
            if (!word.isEmpty()) b.codeClass = QStringLiteral("language-") + word;
            b.code = gfmLiteral(n);
            blocks.append(b);
            continue;
        }
        if (type == CMARK_NODE_PARAGRAPH) {
            QList<PreviewBlock> images;
            if (gfmImagesOnly(n, images)) {
                closeRun();
                blocks += images;
                continue;
            }
        }
        if (!run) {
            run = cmark_node_new(CMARK_NODE_DOCUMENT);
            runs.push_back(run);
        }
        cmark_node_append_child(run, n);
    }
    closeRun();
    for (cmark_node *r : runs) cmark_node_free(r);
    return blocks;
}

CodeElement codeElement(const QString &classAttribute, const QString &content) {
    CodeElement e;
    const QString language = classAttribute.startsWith(QStringLiteral("language-")) ? classAttribute.mid(9) : QString();
    if (language.isEmpty() && !content.contains(QLatin1Char('\n'))) {
        e.content = content;
        return e;
    }
    e.highlighted = true;
    e.language = language.isEmpty() ? QStringLiteral("plaintext") : language;
    e.content = content.endsWith(QLatin1Char('\n')) ? content.chopped(1) : content;
    return e;
}

QString highlightLanguage(const QString &fenceWord) {
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("js"), QStringLiteral("javascript")},   {QStringLiteral("jsx"), QStringLiteral("javascript")},
        {QStringLiteral("mjs"), QStringLiteral("javascript")},  {QStringLiteral("node"), QStringLiteral("javascript")},
        {QStringLiteral("ts"), QStringLiteral("typescript")},   {QStringLiteral("tsx"), QStringLiteral("typescript")},
        {QStringLiteral("py"), QStringLiteral("python")},       {QStringLiteral("sh"), QStringLiteral("bash")},
        {QStringLiteral("shell"), QStringLiteral("bash")},      {QStringLiteral("zsh"), QStringLiteral("bash")},
        {QStringLiteral("console"), QStringLiteral("bash")},    {QStringLiteral("yml"), QStringLiteral("yaml")},
        {QStringLiteral("html"), QStringLiteral("xml")},        {QStringLiteral("htm"), QStringLiteral("xml")},
        {QStringLiteral("svg"), QStringLiteral("xml")},         {QStringLiteral("md"), QStringLiteral("markdown")},
        {QStringLiteral("kt"), QStringLiteral("kotlin")},       {QStringLiteral("kts"), QStringLiteral("kotlin")},
        {QStringLiteral("rb"), QStringLiteral("ruby")},         {QStringLiteral("rs"), QStringLiteral("rust")},
        {QStringLiteral("golang"), QStringLiteral("go")},       {QStringLiteral("c++"), QStringLiteral("cpp")},
        {QStringLiteral("cc"), QStringLiteral("cpp")},          {QStringLiteral("h"), QStringLiteral("c")},
        {QStringLiteral("hpp"), QStringLiteral("cpp")},         {QStringLiteral("patch"), QStringLiteral("diff")},
        {QStringLiteral("gql"), QStringLiteral("graphql")},     {QStringLiteral("toml"), QStringLiteral("ini")},
    };
    const QString lower = fenceWord.toLower();
    return aliases.value(lower, lower);
}

} // namespace mdview
