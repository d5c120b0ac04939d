#pragma once
// The selection controller lives with the emulator, so that sessions in the domain can own one.
#include "domain/services/terminal/terminal_selection_controller.h"
