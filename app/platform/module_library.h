#pragma once
// A library of our own that start-up does not map (plugins/: the web view's engine, the
// MongoDB and the Redis client). The first use loads it with QPluginLoader and keeps it for
// the process's life; its root object implements a small interface the application declares
// (Q_DECLARE_INTERFACE), so the application library links none of what the module links.
//
// The module is looked for beside the executable, then beside the application library (the
// build tree keeps the modules there); a test can name one path instead. A path that did not
// load is not tried again: its reason is given back instead.
//
// Threads: any. Loads are serialised; the root object lives on the application's thread.
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class ModuleLibrary {
public:
    // `fileName` as in the build tree ("wrenfold_web_view.so"); `kind` names what the module is
    // in the message for a library of another kind ("pustaka tampilan web").
    ModuleLibrary(QString fileName, QString kind);

    // The root object as `Interface`, the module loaded now when it is not yet; null with the
    // reason in `error` when it cannot be found, loaded or is of another kind.
    template <typename Interface> Interface *get(QString *error) {
        return static_cast<Interface *>(load(qobject_interface_iid<Interface *>(), error));
    }

    // The same, for callers that cannot go on without it: throws AppException with
    // `failure` followed by the reason.
    template <typename Interface> Interface &require(const QString &failure) {
        QString error;
        if (Interface *found = get<Interface>(&error)) return *found;
        throwFailure(failure + error);
    }

    bool isLoaded() const;
    // The reason the last load failed, empty after a successful one.
    QString loadError() const;
    // How many times a load was tried in this process.
    int loadAttempts() const;
    QStringList candidates() const;
    // Tests: look only at `path` (empty: the normal places again). A module already loaded
    // stays loaded; a use under another path tries that path.
    void setPathForTesting(const QString &path);

private:
    [[noreturn]] static void throwFailure(const QString &message);
    // The interface pointer (qt_metacast of `iid`) of the loaded root object.
    void *load(const char *iid, QString *error);

    const QString m_fileName;
    const QString m_kind;
    mutable QMutex m_mutex;
    QString m_testPath;
    QString m_loadedPath;
    QObject *m_instance = nullptr;
    QString m_failedPath; // the last path that did not load, and why
    QString m_error;
    int m_attempts = 0;
};
