#include "plugin_registry.h"

#include <QMainWindow>

PluginRegistrar &PluginRegistry::registrarFor(const QString &name) {
    for (PluginRegistrar &r : m_registrars)
        if (r.name() == name) return r;
    m_registrars.append(PluginRegistrar(name, m_window));
    return m_registrars.last();
}

QStringList PluginRegistry::names() const {
    QStringList out;
    for (const PluginRegistrar &r : m_registrars) out << r.name();
    return out;
}

const PluginRegistrar *PluginRegistry::registrar(const QString &name) const {
    for (const PluginRegistrar &r : m_registrars)
        if (r.name() == name) return &r;
    return nullptr;
}

namespace {

// Qt delivers drops to the widget under the pointer: each screen that takes files accepts
// drops on its own widgets, so the window only has to let them through.
void registerFileDrop(PluginRegistrar &r) {
    if (r.window()) r.window()->setAcceptDrops(true);
    r.bind(QStringLiteral("QDropEvent"));
}

void registerFileDialogs(PluginRegistrar &r) { r.bind(QStringLiteral("FilePicker")); }

void registerKeychain(PluginRegistrar &r) { r.bind(QStringLiteral("Keychain")); }

void registerNotifications(PluginRegistrar &r) { r.bind(QStringLiteral("DesktopNotifier")); }

void registerStandardPaths(PluginRegistrar &r) { r.bind(QStringLiteral("AppPaths")); }

// Placeholder: no issue has built document printing (QPrinter) yet.
void registerPrinting(PluginRegistrar &) {}

// The rich-text editor is a Qt widget of the application itself; it has no native side.
void registerRichText(PluginRegistrar &) {}

// Sharing on the desktop is a save-as dialog or a copy to the clipboard.
void registerShare(PluginRegistrar &r) { r.bind(QStringLiteral("FilePicker::saveFile, QClipboard")); }

void registerPreferences(PluginRegistrar &r) { r.bind(QStringLiteral("Preferences")); }

void registerUrlOpener(PluginRegistrar &r) { r.bind(QStringLiteral("UrlLauncher")); }

// WebViews loads its QtWebEngine module on first use; binding it loads nothing.
void registerWebView(PluginRegistrar &r) { r.bind(QStringLiteral("WebViews")); }

} // namespace

void registerGeneratedPlugins(PluginRegistry &registry) {
    registerFileDrop(registry.registrarFor(QStringLiteral("file_drop")));
    registerFileDialogs(registry.registrarFor(QStringLiteral("file_dialogs")));
    registerKeychain(registry.registrarFor(QStringLiteral("keychain")));
    registerNotifications(registry.registrarFor(QStringLiteral("desktop_notifications")));
    registerStandardPaths(registry.registrarFor(QStringLiteral("standard_paths")));
    registerPrinting(registry.registrarFor(QStringLiteral("printing")));
    registerRichText(registry.registrarFor(QStringLiteral("rich_text_editor")));
    registerShare(registry.registrarFor(QStringLiteral("share")));
    registerPreferences(registry.registrarFor(QStringLiteral("preferences")));
    registerUrlOpener(registry.registrarFor(QStringLiteral("url_opener")));
    registerWebView(registry.registrarFor(QStringLiteral("web_view")));
}
