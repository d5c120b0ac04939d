#include "presentation/screens/snippets/snippet_card.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/snippets/snippet_chip.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"

namespace {
constexpr int kCardRadius = 14;
constexpr int kStripe = 3;
constexpr int kPreviewLines = 3;
constexpr QRgb kCopiedGreen = 0xFF10B981;
// A drag starts after this many pixels; a swipe deletes past this share of the width.
constexpr int kDragStart = 8;
constexpr qreal kSwipeShare = 0.35;

// The rounded face of a card with the category stripe along its left edge.
class SnippetCardFace : public QWidget {
public:
    SnippetCardFace(QColor stripe, QWidget *card) : QWidget(card), m_stripe(stripe), m_card(card) {}

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, kCardRadius, kCardRadius);
        p.fillPath(shape, c.surfaceContainerLow);
        p.save();
        p.setClipPath(shape);
        p.fillRect(QRectF(box.left(), box.top(), kStripe, box.height()), m_stripe);
        p.restore();
        const bool focused = m_card->hasFocus();
        p.setPen(QPen(focused ? AppTheme::withOpacity(c.primary, 0.8) : c.outlineVariant, focused ? 1.5 : 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }

private:
    QColor m_stripe;
    QWidget *m_card;
};
} // namespace

// ---- copy control ----

SnippetCopyButton::SnippetCopyButton(QString code, QWidget *parent)
    : QWidget(parent), m_code(std::move(code)), m_fade(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("snippetCopy"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(30, 30);
    m_fade->setDuration(200);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
}

void SnippetCopyButton::copy() {
    QGuiApplication::clipboard()->setText(m_code);
    setChecked(true);
    // The timer belongs to the control: a control that is gone resets nothing.
    QTimer::singleShot(2000, this, [this] { setChecked(false); });
}

void SnippetCopyButton::setChecked(bool checked) {
    if (checked == m_checked) return;
    m_checked = checked;
    m_fade->stop();
    m_fade->setStartValue(m_progress);
    m_fade->setEndValue(checked ? 1.0 : 0.0);
    m_fade->start();
}

void SnippetCopyButton::mousePressEvent(QMouseEvent *event) { event->accept(); }

void SnippetCopyButton::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) copy();
}

void SnippetCopyButton::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    const QColor green = QColor::fromRgba(kCopiedGreen);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_progress;
    p.setPen(Qt::NoPen);
    p.setBrush(t > 0 ? AppTheme::withOpacity(green, 0.12 * t) : QColor(Qt::transparent));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    if (t < 1) {
        p.setOpacity(1 - t);
        p.drawPixmap(7, 7, MaterialIcons::pixmap(QStringLiteral("content_copy"), c.onSurfaceVariant, 16, devicePixelRatioF()));
    }
    if (t > 0) {
        p.setOpacity(t);
        p.drawPixmap(7, 7, MaterialIcons::pixmap(QStringLiteral("check"), green, 16, devicePixelRatioF()));
    }
}

// ---- code preview ----

SnippetCodePreview::SnippetCodePreview(const QString &code, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("snippetCodePreview"));
    setFont(SnippetPage::codeFont(12));
    const QStringList lines = code.split(QLatin1Char('\n'));
    m_lines = lines.mid(0, kPreviewLines);
    m_more = lines.size() > kPreviewLines;
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QStringList SnippetCodePreview::shownLines() const {
    const QFontMetrics fm(font());
    const int width = std::max(0, this->width() - 20);
    QStringList out;
    for (int i = 0; i < m_lines.size(); ++i) {
        QString line = m_lines[i];
        line.replace(QLatin1Char('\t'), QStringLiteral("    "));
        const bool last = i == m_lines.size() - 1;
        if (last && m_more) {
            // More lines follow: the last shown one always ends in an ellipsis.
            const QString cut = fm.elidedText(line + QStringLiteral("…"), Qt::ElideRight, width);
            out << (cut.endsWith(QStringLiteral("…")) ? cut : cut + QStringLiteral("…"));
        } else {
            out << fm.elidedText(line, Qt::ElideRight, width);
        }
    }
    return out;
}

QSize SnippetCodePreview::sizeHint() const {
    const QFontMetrics fm(font());
    return {120, int(m_lines.size()) * fm.lineSpacing() + 16};
}

QSize SnippetCodePreview::minimumSizeHint() const { return {40, sizeHint().height()}; }

void SnippetCodePreview::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceContainerHigh);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setFont(font());
    p.setPen(c.onSurface);
    const QFontMetrics fm(font());
    int y = 8 + fm.ascent();
    for (const QString &line : shownLines()) {
        p.drawText(10, y, line);
        y += fm.lineSpacing();
    }
}

// ---- card ----

SnippetCard::SnippetCard(const Snippet &snippet, QString title, QString description, QWidget *parent)
    : QWidget(parent), m_snippet(snippet), m_title(std::move(title)), m_slide(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("snippetCard"));
    setProperty("snippetId", snippet.id);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    const auto &c = AppTheme::colors();
    const QColor color = SnippetCategories::color(snippet.category);
    m_face = new SnippetCardFace(color, this);
    auto *col = new QVBoxLayout(m_face);
    col->setContentsMargins(16, 12, 12, 12);
    col->setSpacing(6);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *titleLabel = Kit::styled(new ElidedLabel(m_title, m_face), c.onSurface, 15, QFont::Bold);
    titleLabel->setFont(Kit::labelFont(15, QFont::Bold));
    titleLabel->setObjectName(QStringLiteral("snippetCardTitle"));
    head->addWidget(titleLabel, 1);
    auto *badge = Kit::badge(SnippetCategories::label(snippet.category), color, 10, QFont::Bold,
                             {.tint = 0.12, .radius = 6, .padY = 2, .padX = 7}, m_face);
    badge->setFont(Kit::labelFont(10, QFont::Bold, 0.5));
    badge->setObjectName(QStringLiteral("snippetCardBadge"));
    head->addWidget(badge, 0, Qt::AlignVCenter);
    head->addWidget(new SnippetCopyButton(snippet.code, m_face), 0, Qt::AlignVCenter);
    col->addLayout(head);

    if (!description.isEmpty()) {
        auto *desc = Kit::styled(new ElidedLabel(description, m_face), c.onSurfaceVariant, 13);
        desc->setFont(Kit::bodyFont(13));
        desc->setObjectName(QStringLiteral("snippetCardDesc"));
        col->addWidget(desc);
    }
    col->addSpacing(2);
    col->addWidget(new SnippetCodePreview(snippet.code, m_face));

    if (!snippet.tags.isEmpty()) {
        auto *tags = new QWidget(m_face);
        auto *flow = new FlowLayout(tags, 6);
        flow->setContentsMargins(0, 2, 0, 0);
        for (const QString &tag : snippet.tags) {
            auto *chip = Kit::badge(QStringLiteral("#") + tag, c.onSurfaceVariant, 11, QFont::Medium,
                                    {.background = c.surfaceContainerHigh, .radius = 6, .padY = 2, .padX = 7}, tags);
            chip->setFont(Kit::labelFont(11, QFont::Medium));
            chip->setObjectName(QStringLiteral("snippetTag"));
            flow->addWidget(chip);
        }
        col->addWidget(tags);
    }

    m_slide->setDuration(200);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setOffset(v.toInt()); });
}

int SnippetCard::heightForWidth(int width) const {
    const int h = m_face->layout()->totalHeightForWidth(width);
    return h > 0 ? h : m_face->sizeHint().height();
}

QSize SnippetCard::sizeHint() const { return {320, heightForWidth(320)}; }
QSize SnippetCard::minimumSizeHint() const { return {160, m_face->layout()->totalMinimumSize().height()}; }

void SnippetCard::resizeEvent(QResizeEvent *) { m_face->setGeometry(m_dx, 0, width(), height()); }

void SnippetCard::setOffset(int dx) {
    m_dx = std::min(0, dx);
    m_face->setGeometry(m_dx, 0, width(), height());
    update();
}

void SnippetCard::slideBack() {
    m_slide->stop();
    m_slide->setStartValue(m_dx);
    m_slide->setEndValue(0);
    m_slide->start();
}

void SnippetCard::paintEvent(QPaintEvent *) {
    if (m_dx >= 0) return;
    // What the swipe uncovers: the delete panel, its symbol and word at the right.
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(c.errorContainer, 0.7));
    p.drawRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
    const QString word = tr_("snippet_delete_label");
    const QFont f = Kit::labelFont(12, QFont::Bold, 1);
    const int wordWidth = QFontMetrics(f).horizontalAdvance(word);
    const int right = width() - 20;
    p.setFont(f);
    p.setPen(c.onErrorContainer);
    p.drawText(QRect(right - wordWidth, 0, wordWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, word);
    p.drawPixmap(right - wordWidth - 26, (height() - 20) / 2,
                 MaterialIcons::pixmap(QStringLiteral("delete"), c.onErrorContainer, 20, devicePixelRatioF()));
}

void SnippetCard::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_slide->stop();
    m_pressed = true;
    m_dragging = false;
    m_pressPos = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
}

void SnippetCard::mouseMoveEvent(QMouseEvent *event) {
    if (!m_pressed) return;
    const QPoint d = event->position().toPoint() - m_pressPos;
    if (!m_dragging) {
        // Only a move that is mostly leftward becomes a swipe.
        if (d.x() < -kDragStart && std::abs(d.x()) > std::abs(d.y()))
            m_dragging = true;
        else
            return;
    }
    setOffset(d.x());
}

void SnippetCard::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_pressed || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    if (!m_dragging) {
        if (rect().contains(event->position().toPoint())) Q_EMIT tapped();
        return;
    }
    m_dragging = false;
    if (-m_dx > width() * kSwipeShare) {
        setOffset(-width());
        Q_EMIT deleteRequested();
    } else {
        slideBack();
    }
}

void SnippetCard::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace: Q_EMIT deleteRequested(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: Q_EMIT tapped(); return;
    default: QWidget::keyPressEvent(event);
    }
}

QMenu *SnippetCard::contextMenu() {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("snippetCardMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *del = menu->addAction(MaterialIcons::icon(QStringLiteral("delete"), AppTheme::colors().error, 16),
                                   tr_("snippet_delete_btn"), this, &SnippetCard::deleteRequested);
    del->setObjectName(QStringLiteral("snippetMenuDelete"));
    return menu;
}

void SnippetCard::contextMenuEvent(QContextMenuEvent *event) { contextMenu()->popup(event->globalPos()); }

void SnippetCard::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    m_face->update();
}

void SnippetCard::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    m_face->update();
}
