#pragma once
// Small diagrams made at test time, and a platform whose clock, timer and keyboard the test
// drives by hand.
#include <QString>
#include <functional>
#include <memory>

#include "presentation/screens/diagram_editor/diagram_editor_screen_state.h"

namespace diagram_fixture {

class ManualPlatform : public DiagramEditorPlatform {
public:
    qint64 nowMs() override { return now; }
    void startTimer(int ms, std::function<void()> fire) override {
        m_due = now + ms;
        m_fire = std::move(fire);
    }
    void cancelTimer() override { m_fire = nullptr; }
    bool timerPending() const override { return bool(m_fire); }
    Qt::KeyboardModifiers keyboardModifiers() override { return modifiers; }

    // Moves the clock on, firing the timer when it falls due.
    void advance(qint64 ms) {
        const qint64 until = now + ms;
        if (m_fire && m_due <= until) {
            now = m_due;
            std::exchange(m_fire, nullptr)();
        }
        now = until;
    }

    qint64 now = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;

private:
    qint64 m_due = 0;
    std::function<void()> m_fire;
};

// A state on a manual platform; `platform` stays valid as long as the state.
struct Editor {
    ManualPlatform *platform = new ManualPlatform;
    std::unique_ptr<DiagramEditorScreenState> state =
        std::make_unique<DiagramEditorScreenState>(std::unique_ptr<DiagramEditorPlatform>(platform));
    DiagramEditorScreenState *operator->() { return state.get(); }
};

inline diagram::Node node(const QString &id, double x, double y, double w = 100, double h = 60) {
    diagram::Node n;
    n.id = id;
    n.pos = {x, y};
    n.size = {w, h};
    return n;
}

} // namespace diagram_fixture
