#include "presentation/screens/code_editor/code_editor_run_log.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>

#include "core/theme/app_theme.h"

namespace {
constexpr int kFrameMs = 16;
constexpr int kPad = 8;
} // namespace

CodeEditorRunLog::CodeEditorRunLog(const QList<TermLine> *lines, QWidget *parent) : QAbstractScrollArea(parent), m_lines(lines) {
    setObjectName(QStringLiteral("ceRunLog"));
    setFrameShape(QFrame::NoFrame);
    QFont f = AppTheme::monospaceFont(9);
    setFont(f);
    viewport()->setFont(f);
    m_rowHeight = QFontMetrics(f).height() + 2;
    m_frame = new QTimer(this);
    m_frame->setSingleShot(true);
    connect(m_frame, &QTimer::timeout, this, &CodeEditorRunLog::frame);
    m_scroll = new QPropertyAnimation(verticalScrollBar(), "value", this);
    m_scroll->setDuration(150);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    updateRange();
}

void CodeEditorRunLog::linesChanged() {
    if (m_frame->isActive()) return;
    // A line after a quiet spell is drawn at once; a burst waits for the next frame.
    const qint64 since = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : kFrameMs;
    m_frame->start(int(qBound<qint64>(0, qint64(kFrameMs) - since, qint64(kFrameMs))));
}

bool CodeEditorRunLog::framePending() const { return m_frame->isActive(); }

void CodeEditorRunLog::setDark(bool dark) {
    if (dark == m_dark) return;
    m_dark = dark;
    viewport()->update();
}

void CodeEditorRunLog::frame() {
    m_sinceFrame.start();
    updateRange();
    viewport()->update();
    QScrollBar *bar = verticalScrollBar();
    if (bar->value() == bar->maximum()) return;
    m_scroll->stop();
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(bar->maximum());
    m_scroll->start();
}

void CodeEditorRunLog::updateRange() {
    const int rows = int(m_lines->size());
    const int content = rows * m_rowHeight + 2 * kPad;
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(m_rowHeight);
    bar->setRange(0, qMax(0, content - viewport()->height()));
    QScrollBar *across = horizontalScrollBar();
    across->setPageStep(viewport()->width());
    across->setSingleStep(m_rowHeight);
    across->setRange(0, qMax(0, m_widest + 2 * kPad - viewport()->width()));
}

void CodeEditorRunLog::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

QColor CodeEditorRunLog::lineColor(const QString &text, bool dark) {
    const auto starts = [&text](const char *prefix) { return text.startsWith(QString::fromUtf8(prefix)); };
    if (starts("❌") || starts("ERR") || starts("error")) return QColor::fromRgb(dark ? 0xF87171 : 0xDC2626);
    if (starts("✅") || starts("OK")) return QColor::fromRgb(dark ? 0x34D399 : 0x16A34A);
    if (starts("⚠") || starts("WARNING")) return QColor::fromRgb(dark ? 0xFBBF24 : 0xD97706);
    if (starts("▶")) return QColor::fromRgb(dark ? 0x38BDF8 : 0x0284C7);
    if (starts("■")) return QColor::fromRgb(dark ? 0xA5B4FC : 0x6366F1);
    if (starts("─")) return QColor::fromRgb(dark ? 0x4B5563 : 0x94A3B8);
    return QColor::fromRgb(dark ? 0xD1D5DB : 0x1F2937);
}

void CodeEditorRunLog::paintEvent(QPaintEvent *event) {
    ++m_paints;
    QPainter p(viewport());
    p.fillRect(event->rect(), m_dark ? QColor(0x0B0F14) : QColor(0xFFFFFF));
    const int top = verticalScrollBar()->value();
    const int rows = int(m_lines->size());
    const int first = qMax(0, (top - kPad) / m_rowHeight);
    const int last = qMin(rows - 1, (top - kPad + viewport()->height()) / m_rowHeight + 1);
    const QFontMetrics metrics(viewport()->font());
    const int ascent = metrics.ascent();
    const int left = horizontalScrollBar()->value();
    int widest = m_widest;
    for (int i = first; i <= last; ++i) {
        const QString &text = (*m_lines)[i].text;
        p.setPen(lineColor(text, m_dark));
        p.drawText(kPad - left, kPad + i * m_rowHeight - top + ascent + 1, text);
        widest = qMax(widest, metrics.horizontalAdvance(text));
    }
    if (widest > m_widest) {
        m_widest = widest;
        QMetaObject::invokeMethod(this, [this] { updateRange(); }, Qt::QueuedConnection);
    }
}
