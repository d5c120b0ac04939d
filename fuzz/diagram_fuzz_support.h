#pragma once
// What the diagram editor's fuzz targets share: the one application object with preferences in
// the scratch folder, and a platform whose clock stands still and whose timer never fires.
#include <QCoreApplication>
#include <functional>

#include "fuzz_input.h"
#include "platform/preferences.h"
#include "presentation/screens/diagram_editor/diagram_editor_screen_state.h"

namespace diagram_fuzz {

inline QCoreApplication &app() {
    static int argc = 1;
    static char name[] = "diagram_fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    static const bool prefs = [] {
        Preferences::setInstanceFile(fuzz::scratchFile("preferences.ini"));
        return true;
    }();
    (void)prefs;
    return instance;
}

// No real timer: the autosave never fires on its own here.
class StillPlatform : public DiagramEditorPlatform {
public:
    qint64 nowMs() override { return 0; }
    void startTimer(int, std::function<void()> fire) override { m_fire = std::move(fire); }
    void cancelTimer() override { m_fire = nullptr; }
    bool timerPending() const override { return bool(m_fire); }
    Qt::KeyboardModifiers keyboardModifiers() override { return Qt::NoModifier; }

private:
    std::function<void()> m_fire;
};

} // namespace diagram_fuzz
