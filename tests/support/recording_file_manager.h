#pragma once
// A file manager of the test's own on a private session bus: it records the ShowItems calls
// that FileReveal sends, as the desktop's org.freedesktop.FileManager1 would receive them.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

namespace testfilemanager {

class RecordingFileManager : public QDBusVirtualObject {
public:
    QStringList shown;
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        if (message.member() != QLatin1String("ShowItems")) return false;
        shown += message.arguments().value(0).toStringList();
        connection.send(message.createReply());
        return true;
    }
};

} // namespace testfilemanager
