#include "presentation/widgets/file_picker.h"

#include <QFileDialog>
#include <QPromise>
#include <memory>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"

namespace FilePicker {
namespace {
RequestAnswer &testAnswer() {
    static RequestAnswer answer;
    return answer;
}

QFuture<std::optional<QStringList>> pick(QWidget *parent, const Request &request) {
    if (auto &answer = testAnswer()) {
        try {
            return async::ready(answer(request));
        } catch (const AppException &e) {
            return async::failed<std::optional<QStringList>>(e);
        }
    }
    auto promise = std::make_shared<QPromise<std::optional<QStringList>>>();
    promise->start();
    // The folder may end in a file name: the dialog shows its folder and proposes the name.
    auto *dialog = new QFileDialog(parent, request.title, request.options.startIn, request.options.filter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    switch (request.kind) {
    case Kind::openFile: dialog->setFileMode(QFileDialog::ExistingFile); break;
    case Kind::openFiles: dialog->setFileMode(QFileDialog::ExistingFiles); break;
    case Kind::saveFile:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        break;
    case Kind::chooseFolder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    auto settled = std::make_shared<bool>(false);
    auto finish = [promise, settled](std::optional<QStringList> paths) {
        if (*settled) return;
        *settled = true;
        promise->addResult(std::move(paths));
        promise->finish();
    };
    // Every mode reports through filesSelected (fileSelected only for a single path).
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [finish](const QStringList &paths) {
        finish(paths.isEmpty() ? std::nullopt : std::optional<QStringList>(paths));
    });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [finish] { finish(std::nullopt); });
    // A parent closed under the dialog still settles the pick.
    QObject::connect(dialog, &QObject::destroyed, [finish] { finish(std::nullopt); });
    dialog->open();
    return promise->future();
}

QFuture<std::optional<QString>> pickOne(QWidget *parent, const Request &request) {
    return pick(parent, request).then([](const std::optional<QStringList> &paths) -> std::optional<QString> {
        if (!paths || paths->isEmpty()) return std::nullopt;
        return paths->first();
    });
}
} // namespace

QFuture<std::optional<QString>> openFile(QWidget *parent, const QString &title, const Options &options) {
    return pickOne(parent, {Kind::openFile, title, options});
}

QFuture<std::optional<QStringList>> openFiles(QWidget *parent, const QString &title, const Options &options) {
    return pick(parent, {Kind::openFiles, title, options});
}

QFuture<std::optional<QString>> saveFile(QWidget *parent, const QString &title, const Options &options) {
    return pickOne(parent, {Kind::saveFile, title, options});
}

QFuture<std::optional<QString>> chooseFolder(QWidget *parent, const QString &title, const QString &startIn) {
    return pickOne(parent, {Kind::chooseFolder, title, Options{QString(), startIn}});
}

void setRequestAnswerForTesting(RequestAnswer answer) { testAnswer() = std::move(answer); }

void setAnswerForTesting(Answer answer) {
    if (!answer) return setRequestAnswerForTesting({});
    setRequestAnswerForTesting([answer = std::move(answer)](const Request &request) -> std::optional<QStringList> {
        std::optional<QString> path = answer(request.kind, request.title);
        if (!path) return std::nullopt;
        return QStringList{*path};
    });
}

} // namespace FilePicker
