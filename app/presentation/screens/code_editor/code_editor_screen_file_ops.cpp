// The local file operations of the explorer: the row's context menu, moving a file by drag and
// drop, delete, rename (with `mv` when the direct rename fails) and the new-file and new-folder
// dialogs. Each keeps the local tabs on the right files, reloads the tree and reports.
//
// Rename and move never replace an entry: anything at the new path stops them with the
// already-exists notice. They touch `local` tabs only, so a remote tab whose server path reads
// the same is never re-pointed or closed.
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "platform/file_reveal.h"
#include "platform/process_runner.h"
#include "presentation/screens/code_editor/code_editor_mode_toggle.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

using namespace CodeEditorTables;
using CodeEditorTree::joinPath;
using CodeEditorTree::parentOf;

namespace {

QString opsText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

// Anything at the path, a broken link included.
bool entryExists(const QString &path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// rename(2) that refuses to replace: RENAME_NOREPLACE where the file system has it.
bool renameNoReplace(const QString &from, const QString &to, QString *error) {
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    int rc = ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) rc = ::rename(a.constData(), b.constData()); // checked before
    if (rc == 0) return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

void removeEntry(const QString &path, bool isDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p(QFile::encodeName(path).toStdString());
    // remove_all takes a link itself away, never what it leads to.
    if (isDir)
        fs::remove_all(p, ec);
    else
        fs::remove(p, ec);
    if (ec) throw AppException(QString::fromStdString(ec.message()));
}

// Selects the name up to its last "." after every tap in the field.
class SelectBaseName : public QObject {
public:
    explicit SelectBaseName(QLineEdit *edit) : QObject(edit), m_edit(edit) { edit->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonRelease)
            QTimer::singleShot(0, m_edit, [edit = m_edit] {
                const auto [start, length] = CodeEditorTree::renameSelection(edit->text());
                edit->setSelection(start, length);
            });
        return false;
    }

private:
    QLineEdit *m_edit;
};

} // namespace

QMenu *CodeEditorScreen::buildFileContextMenu(const QString &path, bool isDir) {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ceFileMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    CodeEditorMenu::styleMenu(menu);
    QPointer<CodeEditorScreen> self(this);
    const QString name = lastSegment(path);
    const QString inDir = isDir ? path : parentOf(path);
    const auto item = [&](const char *value, const char *icon, const char *key, std::function<void()> action, QColor color = {}) {
        QWidgetAction *a = CodeEditorMenu::menuItem(menu, QString::fromLatin1(icon), opsText(key), color, 36);
        a->setObjectName(QString::fromLatin1(value));
        a->setData(QString::fromLatin1(value));
        connect(a, &QAction::triggered, this, [self, action] {
            if (self) action();
        });
    };
    const auto copy = [this](const QString &text, const char *key) {
        QGuiApplication::clipboard()->setText(text);
        showSnack(QStringLiteral("📋 ") + opsText(key) + QStringLiteral(": ") + text);
    };
    if (!isDir) item("open", "open_in_new", "ce_open", [this, path] { (void)openLocalFile(path); });
    // The reveal reports nothing, whatever it answers.
    item("reveal", "folder_open", "ce_reveal_in_finder", [path] { (void)FileReveal::reveal(path); });
    menu->addSeparator();
    item("copy_path", "content_copy", "ce_copy_path", [copy, path] { copy(path, "ce_path_copied"); });
    item("copy_relative", "content_copy", "ce_copy_relative_path",
         [this, copy, path] { copy(CodeEditorTree::relativePath(path, m_state.localRoot), "ce_relative_path_copied"); });
    if (!isDir) item("copy_name", "text_fields", "ce_copy_name", [copy, name] { copy(name, "ce_name_copied"); });
    menu->addSeparator();
    item("new_file", "note_add", "ce_new_file", [this, inDir] { (void)createNewLocalFile(inDir); });
    item("new_folder", "create_new_folder", "ce_new_folder", [this, inDir] { (void)createNewLocalFolder(inDir); });
    menu->addSeparator();
    item("rename", "drive_file_rename_outline", "ce_rename", [this, path, name] { (void)showRenameDialog(path, name); });
    item(
        "delete", "delete_outline", "ce_delete", [this, path, name, isDir] { (void)showDeleteConfirm(path, name, isDir); },
        AppTheme::colors().error);
    return menu;
}

void CodeEditorScreen::showFileContextMenu(const QPoint &globalPos, const QString &path, bool isDir) {
    buildFileContextMenu(path, isDir)->popup(globalPos);
}

QFuture<void> CodeEditorScreen::moveFileTo(const QString &sourcePath, const QString &targetFolder) {
    const QString newPath = joinPath(targetFolder, lastSegment(sourcePath));
    if (newPath == sourcePath) return async::ready();
    const auto failed = [this](const QString &why) { showSnack(opsText("ce_failed_move") + QStringLiteral(": ") + why, true); };
    if (CodeEditorTree::isInside(targetFolder, sourcePath)) {
        failed(opsText("ce_move_into_itself"));
        return async::ready();
    }
    if (const auto why = CodeEditorTree::unsafeName(lastSegment(sourcePath), CodeEditorTree::NameUse::rename)) {
        failed(*why);
        return async::ready();
    }
    if (entryExists(newPath)) {
        showSnack(opsText(QFileInfo(newPath).isDir() ? "ce_folder_already_exists" : "ce_file_already_exists") +
                      QStringLiteral(": ") + lastSegment(newPath),
                  true);
        return async::ready();
    }
    auto rename = m_hooks.renameEntry ? m_hooks.renameEntry : renameNoReplace;
    return QtConcurrent::run([rename, sourcePath, newPath] {
               QString error;
               if (!rename(sourcePath, newPath, &error)) throw AppException(error);
           })
        .then(m_life,
              [this, sourcePath, newPath] {
                  for (auto &t : m_state.tabs)
                      if (t->mode == EditorMode::local && t->path == sourcePath) t->path = newPath;
                  if (m_state.localFilePath == sourcePath) m_state.localFilePath = newPath;
                  rebuild();
                  return m_state.localRoot ? loadLocalFileTree(*m_state.localRoot) : async::ready();
              })
        .unwrap()
        .then(m_life, [this, targetFolder] { showSnack(opsText("ce_moved_to") + QLatin1Char(' ') + lastSegment(targetFolder)); })
        .onFailed(m_life, [failed](const std::exception &e) { failed(displayMessage(e)); });
}

QFuture<void> CodeEditorScreen::showDeleteConfirm(const QString &path, const QString &name, bool isDir) {
    ConfirmSpec spec;
    spec.icon = QStringLiteral("delete_outline");
    spec.title = opsText("ce_delete") + QLatin1Char(' ') + name + QLatin1Char('?');
    spec.text = isDir ? opsText("ce_delete_folder_warn")
                      : QLatin1Char('"') + name + QStringLiteral("\" ") + opsText("ce_delete_file_warn");
    spec.cancelText = opsText("ce_cancel");
    spec.confirmText = opsText("ce_delete");
    spec.destructive = true;
    spec.radius = 14;
    return askConfirm(this, spec)
        .then(m_life,
              [this, path, name, isDir](bool yes) -> QFuture<void> {
                  if (!yes) return async::ready();
                  return QtConcurrent::run([path, isDir] { removeEntry(path, isDir); })
                      .then(m_life,
                            [this, path, isDir] {
                                // A folder's tabs stay open with their text; a file's local tab closes
                                // (asking first when it is modified).
                                if (!isDir)
                                    for (size_t i = 0; i < m_state.tabs.size(); ++i)
                                        if (m_state.tabs[i]->mode == EditorMode::local && m_state.tabs[i]->path == path)
                                            return closeTab(int(i));
                                return async::ready();
                            })
                      .unwrap()
                      .then(m_life, [this] { return m_state.localRoot ? loadLocalFileTree(*m_state.localRoot) : async::ready(); })
                      .unwrap()
                      .then(m_life, [this, name] { showSnack(QStringLiteral("🗑 ") + name + QLatin1Char(' ') + opsText("ce_deleted")); })
                      .onFailed(m_life, [this](const std::exception &e) {
                          showSnack(opsText("ce_failed_delete") + QStringLiteral(": ") + displayMessage(e), true);
                      });
              })
        .unwrap();
}

QFuture<void> CodeEditorScreen::showRenameDialog(const QString &path, const QString &name) {
    return askRename(name)
        .then(m_life,
              [this, path, name](const std::optional<QString> &result) -> QFuture<void> {
                  if (!result || result->isEmpty() || *result == name) return async::ready();
                  const QString newName = *result;
                  if (const auto why = CodeEditorTree::unsafeNewName(newName)) {
                      showSnack(opsText("ce_failed_rename") + QStringLiteral(": ") + *why, true);
                      return async::ready();
                  }
                  const QString newPath = joinPath(parentOf(path), newName);
                  if (entryExists(newPath)) {
                      showSnack(opsText(QFileInfo(newPath).isDir() ? "ce_folder_already_exists" : "ce_file_already_exists") +
                                    QStringLiteral(": ") + newName,
                                true);
                      return async::ready();
                  }
                  const bool isDir = QFileInfo(path).isDir(); // follows links
                  auto rename = m_hooks.renameEntry ? m_hooks.renameEntry : renameNoReplace;
                  return QtConcurrent::run([rename, path, newPath] {
                             QString error;
                             return rename(path, newPath, &error);
                         })
                      .then(m_life,
                            [this, path, newPath, isDir](bool renamed) -> QFuture<bool> {
                                if (renamed) return async::ready(true);
                                if (QStandardPaths::findExecutable(QStringLiteral("mv")).isEmpty())
                                    throw AppException(QStringLiteral("mv could not be started"));
                                // An argument list without a shell; "--" keeps a name that starts with "-" a name.
                                return ProcessRunner::run(QStringLiteral("mv"), {QStringLiteral("--"), path, newPath})
                                    .then(m_life, [this, isDir](const ProcessResult &r) {
                                        if (r.ok()) return true;
                                        showSnack(opsText(isDir ? "ce_failed_rename_folder" : "ce_failed_rename_file") +
                                                      QStringLiteral(": ") + r.stdErr.trimmed(),
                                                  true);
                                        return false;
                                    });
                            })
                      .unwrap()
                      .then(m_life,
                            [this, path, newPath, newName](bool renamed) -> QFuture<void> {
                                if (!renamed) return async::ready();
                                for (auto &t : m_state.tabs)
                                    if (t->mode == EditorMode::local)
                                        if (auto moved = CodeEditorTree::followRename(t->path, path, newPath)) t->path = *moved;
                                if (m_state.localFilePath)
                                    if (auto moved = CodeEditorTree::followRename(*m_state.localFilePath, path, newPath))
                                        m_state.localFilePath = *moved;
                                rebuild();
                                QFuture<void> reload = m_state.localRoot ? loadLocalFileTree(*m_state.localRoot) : async::ready();
                                return reload.then(m_life, [this, newName] {
                                    showSnack(QStringLiteral("✏️ ") + opsText("ce_rename_success") + QStringLiteral(": ") +
                                              newName);
                                });
                            })
                      .unwrap()
                      .onFailed(m_life, [this](const std::exception &e) {
                          showSnack(opsText("ce_failed_rename") + QStringLiteral(": ") + displayMessage(e), true);
                      });
              })
        .unwrap();
}

QFuture<void> CodeEditorScreen::createNewLocalFile(const std::optional<QString> &inDir) {
    if (!inDir && !m_state.localRoot) return async::ready();
    return askNewName(opsText("ce_new_file_name"), opsText("ce_new_file_hint"), QStringLiteral("ceNewFileDialog"))
        .then(m_life,
              [this, inDir](const std::optional<QString> &name) -> QFuture<void> {
                  if (!name || name->isEmpty()) return async::ready();
                  const std::optional<QString> folder = inDir                      ? inDir
                                                        : m_state.selectedLocalDir ? m_state.selectedLocalDir
                                                                                   : m_state.localRoot;
                  if (!folder) return async::ready();
                  if (const auto why = CodeEditorTree::unsafeName(*name, CodeEditorTree::NameUse::create)) {
                      showSnack(opsText("ce_failed_create_file") + QStringLiteral(": ") + *why, true);
                      return async::ready();
                  }
                  const QString newPath = joinPath(*folder, *name);
                  if (QFileInfo(newPath).isFile()) {
                      showSnack(opsText("ce_file_already_exists") + QStringLiteral(": ") + *name, true);
                      return async::ready();
                  }
                  return QtConcurrent::run([newPath] {
                             QFile file(newPath);
                             if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw AppException(file.errorString());
                         })
                      .then(m_life, [this] { return m_state.localRoot ? loadLocalFileTree(*m_state.localRoot) : async::ready(); })
                      .unwrap()
                      .then(m_life, [this, newPath] { return openLocalFile(newPath); })
                      .unwrap()
                      .onFailed(m_life, [this](const std::exception &e) {
                          showSnack(opsText("ce_failed_create_file") + QStringLiteral(": ") + displayMessage(e), true);
                      });
              })
        .unwrap();
}

QFuture<void> CodeEditorScreen::createNewLocalFolder(const std::optional<QString> &inDir) {
    // The selected folder is not used here: a new folder goes into the project folder.
    const std::optional<QString> folder = inDir ? inDir : m_state.localRoot;
    if (!folder) return async::ready();
    return askNewName(opsText("ce_new_folder_name"), opsText("ce_new_folder_hint"), QStringLiteral("ceNewFolderDialog"))
        .then(m_life,
              [this, folder](const std::optional<QString> &name) -> QFuture<void> {
                  if (!name || name->isEmpty()) return async::ready();
                  if (const auto why = CodeEditorTree::unsafeName(*name, CodeEditorTree::NameUse::create)) {
                      showSnack(opsText("ce_failed_create_folder") + QStringLiteral(": ") + *why, true);
                      return async::ready();
                  }
                  const QString newPath = joinPath(*folder, *name);
                  if (QFileInfo(newPath).isDir()) {
                      showSnack(opsText("ce_folder_already_exists") + QStringLiteral(": ") + *name, true);
                      return async::ready();
                  }
                  return QtConcurrent::run([newPath] {
                             std::error_code ec;
                             std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(newPath).toStdString()),
                                                                 ec);
                             if (ec) throw AppException(QString::fromStdString(ec.message()));
                         })
                      .then(m_life, [this] { return m_state.localRoot ? loadLocalFileTree(*m_state.localRoot) : async::ready(); })
                      .unwrap()
                      .onFailed(m_life, [this](const std::exception &e) {
                          showSnack(opsText("ce_failed_create_folder") + QStringLiteral(": ") + displayMessage(e), true);
                      });
              })
        .unwrap();
}

QFuture<std::optional<QString>> CodeEditorScreen::askNewName(const QString &title, const QString &hint,
                                                             const QString &dialogName) {
    auto promise = async::startedPromise<std::optional<QString>>();
    auto *dialog = new CardDialog(this, 380, dialogName);
    dialog->setTitle(QString(), title);
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("ceNameField"));
    field->setFont(Kit::font(AppTheme::monospaceFont(), 13));
    field->setPlaceholderText(hint);
    dialog->content()->addWidget(field);
    auto *cancel = Kit::textButton(opsText("ce_cancel"));
    cancel->setObjectName(QStringLiteral("ceCancel"));
    auto *create = Kit::filledButton(QColor::fromRgba(kLocalAccent), QString(), opsText("ce_create"));
    create->setObjectName(QStringLiteral("ceCreate"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(create);
    auto answered = std::make_shared<bool>(false);
    const auto answer = [promise, answered](std::optional<QString> name) {
        if (*answered) return;
        *answered = true;
        promise->addResult(std::move(name));
        promise->finish();
    };
    connect(cancel, &QPushButton::clicked, dialog, [dialog, answer] {
        answer(std::nullopt);
        dialog->close();
    });
    connect(create, &QPushButton::clicked, dialog, [dialog, field, answer] {
        answer(field->text().trimmed());
        dialog->close();
    });
    connect(dialog, &ModalOverlay::closed, dialog, [answer] { answer(std::nullopt); });
    dialog->open();
    field->setFocus();
    return promise->future();
}

QFuture<std::optional<QString>> CodeEditorScreen::askRename(const QString &name) {
    auto promise = async::startedPromise<std::optional<QString>>();
    auto *dialog = new CardDialog(this, 380, QStringLiteral("ceRenameDialog"));
    dialog->setTitle(QString(), opsText("ce_rename"));
    auto *field = new QLineEdit(name, dialog);
    field->setObjectName(QStringLiteral("ceNameField"));
    field->setFont(Kit::font(AppTheme::monospaceFont(), 13));
    new SelectBaseName(field);
    dialog->content()->addWidget(field);
    auto *cancel = Kit::textButton(opsText("ce_cancel"));
    cancel->setObjectName(QStringLiteral("ceCancel"));
    auto *rename = Kit::filledButton(QColor::fromRgba(kLocalAccent), QString(), opsText("ce_rename"));
    rename->setObjectName(QStringLiteral("ceRename"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(rename);
    auto answered = std::make_shared<bool>(false);
    const auto answer = [promise, answered](std::optional<QString> text) {
        if (*answered) return;
        *answered = true;
        promise->addResult(std::move(text));
        promise->finish();
    };
    connect(cancel, &QPushButton::clicked, dialog, [dialog, answer] {
        answer(std::nullopt);
        dialog->close();
    });
    connect(rename, &QPushButton::clicked, dialog, [dialog, field, answer] {
        answer(field->text().trimmed());
        dialog->close();
    });
    connect(dialog, &ModalOverlay::closed, dialog, [answer] { answer(std::nullopt); });
    dialog->open();
    field->setFocus();
    return promise->future();
}
