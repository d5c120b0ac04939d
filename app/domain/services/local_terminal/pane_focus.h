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
    void setHasFocus(bool on) { m_hasFocus = on; }
    void requestFocus() { emit focusRequested(); }

signals:
    void focusRequested();

private:
    bool m_hasFocus = false;
};

} // namespace lterm
