#include "presentation/screens/markdown/markdown_preview.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/syntax_highlighter.h"
#include "domain/services/db/http_call.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "presentation/widgets/table_tool_support.h"

namespace mdview {
namespace {

constexpr qreal mdpvPoints(qreal px) { return px * 0.75; }
constexpr int kMdpvImageTimeoutMs = 20000;
constexpr qint64 kMdpvImageMaxBytes = 32LL * 1024 * 1024;

QColor mdpvOver(const QColor &top, qreal opacity, const QColor &under) {
    return QColor::fromRgbF(top.redF() * opacity + under.redF() * (1 - opacity), top.greenF() * opacity + under.greenF() * (1 - opacity),
                            top.blueF() * opacity + under.blueF() * (1 - opacity));
}

QString mdpvHex(const QColor &c) { return c.name(QColor::HexRgb); }

// One run of ordinary blocks: selectable rich text as high as its text, links reported.
class MdPreviewRun : public QTextBrowser {
public:
    explicit MdPreviewRun(QWidget *parent) : QTextBrowser(parent) {
        setObjectName(QStringLiteral("mdPreviewRun"));
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setFrameStyle(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
        // Its height follows from the width through the layout's height-for-width pass: a
        // view that set its own height once laid out sent the column through another pass of
        // every view, once per view, which a long document never got through.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        viewport()->setAutoFillBackground(false);
        document()->setDocumentMargin(0);
    }
    // Nothing is fetched for the text: pictures are image blocks of their own.
    QVariant loadResource(int, const QUrl &) override { return {}; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // The view lays its text out at its own width when shown; this is the same layout.
        QTextDocument *doc = document();
        if (doc->textWidth() != width) doc->setTextWidth(width);
        return int(std::ceil(doc->size().height()));
    }
    QSize sizeHint() const override { return {QTextBrowser::sizeHint().width(), int(std::ceil(document()->size().height()))}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    // A height worked out for another width (the layout's cache, a pass made before the width
    // settled) asks for one more pass; the column makes it once for all its views.
    void resizeEvent(QResizeEvent *event) override {
        QTextBrowser::resizeEvent(event);
        if (heightForWidth(width()) != height()) updateGeometry();
    }
};

QColor mdpvCodeBox(const PreviewLook &look) { return look.dark ? QColor(0x23241F) : QColor(0xF6F8FA); }

// The one style sheet of the pane's content, for every view in it.
QString mdpvContentSheet(const PreviewLook &look) {
    return QStringLiteral("#mdPreviewContent { background: %1; }\n"
                          "QTextBrowser#mdPreviewRun { background: transparent; border: none; padding: 0px; margin: 0px; }\n"
                          "QTextBrowser#mdPreviewCodeView { background: %2; border: none; border-radius: 10px; padding: 0px; }")
        .arg(mdpvHex(look.background), mdpvHex(mdpvCodeBox(look)));
}

QString mdpvRichHtml(QString html, const PreviewLook &look) {
    const QColor border = mdpvOver(look.outlineVariant, 0.6, look.background);
    html.replace(QStringLiteral("<table>"), QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\" "
                                                           "style=\"border-collapse: collapse; border-style: solid; border-color: %1;\">")
                                                .arg(mdpvHex(border)));
    const QColor tint = mdpvOver(look.accent, 0.06, look.background);
    html.replace(QStringLiteral("<blockquote>"),
                 QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" class=\"quote\"><tr><td width=\"3\" bgcolor=\"%1\" class=\"bar\"></td>"
                                "<td bgcolor=\"%2\" class=\"quote\">")
                     .arg(mdpvHex(look.accent), mdpvHex(tint)));
    html.replace(QStringLiteral("</blockquote>"), QStringLiteral("</td></tr></table>"));
    // An image among text shows its alternative text.
    static const QRegularExpression img(QStringLiteral("<img [^>]*?alt=\"([^\"]*)\"[^>]*>"));
    html.replace(img, QStringLiteral("\\1"));
    return html;
}

} // namespace

PreviewLook PreviewLook::current() {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    PreviewLook l;
    l.dark = AppTheme::isDark();
    l.text = l.dark ? QColor(0xE2E8F0) : QColor(0x1E293B);
    l.codeBackground = l.dark ? QColor(0x161B22) : QColor(0xF1F5F9);
    l.inlineCode = l.dark ? QColor(0xE06C75) : QColor(0xE45649);
    l.accent = QColor(0x6366F1);
    l.background = l.dark ? QColor(0x0D1117) : QColor(Qt::white);
    l.onSurfaceVariant = c.onSurfaceVariant;
    l.outlineVariant = c.outlineVariant;
    return l;
}

QString previewStyleSheet(const PreviewLook &look) {
    const QString body = AppTheme::bodyFamily();
    const QString mono = AppTheme::codeFamily();
    return QStringLiteral("body { font-family: '%1'; font-size: %3pt; color: %4; }\n"
                          "p { line-height: 170%; }\n"
                          "h1 { font-size: %5pt; font-weight: 800; line-height: 130%; margin-top: 12px; margin-bottom: 4px; }\n"
                          "h2 { font-size: %6pt; font-weight: 700; line-height: 130%; margin-top: 12px; margin-bottom: 4px; }\n"
                          "h3 { font-size: %7pt; font-weight: 700; margin-top: 8px; margin-bottom: 2px; }\n"
                          "h4 { font-size: %8pt; font-weight: 700; }\n"
                          "code { font-family: '%2'; font-size: %9pt; color: %10; background-color: %11; }\n"
                          "pre { font-family: '%2'; background-color: %11; }\n"
                          "td.quote { padding-left: 14px; padding-top: 8px; padding-right: 10px; padding-bottom: 8px; color: %12; }\n"
                          "td.quote p { line-height: 160%; }\n"
                          "td.bar { padding: 0px; }\n"
                          "li { font-size: %3pt; }\n"
                          "th { font-weight: 700; padding-left: 12px; padding-right: 12px; padding-top: 7px; padding-bottom: 7px; }\n"
                          "td { font-size: %13pt; padding-left: 12px; padding-right: 12px; padding-top: 7px; padding-bottom: 7px; }\n"
                          "a { color: %14; text-decoration: underline; }\n")
        .arg(body, mono)
        .arg(mdpvPoints(14.5))
        .arg(mdpvHex(look.text))
        .arg(mdpvPoints(26))
        .arg(mdpvPoints(21))
        .arg(mdpvPoints(17))
        .arg(mdpvPoints(15))
        .arg(mdpvPoints(13))
        .arg(mdpvHex(look.inlineCode), mdpvHex(look.codeBackground), mdpvHex(look.onSurfaceVariant))
        .arg(mdpvPoints(13.5))
        .arg(mdpvHex(look.accent));
}

// --- code blocks -------------------------------------------------------------------------------

PreviewCodeBlock::PreviewCodeBlock(const PreviewBlock &block, const PreviewLook &look, QWidget *parent)
    : QFrame(parent), m_element(codeElement(block.codeClass, block.code)), m_outer(look.codeBackground) {
    setObjectName(QStringLiteral("mdPreviewCode"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14 + 8, 14, 14 + 8);
    if (!m_element.highlighted) {
        setMinimumHeight(14 * 2 + 16 + 16);
        return;
    }
    m_box = mdpvCodeBox(look);
    m_view = new QTextBrowser(this);
    m_view->setObjectName(QStringLiteral("mdPreviewCodeView"));
    m_view->setFrameStyle(QFrame::NoFrame);
    m_view->setLineWrapMode(QTextEdit::NoWrap);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The look comes from the pane's one sheet (mdpvContentSheet): a sheet per view costs a
    // style of its own per block, which a long document cannot afford.
    QTextDocument *doc = m_view->document();
    doc->setDocumentMargin(14);
    QFont font(AppTheme::codeFamily());
    font.setPointSizeF(mdpvPoints(12.5));
    doc->setDefaultFont(font);
    const bool dark = look.dark;
    auto format = [dark](const QStringList &classes) { return dark ? monokaiSublimeFormat(classes) : githubHighlightFormat(classes); };
    QTextCursor c(doc);
    QTextBlockFormat bf;
    bf.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    c.setBlockFormat(bf);
    auto put = [&](const QString &text, const QStringList &classes) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0) c.insertBlock(bf);
            c.insertText(lines[i], format(classes));
        }
    };
    const std::optional<syntax::Nodes> nodes = syntax::parse(m_element.content, highlightLanguage(m_element.language));
    std::function<void(const syntax::Nodes &, const QStringList &)> walk = [&](const syntax::Nodes &list, const QStringList &classes) {
        for (const syntax::HighlightNode &n : list) {
            QStringList inner = classes;
            if (n.className) inner << *n.className;
            if (n.value) put(*n.value, inner);
            walk(n.children, inner);
        }
    };
    if (nodes) walk(*nodes, {});
    else put(m_element.content, {});
    doc->setTextWidth(-1);
    const int textHeight = int(std::ceil(doc->size().height()));
    const bool sideways = doc->idealWidth() > 0 && m_view->horizontalScrollBar();
    m_view->setFixedHeight(textHeight + (sideways ? m_view->horizontalScrollBar()->sizeHint().height() : 0));
    outer->addWidget(m_view);
}

void PreviewCodeBlock::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_outer);
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 8, 0, -8), 10, 10);
}

// --- images ------------------------------------------------------------------------------------

PreviewImage::PreviewImage(const QString &url, const QString &title, QNetworkAccessManager *network, QWidget *parent)
    : QFrame(parent), m_title(title) {
    setObjectName(QStringLiteral("mdPreviewImage"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("mdPreviewImageLabel"));
    row->addWidget(m_label);
    row->addStretch(1);
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        QNetworkRequest request(address);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setTransferTimeout(kMdpvImageTimeoutMs);
        table_tools::onSettled(
            this,
            HttpCall::send(network, request, "GET", std::nullopt, kMdpvImageTimeoutMs, kMdpvImageMaxBytes, kMdpvImageTimeoutMs, this),
            [this](const HttpResponse &r) {
                if (r.status >= 200 && r.status < 300) showPicture(r.body);
                else showPlaceholder();
            },
            [this](const QString &) { showPlaceholder(); });
        return;
    }
    QString path;
    if (scheme == QLatin1String("file")) path = address.toLocalFile();
    else if (scheme.isEmpty()) path = url.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    else path = address.path();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        showPlaceholder();
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMdpvImageMaxBytes) {
        showPlaceholder();
        return;
    }
    showPicture(file.readAll());
}

QString PreviewImage::placeholderText() const { return m_title.isEmpty() ? QStringLiteral("Gambar tidak tersedia") : m_title; }

void PreviewImage::showPicture(const QByteArray &bytes) {
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) return showPlaceholder();
    m_picture = QPixmap::fromImage(image);
    m_placeholder = false;
    m_label->setText(QString());
    resizeEvent(nullptr);
    Q_EMIT settled();
}

void PreviewImage::showPlaceholder() {
    m_picture = QPixmap();
    m_placeholder = true;
    const QColor grey = AppTheme::colors().onSurfaceVariant;
    auto *row = static_cast<QHBoxLayout *>(layout());
    row->setContentsMargins(10, 6 + 10, 10, 6 + 10);
    QFont font(AppTheme::bodyFamily());
    font.setPointSizeF(mdpvPoints(12));
    m_label->setFont(font);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(placeholderText());
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(grey)));
    m_label->setIndent(16 + 6);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    update();
    Q_EMIT settled();
}

void PreviewImage::resizeEvent(QResizeEvent *event) {
    if (event) QFrame::resizeEvent(event);
    if (m_picture.isNull()) return;
    const int room = std::max(1, width());
    const QPixmap shown = m_picture.width() > room ? m_picture.scaledToWidth(room, Qt::SmoothTransformation) : m_picture;
    if (m_label->pixmap().size() != shown.size()) m_label->setPixmap(shown);
}

void PreviewImage::paintEvent(QPaintEvent *) {
    if (!m_placeholder) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(0.5, 6.5, std::min(width(), m_label->geometry().right() + 11) - 1.0, height() - 13.0);
    p.setPen(QPen(AppTheme::withOpacity(QColor(Qt::gray), 0.4), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 8, 8);
    const QColor grey = AppTheme::colors().onSurfaceVariant;
    const int iconTop = m_label->geometry().top() + (QFontMetrics(m_label->font()).height() - 16) / 2;
    MaterialIcons::paint(p, QRectF(m_label->geometry().left(), iconTop, 16, 16), QStringLiteral("broken_image"), grey);
}

// --- the pane ----------------------------------------------------------------------------------

// A few blocks of the column whose views are made when they first come near the viewport;
// until then a space as high as their estimate, so a long document costs only the views read.
// Blocks go in groups so that the column has few items to lay out.
class PreviewLazyBlock : public QWidget {
public:
    using Make = std::function<QWidget *(const PreviewBlock &, QWidget *parent)>;
    PreviewLazyBlock(const Make &make, QWidget *parent) : QWidget(parent), m_make(make) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void add(PreviewBlock block, int estimate) {
        m_blocks << std::move(block);
        m_estimate += estimate;
    }
    qsizetype size() const { return m_blocks.size(); }
    bool built() const { return m_built; }
    int estimate() const { return m_estimate; }
    const QList<QWidget *> &views() const { return m_views; }
    void build() {
        if (m_built) return;
        m_built = true;
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        for (const PreviewBlock &b : std::as_const(m_blocks)) {
            QWidget *view = m_make(b, this);
            box->addWidget(view, 0, b.kind == PreviewBlock::Kind::image ? Qt::AlignLeft : Qt::Alignment());
            m_views << view;
        }
        m_blocks.clear();
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Shown now, not by the layout's later calls: each such call lays the column out again.
        if (isVisible())
            for (QWidget *v : std::as_const(m_views)) v->show();
        updateGeometry();
    }
    // The height the made views take at this group's width.
    int builtHeight() const { return m_built && layout() ? layout()->totalHeightForWidth(width()) : m_estimate; }
    QSize sizeHint() const override { return m_built ? QWidget::sizeHint() : QSize(0, m_estimate); }
    QSize minimumSizeHint() const override { return m_built ? QWidget::minimumSizeHint() : QSize(0, m_estimate); }

private:
    const Make &m_make;
    QList<PreviewBlock> m_blocks;
    QList<QWidget *> m_views;
    int m_estimate = 0;
    bool m_built = false;
};

namespace {

constexpr int kMdpvGroup = 16;

// A block's height before its view exists, from its text: near enough that the bar barely moves
// when the view replaces it.
int mdpvEstimate(const PreviewBlock &b, int width) {
    switch (b.kind) {
    case PreviewBlock::Kind::code:
        return int(b.code.count(QLatin1Char('\n')) + 1) * 19 + 14 * 2 + 16 + 28;
    case PreviewBlock::Kind::image:
        return 44;
    case PreviewBlock::Kind::rich:
        break;
    }
    qsizetype lines = 0;
    for (const char *tag : {"<p>", "<li", "<h", "<tr", "<br", "<hr"}) lines += b.html.count(QLatin1String(tag));
    const int perLine = std::max(20, (width - 56) / 8);
    // About a third of the markup is tags.
    return int(lines * 36 + (b.html.size() * 2 / 3 / perLine) * 25 + 25);
}

} // namespace

MarkdownPreviewPane::MarkdownPreviewPane(QWidget *parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("mdPreviewPane"));
    setWidgetResizable(true);
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_network = new QNetworkAccessManager(this);
    m_fillSoon = new QTimer(this);
    m_fillSoon->setSingleShot(true);
    m_fillSoon->setInterval(0);
    connect(m_fillSoon, &QTimer::timeout, this, &MarkdownPreviewPane::fillView);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MarkdownPreviewPane::fillView);
    rebuild();
}

void MarkdownPreviewPane::setMarkdown(const QString &markdown) {
    m_markdown = markdown;
    rebuild();
}

QList<QWidget *> MarkdownPreviewPane::blockViews() const {
    QList<QWidget *> out;
    bool made = false;
    for (PreviewLazyBlock *b : m_blocks) {
        made = made || !b->built();
        b->build();
        out << b->views();
    }
    if (made) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return out;
}

int MarkdownPreviewPane::builtViews() const {
    int n = 0;
    for (PreviewLazyBlock *b : m_blocks) n += int(b->views().size());
    return n;
}

void MarkdownPreviewPane::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    m_fillSoon->start();
}

void MarkdownPreviewPane::fillView() {
    if (m_filling || m_blocks.isEmpty() || !m_content->isVisible()) return;
    // Before the column's first pass every block sits at the top; the pass comes back here.
    if (m_blocks.last()->geometry().height() <= 0) {
        m_fillSoon->start();
        return;
    }
    m_filling = true;
    for (int pass = 0; pass < 4; ++pass) {
        const int top = verticalScrollBar()->value();
        const int h = std::max(1, viewport()->height());
        const int from = top - h, to = top + 2 * h;
        auto it = std::lower_bound(m_blocks.begin(), m_blocks.end(), from,
                                   [](PreviewLazyBlock *b, int y) { return b->geometry().bottom() < y; });
        int shift = 0;
        bool made = false;
        // A bounded number per call keeps a pass short whatever the estimates were.
        int budget = 8;
        for (; it != m_blocks.end() && (*it)->geometry().top() <= to && budget > 0; ++it) {
            PreviewLazyBlock *b = *it;
            if (b->built()) continue;
            const bool above = b->geometry().bottom() < top;
            b->build();
            made = true;
            --budget;
            if (above) shift += b->builtHeight() - b->estimate();
        }
        if (!made) break;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (shift != 0) verticalScrollBar()->setValue(top + shift);
    }
    m_filling = false;
}

void MarkdownPreviewPane::rebuild() {
    const int scrolled = verticalScrollBar()->value();
    ++m_builds;
    const PreviewLook look = PreviewLook::current();
    m_builtDark = look.dark;
    // The old views go first: hidden at once (neither laid out nor painted again) and deleted
    // once control is back in the event loop, since a link click in one of them may be what
    // asked for this rebuild.
    // The old views go with their column, hidden at once (neither laid out nor painted again)
    // and deleted once control is back in the event loop, since a link click in one of them may
    // be what asked for this rebuild. A column deleted whole frees its views in one sweep.
    m_blocks.clear();
    const bool shown = isVisible();
    if (QWidget *old = takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("mdPreviewContent"));
    m_content->setStyleSheet(mdpvContentSheet(look));
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(28, 22, 28, 48);
    m_column->setSpacing(0);
    const QString paneSheet = QStringLiteral("#mdPreviewPane { background: %1; }").arg(mdpvHex(look.background));
    if (styleSheet() != paneSheet) setStyleSheet(paneSheet);
    const QString sheet = previewStyleSheet(look);
    m_make = [this, look, sheet](const PreviewBlock &b, QWidget *parent) -> QWidget * {
        switch (b.kind) {
        case PreviewBlock::Kind::rich: {
            auto *run = new MdPreviewRun(parent);
            run->document()->setDefaultStyleSheet(sheet);
            QFont font(AppTheme::bodyFamily());
            font.setPointSizeF(mdpvPoints(14.5));
            run->document()->setDefaultFont(font);
            run->setHtml(mdpvRichHtml(b.html, look));
            connect(run, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) { Q_EMIT linkActivated(url.toString(QUrl::FullyEncoded)); });
            return run;
        }
        case PreviewBlock::Kind::code:
            return new PreviewCodeBlock(b, look, parent);
        case PreviewBlock::Kind::image:
            return new PreviewImage(b.url, b.title, m_network, parent);
        }
        return new QWidget(parent);
    };
    const QList<PreviewBlock> blocks = previewBlocks(m_markdown);
    const bool eager = blocks.size() <= kEagerBlocks;
    const int width = std::max(200, viewport()->width());
    PreviewLazyBlock *group = nullptr;
    for (const PreviewBlock &b : blocks) {
        if (!group || group->size() >= kMdpvGroup) {
            group = new PreviewLazyBlock(m_make, m_content);
            m_blocks << group;
            m_column->addWidget(group);
        }
        group->add(b, mdpvEstimate(b, width));
    }
    if (eager)
        for (PreviewLazyBlock *g : std::as_const(m_blocks)) g->build();
    m_column->addStretch(1);
    // Given to the area complete: views added to a shown column are each shown later on their
    // own, and every such show lays the whole column out again.
    setWidget(m_content);
    if (shown) {
        m_content->show();
        // The reader stays where they were (as far as the new text reaches).
        QCoreApplication::sendPostedEvents(m_content, QEvent::LayoutRequest);
        verticalScrollBar()->setValue(scrolled);
        fillView();
    }
    m_fillSoon->start();
}

void MarkdownPreviewPane::changeEvent(QEvent *event) {
    QScrollArea::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_builtDark)) rebuild();
}

} // namespace mdview
