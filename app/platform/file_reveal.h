#pragma once
// Shows a file in the desktop's file manager: the one reveal layer of the application.
//
// Order: the file manager's own interface (org.freedesktop.FileManager1.ShowItems on the
// session bus, which selects the file); when that cannot be asked or answers with an error,
// the file's folder through the desktop's default handler. The answer says whether either
// could be started, and, when neither could, why. On the offscreen platform nothing is
// started and the answer is a failure, unless a test has put a bus of its own in place. Tests
// put a handler in place; it answers instead.
#include <QFuture>
#include <QString>
#include <functional>

namespace FileReveal {

struct Outcome {
    bool started = false;
    QString error; // why nothing could be started; empty when started
};

QFuture<Outcome> reveal(const QString &path);

// While set, reveal() calls it and answers with what it gives. An empty handler clears it.
using Handler = std::function<Outcome(const QString &path)>;
void setHandlerForTesting(Handler handler);

// While set, the file manager is asked on this bus connection (by its name, as
// QDBusConnection::connectToBus made it) instead of the session bus, on any platform: a test's
// private bus. An empty name clears it.
void setBusForTesting(const QString &connectionName);

} // namespace FileReveal
