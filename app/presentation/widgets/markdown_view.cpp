#include "presentation/widgets/markdown_view.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <cmath>

#include "core/theme/app_theme.h"

MarkdownView::MarkdownView(const QString &markdown, QWidget *parent)
    : QTextEdit(parent), m_document(new MarkdownDocument(this)), m_markdown(markdown) {
    setObjectName(QStringLiteral("markdownView"));
    setDocument(m_document);
    setReadOnly(true);
    // Selectable only: without LinksAccessibleByMouse a click on a link opens nothing.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0; }"));
    m_document->setDocumentMargin(2);
    connect(m_document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        setFixedHeight(contentHeight());
    });
    restyle();
}

MarkdownLook MarkdownView::currentLook() {
    const auto &c = AppTheme::colors();
    MarkdownLook look;
    look.text = c.onSurface;
    look.dim = c.onSurfaceVariant;
    look.primary = c.primary;
    look.codeBackground = c.dark ? QColor(0x2A, 0x2D, 0x34) : QColor(0xF1, 0xF3, 0xF5);
    look.border = c.outlineVariant;
    look.bodyFamily = AppTheme::bodyFamily();
    look.codeFamily = AppTheme::codeFamily();
    return look;
}

void MarkdownView::setMarkdownText(const QString &markdown) {
    m_markdown = markdown;
    restyle();
}

void MarkdownView::restyle() {
    m_builtDark = AppTheme::isDark();
    m_document->setSource(m_markdown, currentLook());
    setFixedHeight(contentHeight());
}

int MarkdownView::contentHeight() const {
    // The document's height and whatever the frame and margins take around the viewport.
    const int around = qMax(0, height() - viewport()->height());
    return qMax(20, int(std::ceil(m_document->size().height())) + around + 2);
}

QSize MarkdownView::sizeHint() const { return {QTextEdit::sizeHint().width(), contentHeight()}; }
QSize MarkdownView::minimumSizeHint() const { return {40, contentHeight()}; }

void MarkdownView::resizeEvent(QResizeEvent *event) {
    QTextEdit::resizeEvent(event);
    m_document->setTextWidth(viewport()->width());
    setFixedHeight(contentHeight());
}

void MarkdownView::changeEvent(QEvent *event) {
    QTextEdit::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_builtDark)) restyle();
}

void MarkdownView::paintEvent(QPaintEvent *event) {
    {
        const MarkdownLook look = currentLook();
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        QAbstractTextDocumentLayout *layout = m_document->documentLayout();
        const qreal left = m_document->documentMargin();
        const qreal width = m_document->textWidth() > 0 ? m_document->textWidth() - 2 * left : viewport()->width() - 2 * left;
        for (const markdown_style::Run &run : markdown_style::_mdRuns(*m_document)) {
            const QRectF top = layout->blockBoundingRect(run.first);
            const QRectF bottom = layout->blockBoundingRect(run.last);
            if (run.kind == markdown_style::Run::Kind::codeBlock) {
                // The blocks' rects hold their lines only; the box takes part of their margins.
                const QRectF box(left, top.top() - 6, width, bottom.bottom() - top.top() + 12);
                QPainterPath path;
                path.addRoundedRect(box, markdown_style::kCodeRadius, markdown_style::kCodeRadius);
                p.fillPath(path, look.codeBackground);
            } else {
                const QRectF box(left, top.top(), width, bottom.bottom() - top.top());
                p.fillRect(box, AppTheme::withAlpha(look.primary, 0.06));
                p.fillRect(QRectF(box.left(), box.top(), markdown_style::kQuoteBarWidth, box.height()), look.primary);
            }
        }
    }
    QTextEdit::paintEvent(event);
}
