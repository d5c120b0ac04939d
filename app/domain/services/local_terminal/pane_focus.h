#pragma once
// A pane's keyboard-focus handle. The pane view binds to it: it reports while the pane's
// widgets hold the focus and takes the focus when asked. The screen focuses panes and finds
// the active one through it, without knowing the view.
#include <QObject>

namespace lterm {

class PaneFocus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True while the bound view, or a widget inside it, has the keyboard focus.
    bool hasFocus() const { return m_hasFocus; }
    void setHasFocus(bool on) {
        m_hasFocus = on;
        if (on) m_stamp = ++lastStamp();
    }
    // When the pane last took the focus, on one clock for all panes (0: never). A bar's field or
    // a dialog that takes the focus leaves the pane that held it before as the active one.
    quint64 focusStamp() const { return m_stamp; }
    void requestFocus() { emit focusRequested(); }

signals:
    void focusRequested();

private:
    static quint64 &lastStamp() {
        static quint64 stamp = 0;
        return stamp;
    }
    bool m_hasFocus = false;
    quint64 m_stamp = 0;
};

} // namespace lterm
