#pragma once
// What the prompt engineer's views share: the violet accent, the section caption, the text
// controller behind a question's custom-answer fields, and the one way the screen continues
// after a request.
#include <QColor>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <type_traits>

#include "core/utils/async.h"

class QLabel;

namespace PromptUi {

QColor accent(); // violet 0xFF8B5CF6
// A section caption: the text in capitals, small, bold, muted, slightly spaced.
QLabel *_label(const QString &text, QWidget *parent = nullptr);
// Green from 75, amber from 45, else the theme's error colour.
QColor readinessColor(int readiness);

// Once `future` has ended, on the context's thread: ok with its result, or failed with the
// failure's text form ("Exception: ..." for a plain failure, the message alone for the prompt
// engineer's own). Nothing runs when the context is gone. The returned future finishes after
// the handler has run.
template <typename T, typename Ok>
QFuture<void> whenDone(QObject *context, QFuture<T> future, Ok ok, std::function<void(const QString &)> failed) {
    auto done = async::startedPromise<void>();
    async::ended(future).then(context, [future, ok, failed, done]() mutable {
        std::exception_ptr error = async::errorOf(future);
        if (!error && future.isCanceled()) error = std::make_exception_ptr(AppException(QStringLiteral("dibatalkan")));
        if (error) {
            failed(exceptionText(error));
        } else if constexpr (std::is_void_v<T>) {
            ok();
        } else {
            ok(future.result());
        }
        done->finish();
    });
    return done->future();
}

} // namespace PromptUi

// The text of one question's custom answer, shared by every card of that question id; each
// card's field shows it and writes to it.
class PromptTextController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const QString &text() const { return m_text; }
    void setText(const QString &text);

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QString m_text;
};

// A step of the wizard as the screen shows it; the screen builds a new one when the step or the
// theme changes.
class PromptStepView : public QWidget {
public:
    using QWidget::QWidget;
    // Enables the controls that start a request.
    virtual void setBusy(bool busy) = 0;
    // Redraws what changes in place (chips and answered looks, the test run).
    virtual void refresh() {}
};
