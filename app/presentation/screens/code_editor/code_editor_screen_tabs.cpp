// The workspace's tabs: opening, switching, tracking edits, saving and closing.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QtConcurrent/QtConcurrentRun>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/utf8.h"
#include "domain/services/code_editor/code_symbol_index.h"
#include "presentation/screens/code_editor/code_editor_ai_panel.h"
#include "presentation/screens/code_editor/code_editor_mode_toggle.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/screens/code_editor/code_editor_tab_strip.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/code_editor_control/code_edit_rules.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

using namespace CodeEditorTables;
using code_edit::getHighlightLanguage;
using code_edit::getSnippetLanguage;

namespace {

QString ceText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

struct Utf8File {
    QString text;
    bool bom = false;
};

// The whole file as strict UTF-8, its byte-order mark apart; the reason in English on failure.
Utf8File readUtf8File(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw AppException(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw AppException(file.errorString());
    if (!utf8::isValid(bytes.constData(), size_t(bytes.size())))
        throw AppException(QStringLiteral("The file is not valid UTF-8"));
    Utf8File out;
    out.bom = bytes.startsWith(kUtf8Bom);
    out.text = QString::fromUtf8(QByteArrayView(bytes).sliced(out.bom ? 3 : 0));
    return out;
}

// The file a path names, through its symbolic links, so a save replaces the target and keeps
// the link.
QString writeTarget(const QString &path) {
    QString target = path;
    for (int hops = 0; hops < 32; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink()) break;
        target = info.symLinkTarget();
    }
    return target;
}

bool saveThroughTemporary(const QString &path, const QByteArray &bytes, QString *error) {
    const QString target = writeTarget(path);
    const QFileInfo before(target);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    if (before.exists()) QFile::setPermissions(target, before.permissions());
    return true;
}

} // namespace

SyntaxCodeEditor *CodeEditorScreen::makeEditor(OpenTab *tab) {
    SyntaxCodeEditor::Params p;
    p.controller = tab->controller.get();
    p.language = getHighlightLanguage(tab->name());
    p.snippetLanguage = getSnippetLanguage(tab->name());
    p.isDark = isDark();
    p.accentColor = modeAccent(tab->mode);
    p.focusOnJump = true;
    p.degraded = tab->degraded;
    // Bound to the tab itself: its index is looked up when the editor asks.
    p.definitionResolver = [this, tab](const DefinitionQuery &q) { return resolveDefinition(q, m_state.indexOf(tab)); };
    p.onGoToDefinition = [this, tab](const CodeSymbol &s) { (void)goToDefinition(s, m_state.indexOf(tab)); };
    auto *editor = new SyntaxCodeEditor(std::move(p), m_editors);
    editor->setObjectName(QStringLiteral("ceEditor"));
    m_editors->addWidget(editor);
    tab->editorKey = editor;
    return editor;
}

OpenTab *CodeEditorScreen::openFileInTab(EditorMode mode, const QString &path, const std::optional<QString> &existingContent,
                                         const std::optional<ConnectionProfile> &profile) {
    for (size_t i = 0; i < m_state.tabs.size(); ++i) {
        OpenTab *tab = m_state.tabs[i].get();
        // A remote tab is a file of one server: the same path elsewhere is another tab, so a
        // read from one server never lands in a tab that saves to another.
        const bool sameServer =
            mode != EditorMode::remote || (tab->profile ? tab->profile->id : QString()) == (profile ? profile->id : QString());
        if (tab->mode == mode && tab->path == path && sameServer) {
            m_state.activeTab = int(i);
            syncTabToState(tab);
            return tab;
        }
    }
    auto owned = std::make_unique<OpenTab>(mode, path, mode == EditorMode::remote ? profile : std::nullopt);
    OpenTab *tab = owned.get();
    connect(tab->controller.get(), &CodeTextController::changed, this, &CodeEditorScreen::onTextChanged);
    if (existingContent) tab->setContent(*existingContent);
    tab->degraded = existingContent && code_edit::isHugeText(*existingContent);
    makeEditor(tab);
    m_state.tabs.push_back(std::move(owned));
    m_state.activeTab = int(m_state.tabs.size()) - 1;
    syncTabToState(tab);
    return tab;
}

void CodeEditorScreen::editAnyway(OpenTab *tab) {
    if (!tab || !tab->degraded) return;
    tab->degraded = false;
    delete tab->editorKey.data();
    makeEditor(tab);
    syncTabToState(tab);
}

QFuture<void> CodeEditorScreen::openLocalFile(const QString &path) {
    for (size_t i = 0; i < m_state.tabs.size(); ++i)
        if (m_state.tabs[i]->mode == EditorMode::local && m_state.tabs[i]->path == path) {
            switchTab(int(i));
            return QtFuture::makeReadyFuture();
        }
    m_state.loadingFile = true;
    rebuild();
    return QtConcurrent::run([path] { return readUtf8File(path); })
        .then(m_life,
              [this, path](const Utf8File &file) {
                  openFileInTab(EditorMode::local, path, file.text)->utf8Bom = file.bom;
                  m_state.loadingFile = false;
                  m_state.localFilePath = path;
                  rebuild();
              })
        .onFailed(m_life, [this](const std::exception &e) {
            m_state.loadingFile = false;
            rebuild();
            showSnack(ceText("ce_failed_open_file") + QStringLiteral(": ") + displayMessage(e), true);
        });
}

void CodeEditorScreen::syncTabToState(OpenTab *tab) {
    m_state.mode = tab->mode;
    m_state.remoteProfile = tab->mode == EditorMode::remote ? tab->profile : std::nullopt;
    m_state.remoteFilePath = tab->mode == EditorMode::remote ? tab->path : QString();
    m_state.localFilePath = tab->mode == EditorMode::local ? std::optional<QString>(tab->path) : std::nullopt;
    rebuild();
}

void CodeEditorScreen::onTextChanged() {
    OpenTab *tab = m_state.active();
    if (!tab || !tab->controller) return;
    refreshCounts();
    if (m_aiPanelView) syncAiPanel(true);
    const bool modified = tab->controller->text() != tab->savedContent;
    if (modified == tab->isModified) return;
    tab->isModified = modified;
    rebuild();
}

void CodeEditorScreen::switchTab(int index) {
    if (index == m_state.activeTab) return;
    if (OpenTab *old = m_state.active())
        if (QWidget *focus = old->focusNode()) focus->clearFocus();
    m_state.activeTab = index;
    if (OpenTab *tab = m_state.active())
        syncTabToState(tab);
    else
        rebuild();
    wait(0, [this, index] {
        if (index < 0 || index >= int(m_state.tabs.size())) return;
        if (QWidget *focus = m_state.tabs[size_t(index)]->focusNode()) focus->setFocus();
    });
}

bool CodeEditorScreen::hasUnsavedChanges() const {
    for (const auto &t : m_state.tabs)
        if (t->isModified) return true;
    return false;
}

QString CodeEditorScreen::unsavedSummary() const {
    QStringList names;
    for (const auto &t : m_state.tabs)
        if (t->isModified) names << t->name();
    return tr_("unsaved_code_file") + u' ' + names.join(QStringLiteral(", "));
}

QFuture<bool> CodeEditorScreen::saveUnsavedChanges() {
    OpenTab *next = nullptr;
    for (const auto &t : m_state.tabs)
        if (t->isModified) {
            next = t.get();
            break;
        }
    if (!next) return async::ready(true);
    m_state.activeTab = m_state.indexOf(next);
    syncTabToState(next);
    const QFuture<void> saved = next->mode == EditorMode::remote ? saveRemoteFile() : saveLocalFile();
    QPointer<CodeEditorScreen> self(this);
    return async::ended(saved)
        .then(qApp,
              [self, next]() -> QFuture<bool> {
                  if (!self) return async::ready(false);
                  // A failed write keeps its tab modified (its snack says why): the road stays closed.
                  if (self->m_state.indexOf(next) >= 0 && next->isModified) return async::ready(false);
                  return self->saveUnsavedChanges();
              })
        .unwrap();
}

void CodeEditorScreen::discardUnsavedChanges() {
    for (const auto &t : m_state.tabs) t->markSaved();
    rebuild();
}

QFuture<void> CodeEditorScreen::saveFile() { return m_state.mode == EditorMode::remote ? saveRemoteFile() : saveLocalFile(); }

QFuture<void> CodeEditorScreen::saveLocalFile() {
    if (!m_state.localFilePath) return QtFuture::makeReadyFuture();
    const QString path = *m_state.localFilePath;
    OpenTab *tab = m_state.active();
    const QString text = m_state.activeController() ? m_state.activeController()->text() : QString();
    const bool bom = tab && tab->utf8Bom;
    m_state.saving = true;
    rebuild();
    auto write = m_hooks.writeFile ? m_hooks.writeFile : saveThroughTemporary;
    return QtConcurrent::run([write, path, text, bom] {
               QString error;
               if (!write(path, (bom ? QByteArray(kUtf8Bom) : QByteArray()) + text.toUtf8(), &error))
                   throw AppException(error.isEmpty() ? QStringLiteral("write failed") : error);
           })
        .then(m_life,
              [this, path, text, tab] {
                  m_state.symbolIndex->updateFile(path, text);
                  m_state.saving = false;
                  if (m_state.indexOf(tab) >= 0) tab->markSaved();
                  rebuild();
                  showSnack(ceText("ce_file_saved") + QStringLiteral(" ✓"));
              })
        .onFailed(m_life, [this](const std::exception &e) {
            m_state.saving = false;
            rebuild();
            showSnack(ceText("ce_failed_save") + QStringLiteral(": ") + displayMessage(e), true);
        });
}

QFuture<std::optional<SaveChoice>> CodeEditorScreen::showSaveOnCloseDialog(const QString &name) {
    auto promise = std::make_shared<QPromise<std::optional<SaveChoice>>>();
    promise->start();
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 400, QStringLiteral("ceSaveOnCloseDialog"));
    dialog->setTitle(QStringLiteral("save"), ceText("ce_save_changes_q"), QColor::fromRgba(kModifiedAmber));
    auto *text =
        Kit::paragraph(name + QLatin1Char(' ') + ceText("ce_has_unsaved_changes_close"), c.onSurface, 13, QFont::Normal, dialog);
    text->setObjectName(QStringLiteral("ceSaveOnCloseText"));
    dialog->content()->addWidget(text);
    auto *discard = Kit::textButton(ceText("ce_dont_save"));
    discard->setObjectName(QStringLiteral("ceDontSave"));
    discard->setStyleSheet(discard->styleSheet() + QStringLiteral("QPushButton { color: %1; }").arg(AppTheme::css(c.error)));
    auto *cancel = Kit::textButton(ceText("ce_cancel"));
    cancel->setObjectName(QStringLiteral("ceCancel"));
    auto *save = Kit::filledButton(c.primary, QString(), ceText("ce_save"));
    save->setObjectName(QStringLiteral("ceSave"));
    dialog->actions()->addWidget(discard);
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(save);
    auto answered = std::make_shared<bool>(false);
    const auto answer = [promise, answered](std::optional<SaveChoice> choice) {
        if (*answered) return;
        *answered = true;
        promise->addResult(choice);
        promise->finish();
    };
    const auto button = [dialog, answer](QPushButton *b, SaveChoice choice) {
        QObject::connect(b, &QPushButton::clicked, dialog, [dialog, answer, choice] {
            answer(choice);
            dialog->close();
        });
    };
    button(discard, SaveChoice::discard);
    button(cancel, SaveChoice::cancel);
    button(save, SaveChoice::save);
    connect(dialog, &ModalOverlay::closed, dialog, [answer] { answer(std::nullopt); });
    dialog->open();
    return promise->future();
}

void CodeEditorScreen::disposeTab(OpenTab *tab) {
    if (tab->controller) disconnect(tab->controller.get(), nullptr, this, nullptr);
    tab->dispose();
}

QFuture<void> CodeEditorScreen::closeTab(int index) {
    if (index < 0 || index >= int(m_state.tabs.size())) return QtFuture::makeReadyFuture();
    OpenTab *tab = m_state.tabs[size_t(index)].get();
    // Removes the tab wherever it stands by then.
    const auto finish = [this, tab] {
        const int at = m_state.indexOf(tab);
        if (at < 0) return;
        disposeTab(tab);
        m_state.tabs.erase(m_state.tabs.begin() + at);
        m_state.activeTab = CodeEditorTabRules::activeAfterClose(m_state.activeTab, int(m_state.tabs.size()));
        if (OpenTab *now = m_state.active()) {
            syncTabToState(now);
        } else {
            m_state.remoteFilePath.clear();
            m_state.localFilePath.reset();
            rebuild();
        }
    };
    if (!tab->isModified) {
        finish();
        return QtFuture::makeReadyFuture();
    }
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    showSaveOnCloseDialog(tab->name()).then(m_life, [this, tab, finish, done](std::optional<SaveChoice> choice) {
        // A dismissed dialog keeps the tab, as Cancel does: Escape never throws edits away.
        if (!choice || *choice == SaveChoice::cancel || m_state.indexOf(tab) < 0) {
            done->finish();
            return;
        }
        if (*choice == SaveChoice::discard) {
            finish();
            done->finish();
            return;
        }
        const int remembered = m_state.activeTab;
        m_state.activeTab = m_state.indexOf(tab);
        syncTabToState(tab);
        QFuture<void> saved = tab->mode == EditorMode::remote ? saveRemoteFile() : saveLocalFile();
        saved
            .then(m_life,
                  [this, remembered, finish, done] {
                      m_state.activeTab = remembered;
                      finish();
                      done->finish();
                  })
            .onFailed(m_life, [this, remembered, finish, done] {
                m_state.activeTab = remembered;
                finish();
                done->finish();
            });
    });
    return done->future();
}

QFuture<void> CodeEditorScreen::closeTabsFrom(std::function<int()> next, int times) {
    if (times <= 0) return QtFuture::makeReadyFuture();
    const int index = next();
    if (index < 0) return QtFuture::makeReadyFuture();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    closeTab(index).then(m_life,
                         [this, next, times, done] { closeTabsFrom(next, times - 1).then(m_life, [done] { done->finish(); }); });
    return done->future();
}

QFuture<void> CodeEditorScreen::closeAllTabs() {
    auto top = std::make_shared<int>(int(m_state.tabs.size()));
    return closeTabsFrom([top] { return --*top; }, *top);
}

QFuture<void> CodeEditorScreen::closeTabsToRight(int index) {
    auto top = std::make_shared<int>(int(m_state.tabs.size()));
    return closeTabsFrom([top] { return --*top; }, int(m_state.tabs.size()) - 1 - index);
}

QFuture<void> CodeEditorScreen::closeTabsToLeft(int count) {
    return closeTabsFrom([] { return 0; }, count);
}

QFuture<void> CodeEditorScreen::closeOtherTabs(int index) {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    closeTabsToRight(index).then(m_life, [this, index, done] { closeTabsToLeft(index).then(m_life, [done] { done->finish(); }); });
    return done->future();
}

void CodeEditorScreen::reorderTab(int from, int dropPosition) {
    const int n = int(m_state.tabs.size());
    if (from < 0 || from >= n || dropPosition < 0 || dropPosition > n) return;
    const CodeEditorTabRules::Move move = CodeEditorTabRules::reorder(from, dropPosition, m_state.activeTab);
    auto tab = std::move(m_state.tabs[size_t(from)]);
    m_state.tabs.erase(m_state.tabs.begin() + from);
    m_state.tabs.insert(m_state.tabs.begin() + qBound(0, move.to, n - 1), std::move(tab));
    m_state.activeTab = move.active;
    rebuild();
}

QMenu *CodeEditorScreen::buildTabContextMenu(int index) {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ceTabMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    CodeEditorMenu::styleMenu(menu);
    const auto state = CodeEditorTabRules::menuState(index, int(m_state.tabs.size()));
    QPointer<CodeEditorScreen> self(this);
    const auto item = [&](const char *icon, const char *key, bool enabled, std::function<void()> action, QColor color = {}) {
        QWidgetAction *a = CodeEditorMenu::menuItem(menu, QString::fromLatin1(icon), ceText(key), color);
        a->setObjectName(QString::fromLatin1(key));
        a->setEnabled(enabled);
        if (a->defaultWidget()) a->defaultWidget()->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [self, action] {
            if (self) action();
        });
    };
    item("close", "ce_close", true, [this, index] { (void)closeTab(index); });
    menu->addSeparator();
    item("tab_unselected", "ce_close_others", state.closeOthers, [this, index] { (void)closeOtherTabs(index); });
    item("keyboard_tab", "ce_close_to_right", state.closeToRight, [this, index] { (void)closeTabsToRight(index); });
    item("keyboard_tab", "ce_close_to_left", state.closeToLeft, [this, index] { (void)closeTabsToLeft(index); });
    menu->addSeparator();
    item(
        "close", "ce_close_all", true, [this] { (void)closeAllTabs(); }, AppTheme::colors().error);
    return menu;
}

void CodeEditorScreen::showTabContextMenu(const QPoint &globalPos, int index) {
    if (index < 0 || index >= int(m_state.tabs.size())) return;
    buildTabContextMenu(index)->popup(globalPos);
}

void CodeEditorScreen::syncTabStrip() {
    QList<TabStripItem> items;
    for (size_t i = 0; i < m_state.tabs.size(); ++i) {
        const OpenTab *t = m_state.tabs[i].get();
        items << TabStripItem{t->name(), langBadgeColor(getHighlightLanguage(t->name())), modeAccent(t->mode),
                              int(i) == m_state.activeTab, t->isModified};
    }
    m_tabStrip->setItems(items, isDark());
    m_tabStrip->setVisible(!m_state.tabs.empty());
}
