#pragma once
// The selection controller is a model without widgets; it lives with the emulator so that a
// pane model in the domain can own one. This header keeps the views' include path.
#include "domain/services/terminal/terminal_selection_controller.h"
