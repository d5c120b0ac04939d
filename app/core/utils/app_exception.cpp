#include "core/utils/app_exception.h"

#include <QUnhandledException>

const char *AppException::what() const noexcept {
    m_what = toString().toUtf8();
    return m_what.constData();
}

QString stripExceptionPrefix(const QString &text) {
    for (const auto *prefix : {"Exception: ", "Unsupported operation: "}) {
        const QLatin1String p(prefix);
        if (text.startsWith(p)) return text.mid(p.size());
    }
    return text;
}

QString displayMessage(const std::exception &e) {
    if (auto *app = dynamic_cast<const AppException *>(&e)) return app->message();
    if (auto *unhandled = dynamic_cast<const QUnhandledException *>(&e)) {
        if (unhandled->exception()) return displayMessage(unhandled->exception());
    }
    return stripExceptionPrefix(QString::fromUtf8(e.what()));
}

QString displayMessage(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return displayMessage(ex);
    } catch (...) {}
    return QStringLiteral("Unknown error");
}

QString exceptionText(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const AppException &ex) {
        return ex.toString();
    } catch (const std::exception &ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {}
    return QStringLiteral("unknown error");
}
