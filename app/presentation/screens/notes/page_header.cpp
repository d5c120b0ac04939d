#include "presentation/screens/notes/page_header.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/screens/notes/markdown_editing_controller.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

namespace PageHeader {

const std::array<Gradient, 10> &gradients() {
    static const std::array<Gradient, 10> table{{
        {QColor(0x66, 0x7E, 0xEA), QColor(0x76, 0x4B, 0xA2)},
        {QColor(0xF0, 0x93, 0xFB), QColor(0xF5, 0x57, 0x6C)},
        {QColor(0x4F, 0xAC, 0xFE), QColor(0x00, 0xF2, 0xFE)},
        {QColor(0x43, 0xE9, 0x7B), QColor(0x38, 0xF9, 0xD7)},
        {QColor(0xFA, 0x70, 0x9A), QColor(0xFE, 0xE1, 0x40)},
        {QColor(0x30, 0xCF, 0xD0), QColor(0x33, 0x08, 0x67)},
        {QColor(0xA8, 0xED, 0xEA), QColor(0xFE, 0xD6, 0xE3)},
        {QColor(0x2C, 0x3E, 0x50), QColor(0x4C, 0xA1, 0xAF)},
        {QColor(0xFF, 0x9A, 0x9E), QColor(0xFA, 0xD0, 0xC4)},
        {QColor(0x0F, 0x20, 0x27), QColor(0x2C, 0x53, 0x64)},
    }};
    return table;
}

std::optional<Gradient> _coverGradient(const std::optional<QString> &cover) {
    if (!cover || !cover->startsWith(QLatin1String("g:"))) return std::nullopt;
    bool ok = false;
    const qlonglong n = QStringView(*cover).mid(2).toLongLong(&ok);
    const qlonglong row = ok ? ((n % 10) + 10) % 10 : 0;
    return gradients()[size_t(row)];
}

std::optional<QImage> _coverImage(const std::optional<QString> &cover) {
    if (!cover || !cover->startsWith(QLatin1String("i:"))) return std::nullopt;
    const QString path = cover->mid(2);
    if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
    QImage image(path);
    if (image.isNull()) return std::nullopt;
    return image;
}

const QStringList &icons() {
    static const QStringList list = [] {
        QStringList out;
        for (const char16_t *s : {
u"\U0001F4C4", u"\U0001F4DD", u"\U0001F5D2", u"\U0001F4CB", u"\U0001F4CC", u"\U0001F4CE", u"\U0001F50D", u"\U0001F512", u"\U0001F511",
u"\U0001F4A1", u"\U0001F3AF", u"\u2B50", u"\U0001F525", u"\u2705", u"\u274C", u"\u26A0\uFE0F", u"\U0001F4CA", u"\U0001F4C8",
u"\U0001F5C2", u"\U0001F4C1", u"\U0001F4C2", u"\U0001F5BC", u"\U0001F5A5", u"\u2699\uFE0F", u"\U0001F6E0", u"\U0001F527", u"\U0001F528",
u"\U0001F680", u"\U0001F31F", u"\U0001F48E", u"\U0001F389", u"\U0001F3A8", u"\U0001F4DA", u"\U0001F4D6", u"\u270F\uFE0F", u"\U0001F58A",
u"\U0001F3D7", u"\U0001F3E0", u"\U0001F310", u"\U0001F4E1", u"\U0001F517", u"\U0001F4AC", u"\U0001F4E7", u"\U0001F4DE", u"\U0001F4F1",
u"\U0001F9E9", u"\U0001F3AE", u"\U0001F9E0", u"\U0001F4BB", u"\U0001F5B1", u"\u2328\uFE0F", u"\U0001F5A8", u"\U0001F4F7", u"\U0001F3A5"
             })
            out << QString::fromUtf16(s);
        return out;
    }();
    return list;
}

} // namespace PageHeader

namespace {

QPushButton *coverActionBtn(const QString &icon, const QString &text, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setIcon(MaterialIcons::icon(icon, Qt::white, 14));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(0,0,0,0.45); border: none; border-radius: 6px; "
                                    "padding: 4px 10px; font-size: 12px; } QPushButton:hover { background: rgba(0,0,0,0.6); }"));
    return b;
}

} // namespace

CoverBand::CoverBand(const QString &cover, int height, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("coverBand"));
    setFixedHeight(height);
    m_gradient = PageHeader::_coverGradient(cover);
    if (std::optional<QImage> img = PageHeader::_coverImage(cover)) m_image = *img;
    m_notFound = cover.startsWith(QLatin1String("i:")) && m_image.isNull();
    if (m_notFound) {
        auto *v = new QVBoxLayout(this);
        QLabel *l = Kit::label(tr_("noteed_cover_image_not_found"), QColor(255, 255, 255, 200), 13);
        l->setObjectName(QStringLiteral("coverNotFound"));
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
    }
    m_change = coverActionBtn(QStringLiteral("swap_horiz"), tr_("noteed_change"), this);
    m_change->setObjectName(QStringLiteral("coverChange"));
    m_remove = coverActionBtn(QStringLiteral("close"), tr_("noteed_remove"), this);
    m_remove->setObjectName(QStringLiteral("coverRemove"));
}

void CoverBand::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_remove->adjustSize();
    m_change->adjustSize();
    const int y = height() - 10 - m_remove->height();
    m_remove->move(width() - 16 - m_remove->width(), y);
    m_change->move(m_remove->x() - 6 - m_change->width(), y);
}

void CoverBand::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    if (m_gradient) {
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, m_gradient->from);
        g.setColorAt(1, m_gradient->to);
        p.fillRect(rect(), g);
    } else {
        p.fillRect(rect(), m_notFound ? QColor(0x47, 0x55, 0x69) : AppTheme::withOpacity(cs.outlineVariant, 0.5));
    }
    if (!m_image.isNull()) {
        // Scaled to cover the band, centred, the rest cropped.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setClipRect(rect());
        p.drawImage(target, m_image);
    }
}

PageTitleField::PageTitleField(QWidget *parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("noteTitle"));
    setFrameShape(QFrame::NoFrame);
    setPlaceholderText(QStringLiteral("Untitled"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    // No ImhNoAutoUppercase: input methods that capitalise sentences may do so here.
    setInputMethodHints(Qt::ImhNone);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    QFont f = Kit::bodyFont(40, QFont::Black);
    setFont(f);
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fitHeight(); });
    fitHeight();
}

QSize PageTitleField::sizeHint() const {
    const int line = fontMetrics().lineSpacing();
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines += b.layout() && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
    lines = std::clamp(lines, 1, 3);
    // Room below the last line for the descenders of the heavy face.
    return {200, lines * line + 16};
}

void PageTitleField::resizeEvent(QResizeEvent *event) {
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void PageTitleField::fitHeight() {
    const int h = sizeHint().height();
    if (height() != h) setFixedHeight(h);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
