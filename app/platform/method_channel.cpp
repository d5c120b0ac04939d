#include "platform/method_channel.h"

#include <QHash>
#include <QMutex>

#include "core/utils/async.h"

namespace {
struct Registry {
    QMutex mutex;
    QHash<QString, MethodChannel::Handler> handlers;
};
Registry &registry() {
    static Registry r;
    return r;
}
} // namespace

void MethodChannel::setMethodCallHandler(Handler handler) {
    auto &r = registry();
    QMutexLocker lock(&r.mutex);
    if (handler)
        r.handlers.insert(m_name, std::move(handler));
    else
        r.handlers.remove(m_name);
}

QFuture<QVariant> MethodChannel::invokeMethod(const QString &method, const QVariant &arguments) const {
    Handler handler;
    {
        auto &r = registry();
        QMutexLocker lock(&r.mutex);
        handler = r.handlers.value(m_name);
    }
    if (!handler) return notImplemented(method);
    try {
        return handler(MethodCall{method, arguments});
    } catch (const QException &e) {
        return async::failed<QVariant>(e);
    } catch (const std::exception &e) {
        return async::failed<QVariant>(ChannelError(QStringLiteral("ERROR"), QString::fromUtf8(e.what())));
    }
}

QFuture<QVariant> MethodChannel::notImplemented(const QString &method) {
    return async::failed<QVariant>(MethodNotImplemented(method));
}
