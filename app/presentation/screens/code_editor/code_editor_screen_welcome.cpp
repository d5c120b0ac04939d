// How projects come into the workspace: the recent project lists.
#include "platform/preferences.h"
#include "presentation/screens/code_editor/code_editor_screen.h"

void CodeEditorScreen::loadRecentProjects() {
    // Read once, when the screen is made: other tools' later writes are seen next time.
    m_state.recentLocal = Preferences::instance().getStringList(QStringLiteral("local_dev_recents")).value_or(QStringList());
    m_state.recentRemote = Preferences::instance().getStringList(QStringLiteral("remote_dev_recents")).value_or(QStringList());
}

void CodeEditorScreen::saveRecentProjects() {
    // A failed write is not reported; the list in memory stays as it is.
    (void)Preferences::instance().setStringList(QStringLiteral("local_dev_recents"), m_state.recentLocal);
}
