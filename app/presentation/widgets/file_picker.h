#pragma once
// The open-file and choose-folder dialogs as futures: the path chosen, or none when the user
// cancelled. Tests answer in place of the dialog with setAnswerForTesting.
#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace FilePicker {

enum class Kind { openFile, chooseFolder };

QFuture<std::optional<QString>> openFile(QWidget *parent, const QString &title);
QFuture<std::optional<QString>> chooseFolder(QWidget *parent, const QString &title);

// While set, the dialogs are not shown: the function answers (and may throw to fail the pick).
using Answer = std::function<std::optional<QString>(Kind kind, const QString &title)>;
void setAnswerForTesting(Answer answer);

} // namespace FilePicker
