// The page editor's controllers and save cycle: one controller per block, the 800 ms save, the
// lifecycle save, the title and rename signals, the snapshot.
#include "presentation/screens/notes/block_page_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QFutureWatcher>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <atomic>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store.h"
#include "platform/url_launcher.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/screens/notes/markdown_editing_controller.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/fade.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

// ---------------------------------------------------------------------------------------------
// Controllers and the save cycle

void BlockPageEditor::_ensureController(const NoteBlock &block) {
    const QString id = block.id;
    if (!_controllers.contains(id)) {
        auto *c = new MarkdownEditingController(block.content);
        _controllers.insert(id, c);
        connect(c, &MarkdownEditingController::changed, this, [this, id] { _onBlockContentChanged(id); });
    }
    if (!_focusNodes.contains(id)) {
        auto *n = new BlockFocusNode;
        _focusNodes.insert(id, n);
        // A block below the built rows gets its row when it is to take the focus.
        connect(n, &BlockFocusNode::fieldWanted, this, [this, id] {
            const int i = _indexOf(id);
            if (i >= m_rowLimit) {
                m_rowLimit = i + kRowBatch;
                _rebuild();
            }
        });
        connect(n, &BlockFocusNode::lostFocus, this, [this, id] {
            MarkdownEditingController *c = _controllers.value(id);
            const int i = _indexOf(id);
            if (c && i >= 0) _blocks[i].content = c->text();
        });
    }
}

void BlockPageEditor::_onBlockContentChanged(const QString &id) {
    MarkdownEditingController *c = _controllers.value(id);
    if (!c || m_disposed) return;
    const QString t = c->text();
    if (t == QLatin1String("/")) {
        _slashBlockId = id;
        _slashQuery = QString();
        _slashIndex = 0;
        _refreshCommandMenu();
        return;
    }
    if (_slashBlockId == id) {
        if (t.startsWith(QLatin1Char('/'))) {
            _slashQuery = t.mid(1).toLower();
            _slashIndex = 0;
            _refreshCommandMenu();
            return;
        }
        _slashBlockId.reset();
        _slashQuery.reset();
        _slashIndex = 0;
        _refreshCommandMenu();
    }
    const int i = _indexOf(id);
    if (i >= 0) _blocks[i].content = t;
    _scheduleSave();
}

void BlockPageEditor::_scheduleSave() {
    if (m_disposed) return;
    _saved = false;
    _refreshStatus();
    _cancelSaveTimer();
    _saveTimer = m_timers->schedule(std::chrono::milliseconds(800), [this] {
        _saveTimer.reset();
        _performSave();
    });
}

QByteArray BlockPageEditor::_serialise(const QString &title) const {
    Json blocks = Json::array();
    for (const NoteBlock &b : _blocks) blocks.push_back(b.toJson());
    Json page = Json::object();
    page["title"] = title.toStdString();
    page["icon"] = _icon.toStdString();
    page["cover"] = _cover ? Json(_cover->toStdString()) : Json();
    page["blocks"] = blocks;
    return QByteArray::fromStdString(page.dump());
}

QFuture<void> BlockPageEditor::_performSave(bool force) {
    if (m_disposed) return async::ready();
    _syncControllers();
    const QByteArray form = _serialise(_title);
    if (!force && form == m_lastHanded) {
        if (m_runningSaves == 0) {
            _saved = true;
            _refreshStatus();
        }
        return async::ready();
    }
    _saving = true;
    ++m_runningSaves;
    _refreshStatus();
    m_lastHanded = form;
    QFuture<void> f = m_onSave ? m_onSave(_title, _blocks, _icon, _cover, true) : async::ready();
    auto promise = async::startedPromise<void>();
    auto *watch = new QFutureWatcher<void>(this);
    connect(watch, &QFutureWatcher<void>::finished, this, [this, watch, promise, discards = m_discards] {
        watch->deleteLater();
        // A write the store refused, or a failed call: hand the page over again next time, and
        // the header says it is not saved (never "Saved" beside the store's red banner). A
        // failure the user chose to drop meanwhile stays dropped.
        const bool failed = discards == m_discards &&
                            (async::errorOf(watch->future()) || (_notesProvider && _notesProvider->saveError()));
        if (failed) m_lastHanded.clear();
        if (discards != m_discards && m_droppedSaves > 0) --m_droppedSaves;
        --m_runningSaves;
        _saving = m_runningSaves > 0;
        _saveFailed = failed;
        _saved = !failed;
        _refreshStatus();
        promise->finish();
    });
    watch->setFuture(f);
    return promise->future();
}

QFuture<void> BlockPageEditor::_saveNow() {
    _cancelSaveTimer();
    auto promise = async::startedPromise<void>();
    auto confirm = [this, promise] {
        if (!m_disposed) {
            if (_notesProvider && _notesProvider->saveError()) _showMessage(*_notesProvider->saveError(), true);
            else _showMessage(tr_("noteed_note_saved"), false);
        }
        promise->finish();
    };
    auto *watch = new QFutureWatcher<void>(this);
    connect(watch, &QFutureWatcher<void>::finished, this, [this, watch, confirm] {
        watch->deleteLater();
        if (!_notesProvider) {
            confirm();
            return;
        }
        // The store's write may end after the hand-over: its outcome decides the message.
        auto *written = new QFutureWatcher<void>(this);
        connect(written, &QFutureWatcher<void>::finished, this, [this, written, confirm] {
            written->deleteLater();
            if (_notesProvider && _notesProvider->saveError()) m_lastHanded.clear();
            confirm();
        });
        written->setFuture(_notesProvider->flush());
    });
    watch->setFuture(_performSave(true));
    return promise->future();
}

bool BlockPageEditor::hasUnsavedChanges() const {
    if (m_disposed) return false;
    // The store's failure is known before this editor's own bookkeeping of the write catches up.
    const bool refused = _notesProvider && _notesProvider->saveError();
    return _saveFailed || ((m_runningSaves > m_droppedSaves || _saveTimer) && refused);
}

QString BlockPageEditor::unsavedSummary() const {
    const QString title = _titleController ? _titleController->text() : _title;
    return title.isEmpty() ? tr_("unsaved_note_page") : tr_("unsaved_note_page") + QStringLiteral(": ") + title;
}

QFuture<bool> BlockPageEditor::saveUnsavedChanges() {
    QPointer<BlockPageEditor> self(this);
    return _saveNow().then(qApp, [self] { return self && !self->_saveFailed; });
}

void BlockPageEditor::discardUnsavedChanges() {
    // The store keeps the page as typed for this run; only the question is answered.
    _cancelSaveTimer();
    _syncControllers();
    m_lastHanded = _serialise(_titleController ? _titleController->text() : _title);
    _saveFailed = false;
    ++m_discards;
    m_droppedSaves = m_runningSaves; // their outcome no longer counts
    _refreshStatus();
}

void BlockPageEditor::handOverPendingWork() {
    if (m_disposed) return;
    _cancelSaveTimer();
    _performSave(); // hands over only what differs from the last hand-over
}

void BlockPageEditor::_showMessage(const QString &text, bool error) {
    QWidget *bar = FloatingMessage::show(this, error ? text : QStringLiteral("✔ ") + text, error ? 4000 : 2000,
                                         error ? std::optional<QColor>(AppTheme::colors().error) : std::nullopt);
    if (bar && !error) {
        bar->setFixedWidth(200);
        if (auto *l = bar->findChild<QLabel *>()) l->setStyleSheet(QStringLiteral("font-size: 12px;"));
    }
}

void BlockPageEditor::_onApplicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) return;
    _cancelSaveTimer();
    _performSave();
}

void BlockPageEditor::_onTitleChanged() {
    _title = _titleController->text();
    _scheduleSave();
}

void BlockPageEditor::_onRenameSignal() {
    if (!m_renameSignal) return;
    const std::optional<QString> &v = m_renameSignal->value();
    if (v && *v != _titleController->text()) _titleController->setText(*v);
}

void BlockPageEditor::_syncControllers() {
    for (NoteBlock &b : _blocks)
        if (MarkdownEditingController *c = _controllers.value(b.id)) b.content = c->text();
}

Note BlockPageEditor::_snapshotNote() {
    _syncControllers();
    Note n;
    n.id = m_note.id;
    n.title = _titleController->text();
    n.icon = _icon;
    n.blocks = _blocks;
    n.createdAt = m_note.createdAt;
    n.updatedAt = NoteTime::now();
    n.cover = _cover;
    return n;
}

QString BlockPageEditor::_titleResolver(const QString &pageId) const {
    if (!_notesProvider) return QStringLiteral("Sub-page");
    const std::optional<Note> page = _notesProvider->byId(pageId);
    if (!page) return QStringLiteral("Sub-page");
    return page->title;
}

void BlockPageEditor::_refreshStatus() {
    if (!m_badge) return;
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    if (_saving) {
        m_statusIcon->setPixmap(MaterialIcons::pixmap(QStringLiteral("sync"), cs.secondaryText, 14, devicePixelRatioF()));
        m_statusText->setText(tr_("noteed_saving"));
    } else if (_saveFailed) {
        m_statusIcon->setPixmap(MaterialIcons::pixmap(QStringLiteral("error"), cs.error, 14, devicePixelRatioF()));
        m_statusText->setText(tr_("noteed_save_failed"));
    } else {
        m_statusIcon->setPixmap(
            MaterialIcons::pixmap(QStringLiteral("check_circle"), QColor(0xFF10B981), 14, devicePixelRatioF()));
        m_statusText->setText(tr_("noteed_saved"));
    }
    m_saveButton->setEnabled(!_saving);
    auto *fade = static_cast<QGraphicsOpacityEffect *>(m_badge->graphicsEffect());
    const bool visible = _saving || !_saved;
    if (visible) {
        fade->setOpacity(1.0);
    } else if (fade->opacity() > 0.0) {
        auto *anim = new QPropertyAnimation(fade, "opacity", fade);
        anim->setDuration(300);
        anim->setStartValue(fade->opacity());
        anim->setEndValue(0.0);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

