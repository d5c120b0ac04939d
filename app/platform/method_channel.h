#pragma once
// Named channels between the runner and the application: a method name with arguments
// goes in, a future result (or an error code and message) comes back. Both sides live in
// one process, so channels meet in a process-wide registry by name.
#include <QFuture>
#include <QString>
#include <QVariant>
#include <functional>

#include "core/utils/app_exception.h"

struct MethodCall {
    QString method;
    QVariant arguments;
};

// An error answer: a code ("BAD_ARGS", ...) and a message.
class ChannelError : public AppException {
public:
    ChannelError(QString code, QString message) : AppException(std::move(message)), m_code(std::move(code)) {}
    const QString &code() const { return m_code; }
    void raise() const override { throw *this; }
    ChannelError *clone() const override { return new ChannelError(*this); }

private:
    QString m_code;
};

// The answer for a method the handler does not know, and for a channel without handler.
class MethodNotImplemented : public ChannelError {
public:
    explicit MethodNotImplemented(const QString &method)
        : ChannelError(QStringLiteral("NOT_IMPLEMENTED"), QStringLiteral("Method not implemented: ") + method) {}
    void raise() const override { throw *this; }
    MethodNotImplemented *clone() const override { return new MethodNotImplemented(*this); }
};

class MethodChannel {
public:
    using Handler = std::function<QFuture<QVariant>(const MethodCall &)>;

    explicit MethodChannel(QString name) : m_name(std::move(name)) {}
    const QString &name() const { return m_name; }

    // Installs (or, with an empty handler, removes) the receiving side of this channel.
    void setMethodCallHandler(Handler handler);
    QFuture<QVariant> invokeMethod(const QString &method, const QVariant &arguments = {}) const;

    static QFuture<QVariant> notImplemented(const QString &method);

private:
    QString m_name;
};
