#include "presentation/screens/connections/pinned_size.h"

#include <QEvent>

namespace {
class Pin : public QObject {
public:
    Pin(QWidget *w, int width, int height) : QObject(w), m_width(width), m_height(height) {
        // Polished now when it can be (its style sheet is set), then pinned.
        w->ensurePolished();
        apply(w);
        w->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Filters run before the widget handles the event, so the style sheet's polish comes
        // after this one: apply again once it is done.
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
            auto *w = static_cast<QWidget *>(watched);
            apply(w);
            QMetaObject::invokeMethod(
                this, [this, w] { apply(w); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void apply(QWidget *w) const {
        if (m_width >= 0) w->setFixedWidth(m_width);
        if (m_height >= 0) w->setFixedHeight(m_height);
    }
    int m_width, m_height;
};
} // namespace

namespace PinnedSize {
void pin(QWidget *widget, int width, int height) { new Pin(widget, width, height); }
} // namespace PinnedSize
