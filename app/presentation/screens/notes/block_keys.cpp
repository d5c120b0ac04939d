// The page editor's keyboard editing of blocks, and inline Markdown styling and links.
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
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

// ---------------------------------------------------------------------------------------------
// Keys

bool BlockPageEditor::_handleBlockKey(const QString &id, QKeyEvent *e) {
    if (e->type() != QEvent::KeyPress || e->isAutoRepeat()) {
        // Repeats of Ctrl+S still save; other repeats reach the field.
        if (e->isAutoRepeat() && (e->modifiers() & Qt::ControlModifier) && e->key() == Qt::Key_S) {
            _saveNow();
            return true;
        }
        return false;
    }
    const int i = _indexOf(id);
    if (i < 0) return false;
    MarkdownEditingController *c = _controllers.value(id);
    const BlockType kind = _blocks[i].type;
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const int key = e->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (ctrl && key == Qt::Key_S) {
        _saveNow();
        return true;
    }
    // 1. Formatting.
    if (ctrl && kind != BlockType::code) {
        const char *marker = key == Qt::Key_B ? "**" : key == Qt::Key_I ? "*" : key == Qt::Key_U ? "__" : nullptr;
        if (marker) {
            _applyFormat(id, QString::fromLatin1(marker), QString::fromLatin1(marker));
            return true;
        }
    }
    const bool menuHere = _slashBlockId == id;
    // 2.-4. The open menu.
    if (enter && menuHere) {
        _selectCommandItem(id);
        return true;
    }
    if (key == Qt::Key_Escape && _slashBlockId) {
        _closeMenu(true);
        return true;
    }
    if (menuHere && (key == Qt::Key_Down || key == Qt::Key_Up)) {
        const int n = int(_allCommandsFlat().size());
        if (n > 0) _slashIndex = key == Qt::Key_Down ? (_slashIndex + 1) % n : (_slashIndex + n - 1) % n;
        _refreshCommandMenu();
        return true;
    }
    const int selStart = c ? c->selectionStart() : 0, selEnd = c ? c->selectionEnd() : 0;
    const int len = c ? int(c->text().size()) : 0;
    const bool atStart = selStart == 0 && selEnd == 0;
    const bool atEnd = selStart == len && selEnd == len;
    // 5. Backspace at the start.
    if (key == Qt::Key_Backspace && atStart && !mods.testFlag(Qt::ShiftModifier)) {
        if (c && !c->text().isEmpty()) _mergeWithPrevious(id);
        else _deleteBlock(id);
        return true;
    }
    // 6., 7. Crossing blocks.
    if (key == Qt::Key_Up && atStart) {
        _focusPreviousBlock(id);
        return true;
    }
    if (key == Qt::Key_Down && atEnd) {
        _focusNextBlock(id);
        return true;
    }
    // 8. Tab indents list items and never leaves the block.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (BlockCommands::isNoteListKind(kind)) _changeIndent(id, (key == Qt::Key_Backtab || mods.testFlag(Qt::ShiftModifier)) ? -1 : 1);
        return true;
    }
    // 9. Enter splits at the cursor; Shift+Enter breaks the line inside the block.
    if (enter && c) {
        QTextCursor cur(c->document());
        if (mods.testFlag(Qt::ShiftModifier)) {
            cur.setPosition(selStart);
            cur.setPosition(selEnd, QTextCursor::KeepAnchor);
            cur.insertText(QStringLiteral("\n"));
            c->setCursor(selStart + 1);
            return true;
        }
        const QString tail = c->text().mid(selEnd);
        cur.setPosition(selStart);
        cur.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cur.removeSelectedText();
        c->setCursor(selStart);
        _after(0, [this, id, tail] { _onEnterPressed(id, tail); });
        return true;
    }
    return false;
}

void BlockPageEditor::_onEnterPressed(const QString &id, const QString &tail) {
    const int i = _indexOf(id);
    if (i < 0) return;
    MarkdownEditingController *c = _controllers.value(id);
    if (BlockCommands::isNoteListKind(_blocks[i].type) && (!c || c->text().isEmpty()) && tail.isEmpty()) {
        _changeBlockType(id, BlockType::paragraph);
        return;
    }
    _addBlockAfter(id, tail);
}

void BlockPageEditor::_mergeWithPrevious(const QString &id) {
    const int i = _indexOf(id);
    if (i <= 0) return;
    const NoteBlock &above = _blocks[i - 1];
    // Joining text into a block that shows none (a divider, image path, page id, table...)
    // would hide it; the block stays as it is.
    if (BlockCommands::noteKindHidesText(above.type)) return;
    MarkdownEditingController *mine = _controllers.value(id), *prev = _controllers.value(above.id);
    if (!mine || !prev) return;
    const QString prevId = above.id;
    const int joint = int(prev->text().size());
    prev->setText(prev->text() + mine->text());
    _blocks[i - 1].content = prev->text();
    _removeBlockAt(i);
    _rebuild();
    _after(30, [this, prevId, joint] {
        if (BlockFocusNode *n = _focusNodes.value(prevId)) n->requestFocus();
        if (MarkdownEditingController *p = _controllers.value(prevId)) p->setCursor(joint);
    });
    _scheduleSave();
}

void BlockPageEditor::_changeIndent(const QString &id, int delta) {
    const int i = _indexOf(id);
    if (i < 0) return;
    const int next = std::clamp(_blocks[i].indent + delta, 0, 5);
    if (next == _blocks[i].indent) return;
    _blocks[i] = _blocks[i].copyWith({.indent = next});
    _rebuild();
    _scheduleSave();
}

void BlockPageEditor::_focusNextBlock(const QString &id) {
    const int i = _indexOf(id);
    if (i < 0 || i == _blocks.size() - 1) return;
    const QString next = _blocks[i + 1].id;
    if (BlockFocusNode *n = _focusNodes.value(next)) n->requestFocus();
    _after(10, [this, next] {
        if (MarkdownEditingController *c = _controllers.value(next)) c->setCursor(0);
    });
}

void BlockPageEditor::_focusPreviousBlock(const QString &id) {
    const int i = _indexOf(id);
    if (i <= 0) {
        _titleController->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString prev = _blocks[i - 1].id;
    if (BlockFocusNode *n = _focusNodes.value(prev)) n->requestFocus();
    _after(10, [this, prev] {
        if (MarkdownEditingController *c = _controllers.value(prev)) c->setCursor(int(c->text().size()));
    });
}

// ---------------------------------------------------------------------------------------------
// Inline formatting and links

void BlockPageEditor::_applyFormat(const QString &id, const QString &open, const QString &close) {
    MarkdownEditingController *c = _controllers.value(id);
    if (!c) return;
    const int s = c->selectionStart(), e = c->selectionEnd();
    if (s < 0 || e <= s) return;
    const QString t = c->text();
    const QString before = t.left(s), sel = t.mid(s, e - s), after = t.mid(e);
    const int m = int(open.size() + close.size());
    QString inner;
    int end;
    if (sel.size() >= m && sel.startsWith(open) && sel.endsWith(close)) {
        inner = sel.mid(open.size(), sel.size() - m);
        end = e - m;
    } else {
        inner = open + sel + close;
        end = e + m;
    }
    c->setText(before + inner + after);
    c->setSelection(s, end);
}

std::optional<QString> BlockPageEditor::_linkUrlAtSelection(const QString &id) const {
    MarkdownEditingController *c = _controllers.value(id);
    if (!c) return std::nullopt;
    const int s = c->selectionStart(), e = c->selectionEnd();
    if (s < 0 || e < 0) return std::nullopt;
    auto it = NoteMarkdown::_mdLinkRegex().globalMatch(c->text());
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (e >= m.capturedStart(0) && m.capturedEnd(0) >= s) return m.captured(2);
    }
    return std::nullopt;
}

QMenu *BlockPageEditor::_formatContextMenu(QTextEdit *field, const QString &id) {
    const int i = _indexOf(id);
    if (i < 0 || _blocks[i].type == BlockType::code) return nullptr;
    QMenu *menu = field->createStandardContextMenu();
    menu->setObjectName(QStringLiteral("formatMenu"));
    QList<QAction *> front;
    MarkdownEditingController *c = _controllers.value(id);
    if (c && c->selectionEnd() > c->selectionStart()) {
        const std::pair<const char *, const char *> marks[] = {
            {"Bold", "**"}, {"Italic", "*"}, {"Underline", "__"}, {"Strike", "~~"}, {"Code", "`"}};
        for (const auto &[label, marker] : marks) {
            auto *a = new QAction(QString::fromLatin1(label), menu);
            const QString mk = QString::fromLatin1(marker);
            connect(a, &QAction::triggered, this, [this, id, mk] { _applyFormat(id, mk, mk); });
            front << a;
        }
        auto *link = new QAction(QStringLiteral("Link"), menu);
        connect(link, &QAction::triggered, this, [this, id] { _insertLink(id); });
        front << link;
    }
    if (const std::optional<QString> url = _linkUrlAtSelection(id)) {
        auto *open = new QAction(QStringLiteral("Open link"), menu);
        const QString u = *url;
        connect(open, &QAction::triggered, this, [u] { _launchNoteUrl(u); });
        front << open;
    }
    QAction *first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    if (!front.isEmpty() && first) menu->insertSeparator(first);
    menu->insertActions(menu->actions().isEmpty() ? nullptr : menu->actions().first(), front);
    return menu;
}

QFuture<void> BlockPageEditor::_insertLink(const QString &id) {
    MarkdownEditingController *c = _controllers.value(id);
    if (!c || c->selectionEnd() <= c->selectionStart()) return async::ready();
    const int s = c->selectionStart(), e = c->selectionEnd();
    const QString t = c->text();
    const QString label = t.mid(s, e - s), before = t.left(s), after = t.mid(e);

    auto *panel = new OverlayPanel(this, OverlayPanel::Placement::centred, QSize(420, 240), 0.5, 16);
    panel->setObjectName(QStringLiteral("insertLinkDialog"));
    panel->setFitContent(true);
    QVBoxLayout *v = panel->bodyLayout();
    v->setContentsMargins(20, 18, 20, 14);
    v->addWidget(Kit::label(QStringLiteral("Insert link"), AppTheme::colors().onSurface, 16, QFont::DemiBold));
    v->addWidget(Kit::label(QStringLiteral("URL"), AppTheme::colors().secondaryText, 12));
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("linkUrlField"));
    field->setPlaceholderText(QStringLiteral("https://…"));
    field->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    v->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = Kit::textButton(QStringLiteral("Cancel"));
    auto *ok = Kit::filledButton(AppTheme::colors().primary, QString(), QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("linkOk"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    v->addLayout(buttons);

    auto promise = async::startedPromise<void>();
    auto finished = std::make_shared<bool>(false);
    QPointer<BlockPageEditor> self(this);
    auto answer = [=, this](bool yes) {
        if (*finished) return;
        *finished = true;
        const QString address = field->text().trimmed();
        panel->close();
        if (yes && self && !address.isEmpty()) {
            if (MarkdownEditingController *ctl = _controllers.value(id)) {
                const QString url = NoteMarkdown::withScheme(address);
                const QString inserted = QStringLiteral("[") + label + QStringLiteral("](") + url + QStringLiteral(")");
                ctl->setText(before + inserted + after);
                ctl->setCursor(int(before.size() + inserted.size()));
            }
        }
        promise->finish();
    };
    connect(cancel, &QPushButton::clicked, panel, [answer] { answer(false); });
    connect(ok, &QPushButton::clicked, panel, [answer] { answer(true); });
    connect(field, &QLineEdit::returnPressed, panel, [answer] { answer(true); });
    connect(panel, &ModalOverlay::closed, this, [answer] { answer(false); });
    panel->open();
    field->setFocus();
    return promise->future();
}

void BlockPageEditor::_launchNoteUrl(const QString &address) {
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty()) return;
    const QUrl url(NoteMarkdown::withScheme(trimmed), QUrl::StrictMode);
    if (!url.isValid()) return;
    // Pages come from backups and sync: only web and mail addresses go to the desktop.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")) return;
    try {
        UrlLauncher::open(url);
    } catch (...) {
    }
}
