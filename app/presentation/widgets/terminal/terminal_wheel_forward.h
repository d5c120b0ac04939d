#pragma once
// Wheel movement of a terminal pane in the alternate screen, passed on to the program: every
// `step` logical pixels of accumulated movement make one wheel step, the rest carries over to
// the next event, and the normal screen (where the view scrolls its own history) drops it.
// A step is an SGR wheel report while the program tracks the mouse with SGR encoding, else an
// Up or Down arrow typed into the emulator. Shared by the SSH and the local terminal panes.
#include <QByteArray>
#include <functional>

class QWheelEvent;
class TerminalEmulator;

class TerminalWheelForward {
public:
    explicit TerminalWheelForward(qreal step = 18) : m_step(step) {}

    // `dy` in logical pixels, positive scrolling down. Reports go to `writeReport` (the shell).
    void forward(TerminalEmulator &emulator, qreal dy, const std::function<void(const QByteArray &)> &writeReport);
    // One step at the middle of the screen.
    static void sendStep(TerminalEmulator &emulator, bool up, const std::function<void(const QByteArray &)> &writeReport);
    qreal accumulated() const { return m_accum; }

    // The event's vertical movement in logical pixels, positive scrolling down: a trackpad's
    // pixels, else a wheel's notches at one step per line the desktop scrolls.
    qreal deltaOf(const QWheelEvent &event) const;

private:
    qreal m_step;
    qreal m_accum = 0;
};
