#pragma once
// The system share sheet: files with their MIME types and a subject. Linux has no such sheet;
// the application installs a dialog of its own as the backend (presentation/widgets), tests a
// recording one. share() finishes when the sheet is closed; what the user did is not told.
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace ShareSheet {

struct SharedFile {
    QString path;
    QString mimeType;
};

struct Request {
    QList<SharedFile> files;
    QString subject;
};

using Backend = std::function<QFuture<void>(const Request &request)>;

// Opens the sheet through the backend in place; fails when there is none.
QFuture<void> share(const Request &request);

// The application's own sheet, used when no test backend is set.
void setDefaultBackend(Backend backend);
// While set, replaces the default; an empty function clears it.
void setBackendForTesting(Backend backend);

// A test backend that keeps every request and answers at once, failing with failWith when set.
class Recorder {
public:
    QList<Request> calls;
    std::optional<QString> failWith;
    Backend backend();
};

} // namespace ShareSheet
