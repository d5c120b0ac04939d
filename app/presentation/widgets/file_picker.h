#pragma once
// The platform's file dialogs as futures: the path (or paths) chosen, or none when the user
// cancelled. Every file dialog of the application opens here, so a test answers in place of
// the dialog with setAnswerForTesting and no native dialog shows under test.
#include <QFuture>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace FilePicker {

enum class Kind { openFile, openFiles, saveFile, chooseFolder };

struct Options {
    QString filter;  // name filters, e.g. "Data (*.csv *.json)"; ";;" separates several
    QString startIn; // the folder shown first; for saveFile it may end in the proposed name
};

QFuture<std::optional<QString>> openFile(QWidget *parent, const QString &title, const Options &options = {});
QFuture<std::optional<QStringList>> openFiles(QWidget *parent, const QString &title, const Options &options = {});
// The dialog asks before an existing file is chosen to be replaced.
QFuture<std::optional<QString>> saveFile(QWidget *parent, const QString &title, const Options &options = {});
QFuture<std::optional<QString>> chooseFolder(QWidget *parent, const QString &title, const QString &startIn = {});

// What a dialog would have been asked.
struct Request {
    Kind kind = Kind::openFile;
    QString title;
    Options options;
};

// While set, no dialog shows: the function answers in its place with the paths chosen (none for
// a cancel), and may throw an AppException to fail the pick. An empty function clears it.
using RequestAnswer = std::function<std::optional<QStringList>(const Request &request)>;
void setRequestAnswerForTesting(RequestAnswer answer);
// The same for a test whose every pick takes at most one path.
using Answer = std::function<std::optional<QString>(Kind kind, const QString &title)>;
void setAnswerForTesting(Answer answer);

} // namespace FilePicker
