// Tool screens that exist, registered under their tool ids. A screen may equally register
// itself from its own source file with WF_TOOL_SCREEN.
#include "presentation/screens/about/about_screen.h"
#include "presentation/screens/connections/add_connection_screen.h"
#include "presentation/screens/shell/tool_screen_registry.h"

WF_TOOL_SCREEN(about, [](const ToolScreenContext &ctx) -> QWidget * {
    // The desktop's About returns to Home; as a page it pops itself.
    return new AboutScreen(ctx.host == ToolScreenContext::Host::desktopTab ? ctx.showHome : std::function<void()>{});
});

// The connection form as a page of its own (the tutorial picker opens it).
WF_TOOL_SCREEN(add_connection, [](const ToolScreenContext &) -> QWidget * { return new AddConnectionScreen(std::nullopt); });
