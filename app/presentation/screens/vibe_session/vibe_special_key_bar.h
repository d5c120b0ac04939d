#pragma once
// The key bar under a vibe session's terminal: the terminal's own keys, bytes and Ctrl latch
// (SpecialKeyBar), in one row that scrolls sideways. Its send callback is the screen's, which
// writes to the session and gives the focus back to the terminal.
#include "presentation/widgets/terminal/special_key_bar.h"

class VibeSpecialKeyBar : public SpecialKeyBar {
    Q_OBJECT
public:
    VibeSpecialKeyBar(Send send, QWidget *focusTarget, QWidget *parent = nullptr);
};
