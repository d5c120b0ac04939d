#pragma once
// Small pieces the table data, designer and schema screens share: continuing a future on a
// screen, dialogs answered through futures, date and time pickers, pushing a full page over
// the window, and floating messages in the screens' two colours.
#include <QDate>
#include <QDialog>
#include <QFuture>
#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QTime>
#include <exception>
#include <functional>
#include <optional>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace table_tools {

// Runs ok(result) or failed(message) on the GUI thread once the future ends; nothing
// when the context is gone by then. A cancelled future counts as failed. Even a future that
// has already ended settles on a later turn of the event loop, so steps that follow one
// another through here never nest on the stack.
template <typename T, typename Ok, typename Failed> void onSettled(QObject *context, QFuture<T> future, Ok ok, Failed failed) {
    auto settle = [ok = std::move(ok), failed = std::move(failed)](QFuture<T> done) mutable {
        try {
            done.waitForFinished(); // rethrows the future's exception
            if (done.isCanceled()) return failed(QStringLiteral("cancelled"));
            if constexpr (std::is_void_v<T>) {
                ok();
            } else {
                if (done.resultCount() == 0) return failed(QStringLiteral("cancelled"));
                ok(done.result());
            }
        } catch (const std::exception &e) {
            failed(displayMessage(e));
        } catch (...) {
            failed(QStringLiteral("unknown error"));
        }
    };
    async::onEnded(context, future, std::move(settle));
}

// Runs step(i) for i = 0..count-1, each after the previous one has called its `next`, then
// done(); stops when the context is gone.
void runInTurn(QObject *context, int count, std::function<void(int, std::function<void()>)> step, std::function<void()> done);

// Opens the dialog window-modal (without a nested event loop) and answers its result code;
// the dialog deletes itself when it closes.
QFuture<int> openDialog(QDialog *dialog);

// A dialog with a title, a body and two buttons; answers true only through the confirm
// button. The buttons carry the object names "dialogCancel" and "dialogConfirm".
struct ConfirmSpec {
    QString objectName;
    QString iconName; // material icon before the title, in iconColor
    QColor iconColor;
    QString title;
    QString text;             // plain text body (may be empty)
    QWidget *extra = nullptr; // shown under the text
    QString cancelText;
    QString confirmText;
    bool danger = false; // confirm drawn filled in the error colour
    bool filled = true;
};
QFuture<bool> confirm(QWidget *parent, const ConfirmSpec &spec);
QDialog *makeConfirmDialog(QWidget *parent, const ConfirmSpec &spec);

// The date picker (calendar within [first, last]) and the time picker; none when dismissed.
// Their dialogs carry the object names "datePickerDialog" and "timePickerDialog".
QFuture<std::optional<QDate>> pickDate(QWidget *parent, QDate initial, QDate first, QDate last);
QFuture<std::optional<QTime>> pickTime(QWidget *parent, QTime initial);

// Pushes `page` as a full page: on the shell's navigation stack that holds `anchor`, else
// over the whole window. The page goes away when it emits backRequested() or is deleted.
void pushPage(QWidget *anchor, QWidget *page);

// Floating messages: the error kind on the error colour.
void showMessage(QWidget *anchor, const QString &text, bool error = false, int durationMs = 2000);

QPushButton *filledButton(const QString &text, const QColor &background, const QColor &foreground, QWidget *parent);
QPushButton *outlinedButton(const QString &icon, const QString &text, QWidget *parent);

// A page's top bar: background, bottom line, a back arrow (object name `backName`) that runs
// onBack. Answers the row to which the caller adds its titles and actions.
QHBoxLayout *appBar(QWidget *bar, int height, const QString &backName, std::function<void()> onBack);
// Full-body views: a centred spinner; a centred icon over `text` (and `action` under it).
QWidget *loadingView(QWidget *parent);
QWidget *statusView(QWidget *parent, const QString &icon, const QColor &iconColor, QLabel *text, QWidget *action = nullptr);

} // namespace table_tools
