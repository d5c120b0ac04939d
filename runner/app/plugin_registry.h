#pragma once
// The platform plug-ins the application needs, registered once when the window starts: the
// registry hands out one registrar per registration name, and each plug-in binds its kind to
// the part of the platform layer that serves it.
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

class PluginRegistrar {
public:
    PluginRegistrar(QString name, QMainWindow *window) : m_name(std::move(name)), m_window(window) {}
    const QString &name() const { return m_name; }
    QMainWindow *window() const { return m_window; }
    // What serves this plug-in's kind ("Keychain", "DesktopNotifier", ...); empty until bound.
    void bind(const QString &backend) { m_backend = backend; }
    const QString &backend() const { return m_backend; }

private:
    QString m_name;
    QPointer<QMainWindow> m_window;
    QString m_backend;
};

class PluginRegistry {
public:
    explicit PluginRegistry(QMainWindow *window) : m_window(window) {}
    // The registrar of that name, made on first request (in the order of the requests).
    PluginRegistrar &registrarFor(const QString &name);
    QStringList names() const;
    const PluginRegistrar *registrar(const QString &name) const;

private:
    QMainWindow *m_window;
    QList<PluginRegistrar> m_registrars;
};

// The eleven kinds in their fixed order: file drop, file dialogs, keychain, notifications,
// standard folders, printing, the rich-text editor's native side, sharing, preferences, the
// URL opener and the web view.
void registerGeneratedPlugins(PluginRegistry &registry);
