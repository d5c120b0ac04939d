#include "presentation/widgets/file_picker.h"

#include <QFileDialog>
#include <QPointer>
#include <QPromise>
#include <memory>

#include "core/utils/async.h"

namespace FilePicker {
namespace {
Answer &testAnswer() {
    static Answer answer;
    return answer;
}

QFuture<std::optional<QString>> pick(QWidget *parent, Kind kind, const QString &title) {
    if (auto &answer = testAnswer()) {
        try {
            return async::ready(answer(kind, title));
        } catch (const AppException &e) {
            return async::failed<std::optional<QString>>(e);
        }
    }
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto *dialog = new QFileDialog(parent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(kind == Kind::openFile ? QFileDialog::ExistingFile : QFileDialog::Directory);
    if (kind == Kind::chooseFolder) dialog->setOption(QFileDialog::ShowDirsOnly);
    auto settle = std::make_shared<bool>(false);
    auto finish = [promise, settle](std::optional<QString> path) {
        if (*settle) return;
        *settle = true;
        promise->addResult(std::move(path));
        promise->finish();
    };
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [finish](const QString &path) { finish(path.isEmpty() ? std::nullopt : std::optional<QString>(path)); });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [finish] { finish(std::nullopt); });
    QObject::connect(dialog, &QObject::destroyed, [finish] { finish(std::nullopt); });
    dialog->open();
    return promise->future();
}
} // namespace

QFuture<std::optional<QString>> openFile(QWidget *parent, const QString &title) { return pick(parent, Kind::openFile, title); }
QFuture<std::optional<QString>> chooseFolder(QWidget *parent, const QString &title) {
    return pick(parent, Kind::chooseFolder, title);
}

void setAnswerForTesting(Answer answer) { testAnswer() = std::move(answer); }

} // namespace FilePicker
