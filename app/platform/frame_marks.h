#pragma once
// Marks for the start-up benchmark (bench/startup_bench.cpp). With WF_FRAME_MARKS set in the
// environment, the first paint of a watched widget or of anything inside it, once its window
// is exposed, writes "wf-frame <name>" as a line on standard output; the line follows the
// frame's hand-over to the display (it is written on the next turn of the event loop). An
// opaque child covering its window paints without the window itself, so the children count.
// Without the variable nothing is watched.
//
// Header-only and Qt-only on purpose: the bare Qt window the benchmark compares with marks its
// frame with the same code without linking the application.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace FrameMarks {

inline bool enabled() { return qEnvironmentVariableIsSet("WF_FRAME_MARKS"); }

class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(QWidget *target, const char *name) : QObject(target), m_target(target), m_name(name) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || m_seen || !watched->isWidgetType()) return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget != m_target && !m_target->isAncestorOf(widget)) return false;
        const QWindow *window = widget->window()->windowHandle();
        if (!window || !window->isExposed()) return false;
        m_seen = true;
        // The paint and its flush finish before the timer runs.
        QTimer::singleShot(0, this, [this] {
            std::printf("wf-frame %s\n", m_name);
            std::fflush(stdout);
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
        });
        return false;
    }

private:
    QWidget *m_target; // the parent: outlives this watcher
    const char *m_name;
    bool m_seen = false;
};

// `name` must outlive the watch (a literal).
inline void watchFirstPaint(QWidget *target, const char *name) {
    if (enabled() && target) new FirstPaintWatcher(target, name);
}

} // namespace FrameMarks
