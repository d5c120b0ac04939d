#include "presentation/screens/ai_assistant/chat_message_list.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>

#include "presentation/screens/ai_assistant/message_bubble.h"
#include "presentation/widgets/kit/label.h"

namespace {

bool sameMessage(const AiMessage &a, const AiMessage &b) {
    return a.role == b.role && a.isLoading == b.isLoading && a.timestamp == b.timestamp && a.content == b.content;
}

} // namespace

ChatMessageList::ChatMessageList(QWidget *parent) : QAbstractScrollArea(parent), m_scroll(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("chatMessageList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    m_scroll->setDuration(kScrollMs);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scroll, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // The end moves while the last bubbles are measured; aim at where it is now.
        const qreal t = m_scroll->currentTime() / qreal(kScrollMs);
        const int from = m_scroll->startValue().toInt();
        const int target = verticalScrollBar()->maximum();
        verticalScrollBar()->setValue(t >= 1 ? target : from + int((target - from) * m_scroll->easingCurve().valueForProgress(t)));
        Q_UNUSED(v)
    });
    connect(m_scroll, &QVariantAnimation::finished, this, [this] { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); });
}

int ChatMessageList::contentWidth() const { return qMax(120, viewport()->width() - 2 * kPadX); }

int ChatMessageList::estimate(const AiMessage &message, int width) const {
    if (message.isLoading) return MessageBubble::kBadge;
    const QFontMetrics fm(Kit::bodyFont(13));
    const int perLine = qMax(10, int(width * 0.85) / qMax(1, fm.averageCharWidth()));
    qsizetype lines = 0;
    qsizetype run = 0;
    for (QChar ch : message.content) {
        if (ch == QLatin1Char('\n')) {
            lines += 1 + run / perLine;
            run = 0;
        } else {
            ++run;
        }
    }
    lines += 1 + run / perLine;
    return int(qMin<qsizetype>(lines * fm.lineSpacing() + 24, 8'000'000));
}

void ChatMessageList::setMessages(const QList<AiMessage> &messages, const QColor &accent, bool dark) {
    const bool restyle = accent != m_accent || dark != m_dark;
    m_accent = accent;
    m_dark = dark;
    const qsizetype keep = restyle ? 0 : std::min(m_slots.size(), messages.size());
    qsizetype same = 0;
    while (same < keep && sameMessage(m_slots[same].message, messages[same])) ++same;
    for (qsizetype i = same; i < m_slots.size(); ++i) drop(m_slots[i]);
    m_slots.resize(same);
    for (qsizetype i = same; i < messages.size(); ++i) m_slots.append(Slot{messages[i]});
    if (messages.isEmpty()) verticalScrollBar()->setValue(0);
    refresh();
}

void ChatMessageList::rebuildAll() {
    for (Slot &s : m_slots) {
        drop(s);
        s.measuredAt = -1;
    }
    refresh();
}

void ChatMessageList::drop(Slot &slot) {
    if (!slot.bubble) return;
    slot.bubble->hide();
    slot.bubble->deleteLater(); // its own press may be what led here
    slot.bubble = nullptr;
}

MessageBubble *ChatMessageList::build(qsizetype index) {
    Slot &s = m_slots[index];
    if (!s.bubble) {
        s.bubble = new MessageBubble(s.message, m_dark, m_accent, viewport());
        s.measuredAt = -1;
    }
    const int w = contentWidth();
    if (s.measuredAt != w) {
        s.height = s.bubble->heightForWidth(w);
        s.measuredAt = w;
    }
    return s.bubble;
}

MessageBubble *ChatMessageList::bubble(qsizetype index) {
    if (index < 0 || index >= m_slots.size()) return nullptr;
    MessageBubble *b = build(index);
    relayout();
    position();
    return b;
}

int ChatMessageList::builtCount() const {
    return int(std::count_if(m_slots.cbegin(), m_slots.cend(), [](const Slot &s) { return s.bubble != nullptr; }));
}

void ChatMessageList::relayout() {
    const int w = contentWidth();
    m_tops.resize(m_slots.size());
    int y = kPadY;
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        Slot &s = m_slots[i];
        if (s.measuredAt != w) {
            if (s.bubble) {
                s.height = s.bubble->heightForWidth(w);
                s.measuredAt = w;
            } else {
                s.height = estimate(s.message, w);
            }
        }
        m_tops[i] = y;
        y += s.height + (i + 1 < m_slots.size() ? kSpacing : 0);
    }
    m_total = m_slots.isEmpty() ? 0 : y + kPadY;
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, qMax(0, m_total - viewport()->height()));
}

qsizetype ChatMessageList::firstAt(int y) const {
    // The first slot whose bottom is below y.
    qsizetype lo = 0, hi = m_slots.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (m_tops[mid] + m_slots[mid].height < y)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void ChatMessageList::refresh() {
    if (m_refreshing) return;
    m_refreshing = true;
    QScrollBar *bar = verticalScrollBar();
    relayout();
    const int view = qMax(1, viewport()->height());
    // Measuring a bubble changes the heights, so a few rounds may be needed until what is near
    // the view is built; each round keeps the first visible message where it was.
    for (int round = 0; round < 8 && !m_slots.isEmpty(); ++round) {
        const bool atEnd = bar->value() >= bar->maximum() && bar->maximum() > 0;
        const qsizetype anchor = firstAt(bar->value());
        const int offset = anchor < m_slots.size() ? m_tops[anchor] - bar->value() : 0;
        bool built = false;
        const int from = bar->value() - view / 2, to = bar->value() + view + view / 2;
        for (qsizetype i = firstAt(from); i < m_slots.size() && m_tops[i] <= to; ++i) {
            if (m_slots[i].bubble && m_slots[i].measuredAt == contentWidth()) continue;
            build(i);
            built = true;
        }
        if (!built) break;
        relayout();
        if (atEnd)
            bar->setValue(bar->maximum());
        else if (anchor < m_slots.size())
            bar->setValue(m_tops[anchor] - offset);
    }
    // Far from the view a bubble costs memory only; its height stays measured.
    const int keepFrom = bar->value() - 4 * view, keepTo = bar->value() + 5 * view;
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        Slot &s = m_slots[i];
        if (s.bubble && (m_tops[i] + s.height < keepFrom || m_tops[i] > keepTo)) drop(s);
    }
    position();
    m_refreshing = false;
}

void ChatMessageList::position() {
    const int v = verticalScrollBar()->value();
    const int view = viewport()->height();
    const int w = contentWidth();
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        MessageBubble *b = m_slots[i].bubble;
        if (!b) continue;
        const int top = m_tops[i] - v;
        const bool near = top + m_slots[i].height >= -view && top <= 2 * view;
        if (near) {
            b->setGeometry(kPadX, top, w, m_slots[i].height);
            b->show();
        } else {
            b->hide();
        }
    }
}

void ChatMessageList::scrollContentsBy(int, int) { refresh(); }

void ChatMessageList::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    refresh();
}

bool ChatMessageList::viewportEvent(QEvent *event) {
    // A bubble changed its size wish (a code block's scroll bar came or went).
    if (event->type() == QEvent::LayoutRequest) {
        refresh();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool ChatMessageList::isAtBottom() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum(); }

void ChatMessageList::scrollToBottom(bool animate) {
    QPointer<ChatMessageList> self(this);
    QTimer::singleShot(0, this, [self, animate] {
        if (!self || !self->isVisible()) return;
        QScrollBar *bar = self->verticalScrollBar();
        if (!animate) {
            for (int i = 0; i < 4; ++i) bar->setValue(bar->maximum());
            return;
        }
        self->m_scroll->stop();
        self->m_scroll->setStartValue(bar->value());
        self->m_scroll->setEndValue(bar->maximum());
        self->m_scroll->start();
    });
}
