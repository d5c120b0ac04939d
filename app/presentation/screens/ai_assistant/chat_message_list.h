#pragma once
// The chat's scrolling column of messages, 12 pixels apart, padded 12 left and right and 8 at
// the ends. Bubbles are built only when they come near the view and dropped again far from it
// (their measured height is kept), so a session of long answers opens and scrolls at the cost
// of the few bubbles on screen. Messages not yet built count with an estimated height; when a
// bubble above the view is measured, the view keeps showing what it showed.
#include <QAbstractScrollArea>
#include <QColor>
#include <QList>

#include "domain/models/ai_message.h"

class MessageBubble;
class QVariantAnimation;

class ChatMessageList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kSpacing = 12, kPadX = 12, kPadY = 8;
    static constexpr int kScrollMs = 300;

    explicit ChatMessageList(QWidget *parent = nullptr);

    // Shows these messages; bubbles of messages that did not change are kept.
    void setMessages(const QList<AiMessage> &messages, const QColor &accent, bool dark);
    // Drops every bubble (a new theme): they are built again as they come into view.
    void rebuildAll();
    qsizetype count() const { return m_slots.size(); }
    // The bubble of message `index`, built (and laid out) now when it is not.
    MessageBubble *bubble(qsizetype index);
    // The bubbles that exist now.
    int builtCount() const;
    // After the next turn of the event loop: animates to the end in 300 ms (ease-out), or
    // jumps there.
    void scrollToBottom(bool animate = true);
    bool isAtBottom() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct Slot {
        AiMessage message;
        MessageBubble *bubble = nullptr;
        int height = 0;
        int measuredAt = -1; // the width the height was measured at; -1: an estimate
    };

    int contentWidth() const;
    int estimate(const AiMessage &message, int width) const;
    void drop(Slot &slot);
    MessageBubble *build(qsizetype index);
    // Heights and tops of every slot; the scroll range.
    void relayout();
    // Builds what is near the view, drops what is far, keeps the first visible message in
    // place, and positions the bubbles.
    void refresh();
    void position();
    qsizetype firstAt(int y) const;

    QList<Slot> m_slots;
    QList<int> m_tops;
    int m_total = 0;
    QColor m_accent;
    bool m_dark = false;
    bool m_refreshing = false;
    QVariantAnimation *m_scroll;
};
