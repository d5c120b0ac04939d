#include "platform/haptics.h"

namespace Haptics {
namespace {
Backend *g_hapticsBackend = nullptr;
} // namespace

void tap(Tap strength) {
    // No backend: the desktop has nothing to vibrate.
    if (g_hapticsBackend) g_hapticsBackend->tap(strength);
}

void setBackendForTesting(Backend *backend) { g_hapticsBackend = backend; }

} // namespace Haptics
