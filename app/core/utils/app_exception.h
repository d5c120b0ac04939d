#pragma once
// Failures that travel through futures and reach the user as readable text.
#include <QException>
#include <QString>

// A failure with a user-readable message. Its text form is "Exception: " + message;
// screens strip that prefix before showing it (see displayMessage).
class AppException : public QException {
public:
    explicit AppException(QString message) : m_message(std::move(message)) {}
    const QString &message() const { return m_message; }
    virtual QString toString() const { return QStringLiteral("Exception: ") + m_message; }
    const char *what() const noexcept override;

    void raise() const override { throw *this; }
    AppException *clone() const override { return new AppException(*this); }

private:
    QString m_message;
    mutable QByteArray m_what;
};

// An operation the engine or service cannot perform.
class UnsupportedOperation : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("Unsupported operation: ") + message(); }
    void raise() const override { throw *this; }
    UnsupportedOperation *clone() const override { return new UnsupportedOperation(*this); }
};

// Text form of any caught exception, as a screen shows it: known prefixes removed.
QString displayMessage(const std::exception &e);
QString displayMessage(std::exception_ptr e);
// Full text form of a caught exception, prefixes kept (for log lines).
QString exceptionText(std::exception_ptr e);
// Removes a leading "Exception: " or "Unsupported operation: ".
QString stripExceptionPrefix(const QString &text);
