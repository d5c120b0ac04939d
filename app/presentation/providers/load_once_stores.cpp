#include "presentation/providers/load_once_stores.h"

// Placeholder until the stores' reloads land.
void reloadLoadOnceStores() {}
