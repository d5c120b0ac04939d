#include "presentation/screens/ai_assistant/message_bubble.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/ai_assistant/chat_markdown.h"
#include "presentation/screens/ai_assistant/html_preview_screen.h"
#include "presentation/screens/code_runner/code_runner_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/route_stack.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

const QColor kCodeBackground(0x1E, 0x1E, 0x2E);
const QColor kCodeHeader(0x2A, 0x2A, 0x3C);
const QColor kCodeText(0xD4, 0xD4, 0xDC);
const QColor kCodeTag(0x9C, 0xA3, 0xAF);
constexpr int kRadius = 16, kTightRadius = 4, kGap = 8;

// A rounded rectangle with one corner (the one towards the speaker's badge) less rounded.
class BubbleFrame : public QWidget {
public:
    BubbleFrame(const QColor &fill, const QColor &border, bool tightBottomRight, QWidget *parent)
        : QWidget(parent), m_fill(fill), m_border(border), m_tightRight(tightBottomRight) {
        setObjectName(QStringLiteral("bubbleFrame"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal bl = m_tightRight ? kRadius : kTightRadius, br = m_tightRight ? kTightRadius : kRadius;
        QPainterPath path;
        path.moveTo(r.left() + kRadius, r.top());
        path.arcTo(QRectF(r.right() - 2 * kRadius, r.top(), 2 * kRadius, 2 * kRadius), 90, -90);
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
        path.arcTo(QRectF(r.left(), r.top(), 2 * kRadius, 2 * kRadius), 180, -90);
        path.closeSubpath();
        p.setPen(m_border.isValid() ? QPen(m_border, 1) : Qt::NoPen);
        p.setBrush(m_fill);
        p.drawPath(path);
    }

private:
    QColor m_fill, m_border;
    bool m_tightRight;
};

// The circle before or after a bubble.
QWidget *bubbleBadge(const QColor &accent, const QString &icon, const QString &glyph, QWidget *parent) {
    auto *b = new QLabel(parent);
    b->setObjectName(QStringLiteral("messageBadge"));
    b->setFixedSize(MessageBubble::kBadge, MessageBubble::kBadge);
    b->setAlignment(Qt::AlignCenter);
    b->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; font-size: 14px; font-weight: 700;")
                         .arg(css(withOpacity(accent, 0.16)), css(accent))
                         .arg(MessageBubble::kBadge / 2));
    if (!icon.isEmpty())
        b->setPixmap(MaterialIcons::pixmap(icon, accent, 16, parent ? parent->devicePixelRatioF() : 1.0));
    else
        b->setText(glyph);
    return b;
}

QPushButton *codeHeaderAction(const QString &icon, const QString &text, const QColor &color, const QString &name, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(MaterialIcons::icon(icon, color, 14));
    b->setIconSize(QSize(14, 14));
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 3px 6px;"
                                    " font-size: 11px; font-weight: 600; border-radius: 6px; }"
                                    "QPushButton:hover { background: %2; }")
                         .arg(css(color), css(withOpacity(color, 0.16))));
    return b;
}

} // namespace

class ChatTextView : public QTextEdit {
public:
    ChatTextView(const QString &text, bool wrap, const QFont &font, const QColor &color, int padding, QWidget *parent)
        : QTextEdit(parent), m_wrap(wrap) {
        setObjectName(wrap ? QStringLiteral("chatText") : QStringLiteral("codeText"));
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setContextMenuPolicy(Qt::NoContextMenu); // the bubble's menu copies the whole message
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setFont(font);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        document()->setDocumentMargin(padding);
        viewport()->setAutoFillBackground(false);
        // Its own rule beats the application's input look (border, padding), which would eat the
        // height measured from the document.
        setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: %1; border: none; padding: 0; margin: 0; }").arg(css(color)));
        setPlainText(text);
        viewport()->setCursor(Qt::IBeamCursor);
        const QFontMetrics fm(font);
        int widest = 0;
        for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) widest = qMax(widest, fm.horizontalAdvance(line.toString()));
        m_natural = widest + 2 * padding + 4;
    }

    // The width of the text unwrapped, its padding included.
    int naturalWidth() const { return m_natural; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (width == m_hfwWidth) return m_hfwHeight;
        QTextDocument *doc = document();
        int h;
        if (m_wrap) {
            // Left at this width: the view is about to get it, and a second layout of a long
            // answer would cost as much as the first.
            doc->setTextWidth(width);
            h = int(std::ceil(doc->size().height()));
        } else {
            h = int(std::ceil(doc->size().height()));
            if (m_natural > width) h += horizontalScrollBar()->sizeHint().height();
        }
        m_hfwWidth = width;
        m_hfwHeight = h + 1;
        return m_hfwHeight;
    }
    QSize sizeHint() const override { return {m_natural, heightForWidth(m_natural)}; }
    QSize minimumSizeHint() const override { return {20, 10}; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QTextEdit::resizeEvent(event);
        if (event->size().width() != event->oldSize().width()) m_hfwWidth = -1;
    }
    void wheelEvent(QWheelEvent *event) override {
        // Sideways wheels scroll an unwrapped block; the rest belongs to the message list.
        if (!m_wrap && qAbs(event->angleDelta().x()) > qAbs(event->angleDelta().y())) return QTextEdit::wheelEvent(event);
        event->ignore();
    }

private:
    bool m_wrap;
    int m_natural = 0;
    mutable int m_hfwWidth = -1, m_hfwHeight = 0;
};

CodeBlock::CodeBlock(const QString &code, const QString &language, bool dark, QWidget *parent)
    : QWidget(parent), m_code(code), m_language(language), m_runnable(ChatMarkdown::runnableLangId(language, code)),
      m_html(ChatMarkdown::isHtml(language, code)) {
    Q_UNUSED(dark) // the block looks the same in both themes
    setObjectName(QStringLiteral("codeBlock"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("codeHeader"));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(10, 3, 4, 3);
    row->setSpacing(2);
    if (!language.isEmpty()) {
        const QString tag = (m_runnable ? ChatMarkdown::langEmoji(*m_runnable) + QLatin1Char(' ') : QString()) + language;
        auto *tagLabel = Kit::label(tag, kCodeTag, AppTheme::monospaceFont(8.5), m_header);
        tagLabel->setObjectName(QStringLiteral("codeTag"));
        row->addWidget(tagLabel);
    }
    row->addStretch(1);
    if (m_runnable) {
        auto *runButton = codeHeaderAction(QStringLiteral("play_arrow"), QStringLiteral("Run"), AccentColors::kGreen,
                                       QStringLiteral("codeRun"), m_header);
        connect(runButton, &QPushButton::clicked, this, &CodeBlock::run);
        row->addWidget(runButton);
    }
    if (m_html) {
        auto *previewButton = codeHeaderAction(QStringLiteral("preview"), QStringLiteral("Preview"), AccentColors::kBlue,
                                           QStringLiteral("codePreview"), m_header);
        connect(previewButton, &QPushButton::clicked, this, &CodeBlock::preview);
        row->addWidget(previewButton);
    }
    auto *copyButton = codeHeaderAction(QStringLiteral("content_copy"), tr_("aiasst_copy"), kCodeTag, QStringLiteral("codeCopy"), m_header);
    connect(copyButton, &QPushButton::clicked, this, &CodeBlock::copy);
    row->addWidget(copyButton);
    col->addWidget(m_header);

    m_body = new ChatTextView(code.trimmed(), false, AppTheme::monospaceFont(9.5), kCodeText, 10, this);
    col->addWidget(m_body);
}

QTextEdit *CodeBlock::body() const { return m_body; }

int CodeBlock::heightForWidth(int width) const { return m_header->sizeHint().height() + m_body->heightForWidth(width); }

QSize CodeBlock::sizeHint() const {
    const int w = qMax(m_header->sizeHint().width(), m_body->naturalWidth());
    return {w, heightForWidth(w)};
}

QSize CodeBlock::minimumSizeHint() const { return {80, heightForWidth(80)}; }

void CodeBlock::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    p.setClipPath(clip);
    p.fillRect(rect(), kCodeBackground);
    p.fillRect(m_header->geometry(), kCodeHeader);
}

void CodeBlock::run() {
    if (!m_runnable) return;
    RouteStack::pushFrom(this, new CodeRunnerScreen(m_code.trimmed(), *m_runnable));
}

void CodeBlock::preview() {
    if (!m_html) return;
    RouteStack::pushFrom(this, new HtmlPreviewScreen(m_code));
}

void CodeBlock::copy() {
    QGuiApplication::clipboard()->setText(m_code);
    FloatingMessage::show(this, tr_("aiasst_code_copied"), kSnackMs);
}

MessageBubble::MessageBubble(const AiMessage &message, bool dark, const QColor &accent, QWidget *parent)
    : QWidget(parent), m_message(message) {
    setObjectName(QStringLiteral("messageBubble"));
    setProperty("role", AiRoles::name(message.role));
    buildContent(dark, accent);
}

void MessageBubble::buildContent(bool dark, const QColor &accent) {
    const auto &c = AppTheme::colors();
    if (m_message.isLoading) {
        m_thinking = new QWidget(this);
        m_thinking->setObjectName(QStringLiteral("thinkingLine"));
        auto *row = new QHBoxLayout(m_thinking);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kGap);
        auto *circle = new QWidget(m_thinking);
        circle->setFixedSize(kBadge, kBadge);
        circle->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(css(withOpacity(accent, 0.16))).arg(kBadge / 2));
        auto *spin = new BusySpinner(14, accent, circle);
        spin->move((kBadge - 14) / 2, (kBadge - 14) / 2);
        row->addWidget(circle);
        QFont italic = Kit::bodyFont(13);
        italic.setItalic(true);
        auto *text = Kit::label(tr_("aiasst_thinking"), c.onSurfaceVariant, italic, m_thinking);
        text->setObjectName(QStringLiteral("thinkingText"));
        row->addWidget(text);
        row->addStretch(1);
        return;
    }
    const bool user = m_message.role == AiRole::user;
    m_badge = user ? bubbleBadge(accent, QStringLiteral("person"), {}, this) : bubbleBadge(accent, {}, QStringLiteral("✦"), this);
    const QColor fill = user ? withOpacity(accent, dark ? 0.24 : 0.14) : c.surfaceContainerHigh;
    const QColor border = user ? withOpacity(accent, 0.30) : QColor();
    m_frame = new BubbleFrame(fill, border, user, this);
    auto *col = new QVBoxLayout(m_frame);
    col->setContentsMargins(12, 9, 12, 9);
    col->setSpacing(8);
    for (const ChatMarkdown::TextPart &part : ChatMarkdown::parseMarkdown(m_message.content)) {
        if (part.isCode) {
            col->addWidget(new CodeBlock(part.text, part.language, dark, m_frame));
        } else {
            col->addWidget(new ChatTextView(part.text.trimmed(), true, Kit::bodyFont(13), c.onSurface, 0, m_frame));
        }
    }
    watchPresses(m_frame);
    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    m_hold->setInterval(kLongPressMs);
    connect(m_hold, &QTimer::timeout, this, &MessageBubble::copyContent);
}

void MessageBubble::watchPresses(QWidget *widget) {
    widget->installEventFilter(this);
    for (auto *text : widget->findChildren<ChatTextView *>()) text->viewport()->installEventFilter(this);
}

bool MessageBubble::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton && m_hold) {
            m_pressAt = me->globalPosition().toPoint();
            m_hold->start();
        }
        break;
    }
    case QEvent::MouseMove:
        // A drag selects text: it is no press and hold.
        if (m_hold && (static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_pressAt).manhattanLength() > 8)
            m_hold->stop();
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::Leave:
        if (m_hold) m_hold->stop();
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void MessageBubble::copyContent() {
    if (m_message.isLoading) return;
    QGuiApplication::clipboard()->setText(m_message.content);
    FloatingMessage::show(this, tr_("aiasst_copied"), kSnackMs);
}

void MessageBubble::contextMenuEvent(QContextMenuEvent *event) {
    if (m_message.isLoading) return;
    QMenu menu(this);
    menu.addAction(MaterialIcons::icon(QStringLiteral("content_copy"), AppTheme::colors().onSurface, 16), tr_("aiasst_copy"), this,
                   &MessageBubble::copyContent);
    menu.exec(event->globalPos());
}

int MessageBubble::frameWidth(int width) const {
    const int room = qMax(80, width - kBadge - kGap);
    const int cap = qMax(80, int(room * 0.88));
    if (m_naturalWidth < 0) {
        int natural = 0;
        for (QWidget *part : m_frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            natural = qMax(natural, part->sizeHint().width());
        const QMargins m = m_frame->layout()->contentsMargins();
        m_naturalWidth = natural + m.left() + m.right();
    }
    return qMin(cap, m_naturalWidth);
}

int MessageBubble::heightForWidth(int width) const {
    if (width == m_hfwWidth) return m_hfwHeight;
    int h;
    if (m_thinking)
        h = m_thinking->sizeHint().height();
    else
        h = qMax(kBadge, m_frame->layout()->totalHeightForWidth(frameWidth(width)));
    m_hfwWidth = width;
    m_hfwHeight = h;
    return h;
}

QSize MessageBubble::sizeHint() const { return {400, heightForWidth(400)}; }

void MessageBubble::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void MessageBubble::place() {
    if (m_thinking) {
        m_thinking->setGeometry(rect());
        return;
    }
    const int fw = frameWidth(width());
    const int fh = qMax(kBadge, m_frame->layout()->totalHeightForWidth(fw));
    if (m_message.role == AiRole::user) {
        m_badge->move(width() - kBadge, fh - kBadge);
        m_frame->setGeometry(width() - kBadge - kGap - fw, 0, fw, fh);
    } else {
        m_badge->move(0, 0);
        m_frame->setGeometry(kBadge + kGap, 0, fw, fh);
    }
}
