#include "presentation/screens/vibe_session/vibe_special_key_bar.h"

VibeSpecialKeyBar::VibeSpecialKeyBar(Send send, QWidget *focusTarget, QWidget *parent)
    : SpecialKeyBar(std::move(send), focusTarget, Look::scrollingRow, parent) {
    setObjectName(QStringLiteral("vibeSpecialKeyBar"));
    setStyleSheet(QStringLiteral("#vibeSpecialKeyBar { background: #13131F; }"));
}
