#pragma once
// The screens of the tools, by tool id. A screen that exists registers a factory under its
// tool id (in its own source file, with WF_TOOL_SCREEN, or through ToolScreens::add); every
// tool without one gets the shared placeholder that names it. Hosts (the desktop tab stack,
// the narrow layout's pages and pushed pages, the compact window) always create through
// ToolScreens::create, so a new screen appears everywhere without editing the hosts.
#include <QString>
#include <QWidget>
#include <functional>

class ConnectionProfile;

// What a host hands the screen it creates. Every callback may be empty: the narrow layout,
// pushed pages and compact windows give none, and screens then act on their own.
struct ToolScreenContext {
    enum class Host {
        desktopTab, // one of the desktop layout's kept-alive tool screens
        page,       // pushed as a page (tools grid, narrow palette, cards)
        narrowTab,  // one of the narrow layout's thirteen pages
        compact,    // the only screen of a compact window
    };
    Host host = Host::page;
    // Desktop only: the layout's navigate operation (a navigation index).
    std::function<void(int)> navigate;
    // Desktop only: plain selections of Home and DB Client, for screens with a back control.
    std::function<void()> showHome;
    std::function<void()> showDbClient;
    // Desktop only: opens a saved connection as a session tab (SSH tab when isSsh).
    std::function<void(const ConnectionProfile &, bool isSsh)> openSession;
};

using ToolScreenFactory = std::function<QWidget *(const ToolScreenContext &)>;

namespace ToolScreens {
// Registers (or replaces) the factory of a tool id.
void add(const QString &toolId, ToolScreenFactory factory);
// Drops a factory again (tests).
void remove(const QString &toolId);
// The registered factory, or an empty one (tests put it back after standing in for it).
ToolScreenFactory factory(const QString &toolId);
bool hasScreen(const QString &toolId);
// The tool's screen, or the placeholder naming it when no screen is registered.
QWidget *create(const QString &toolId, const ToolScreenContext &context);
} // namespace ToolScreens

// Registers a factory when the library loads: WF_TOOL_SCREEN(rest, [](const ToolScreenContext &) {...})
struct ToolScreenRegistration {
    ToolScreenRegistration(const char *toolId, ToolScreenFactory factory) {
        ToolScreens::add(QString::fromLatin1(toolId), std::move(factory));
    }
};
// The registrar is named after the tool, so two registrations in one unity batch never clash.
#define WF_TOOL_SCREEN(toolId, factory) static const ToolScreenRegistration wfToolScreen_##toolId(#toolId, factory)

// The shared stand-in for a tool that is not built yet: its glyph and name, and a back
// control when it is shown as a page of its own.
class ToolPlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    ToolPlaceholderScreen(QString toolId, bool withBack, QWidget *parent = nullptr);
    const QString &toolId() const { return m_toolId; }
    QString title() const;

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QString m_toolId;
    bool m_withBack;
    bool m_queued = false;
};
