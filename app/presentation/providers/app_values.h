#pragma once
// Application-wide values shared by the root object and the shell screens: the command
// palette trigger, the SSH profile a screen asked to open, and the mounted root widget.
#include <QPointer>
#include <QWidget>

#include "core/utils/store.h"

// Bumped by Ctrl/Cmd+K or +P and by the search buttons; the home shell opens the palette.
IntNotifier &commandPaletteNotifier();
// The SSH profile a screen asked the home shell to open, or nothing.
OptionalTextNotifier &pendingSshProfileId();
// The root content of the running window, or null when none is mounted.
QPointer<QWidget> &appNavigatorKey();
