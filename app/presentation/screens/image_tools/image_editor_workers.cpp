#include "presentation/screens/image_tools/image_editor_workers.h"

#include "core/utils/app_exception.h"
#include "utils/image_codec.h"

#include <QtConcurrent>

namespace image_editor {

namespace {
template <typename T> QFuture<std::optional<T>> editorWorker(QByteArray bytes, WorkerBody<T> body) {
    // The copy is detached here so the worker never shares a buffer with the screen.
    bytes.detach();
    return QtConcurrent::run([bytes = std::move(bytes), body = std::move(body)]() -> std::optional<T> {
        try {
            return body ? body(bytes) : std::nullopt;
        } catch (...) {
            return std::nullopt;
        }
    });
}

// The pixel operations arrive with the operations themselves.
std::optional<QByteArray> editorPendingBody(const QByteArray &) {
    throw UnsupportedOperation(QStringLiteral("image operations are not built yet"));
}
} // namespace

QFuture<std::optional<QImage>> runImageWorker(QByteArray bytes, WorkerBody<QImage> body) {
    return editorWorker<QImage>(std::move(bytes), std::move(body));
}

QFuture<std::optional<QByteArray>> runBytesWorker(QByteArray bytes, WorkerBody<QByteArray> body) {
    return editorWorker<QByteArray>(std::move(bytes), std::move(body));
}

QFuture<std::optional<QImage>> parseInWorker(QByteArray bytes) {
    return runImageWorker(std::move(bytes), [](const QByteArray &b) { return ImageCodec::decode(b); });
}

QFuture<std::optional<QByteArray>> adjustInWorker(QByteArray bytes, QVariantMap) {
    return runBytesWorker(std::move(bytes), editorPendingBody);
}

QFuture<std::optional<QByteArray>> filterInWorker(QByteArray bytes, QString, QVariantMap) {
    return runBytesWorker(std::move(bytes), editorPendingBody);
}

QFuture<std::optional<QByteArray>> removeBgLocalInWorker(QByteArray bytes, int) {
    return runBytesWorker(std::move(bytes), editorPendingBody);
}

} // namespace image_editor
