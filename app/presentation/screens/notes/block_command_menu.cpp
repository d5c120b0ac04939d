// The page editor's block command menu and the insertion of new blocks.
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
// Command menu and insertion

QList<BlockCommand> BlockPageEditor::_allCommandsFlat() const {
    return BlockCommands::filtered(_slashQuery.value_or(QString()), AppStrings::language());
}

void BlockPageEditor::_closeMenu(bool resetIndex) {
    _slashBlockId.reset();
    _slashQuery.reset();
    if (resetIndex) _slashIndex = 0;
    _refreshCommandMenu();
}

void BlockPageEditor::_selectCommandItem(const QString &id) {
    const QList<BlockCommand> list = _allCommandsFlat();
    if (list.isEmpty()) return;
    const BlockCommand command = list[std::clamp(_slashIndex, 0, int(list.size()) - 1)];
    _closeMenu(true);
    _runCommand(id, command);
}

void BlockPageEditor::_runCommand(const QString &id, const BlockCommand &command) {
    if (command.type == BlockType::image) _insertImageBlock(id);
    else if (command.type == BlockType::subpage) _insertSubpage(id);
    else if (command.type == BlockType::bookmark) _insertBookmark(id);
    else _changeBlockType(id, command.type);
}

void BlockPageEditor::_changeBlockType(const QString &id, BlockType type) {
    const int i = _indexOf(id);
    if (i < 0) return;
    if (type == BlockType::bookmark) {
        _insertBookmark(id);
        return;
    }
    NoteBlock::Changes ch{.type = type, .content = QString()};
    if (type == BlockType::columns && (!_blocks[i].data || _blocks[i].data->isEmpty()))
        ch.data = QStringLiteral("{\"cols\":[\"\",\"\"]}");
    _blocks[i] = _blocks[i].copyWith(ch);
    _slashBlockId.reset();
    _slashQuery.reset();
    if (MarkdownEditingController *c = _controllers.value(id)) c->setText(QString());
    _blocks[_indexOf(id)].content.clear();
    _rebuild();
    _refreshCommandMenu();
    _after(50, [this, id] {
        if (BlockFocusNode *n = _focusNodes.value(id)) n->requestFocus();
    });
    _scheduleSave();
}

void BlockPageEditor::_addBlockAfter(const QString &id, const QString &content) {
    const int ref = _indexOf(id);
    NoteBlock b;
    b.id = newNoteId();
    b.type = ref >= 0 && BlockCommands::isNoteListKind(_blocks[ref].type) ? _blocks[ref].type : BlockType::paragraph;
    b.content = content;
    _ensureController(b);
    if (MarkdownEditingController *c = _controllers.value(b.id)) c->setText(content);
    if (ref >= 0) _blocks.insert(ref + 1, b);
    else _blocks.append(b);
    _rebuild();
    const QString newId = b.id;
    _after(50, [this, newId] {
        if (BlockFocusNode *n = _focusNodes.value(newId)) n->requestFocus();
        if (MarkdownEditingController *c = _controllers.value(newId)) c->setCursor(0);
    });
    _scheduleSave();
}

QFuture<void> BlockPageEditor::_insertBookmark(const QString &id) {
    // Stand-in dialog until the rich-blocks issue checks it: title, one URL field, Cancel, Add.
    auto *panel = new OverlayPanel(this, OverlayPanel::Placement::centred, QSize(420, 220), 0.5, 16);
    panel->setObjectName(QStringLiteral("bookmarkUrlDialog"));
    panel->setFitContent(true);
    QVBoxLayout *v = panel->bodyLayout();
    v->setContentsMargins(20, 18, 20, 14);
    v->addWidget(Kit::label(QStringLiteral("Add bookmark"), AppTheme::colors().onSurface, 16, QFont::DemiBold));
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("bookmarkUrlField"));
    field->setPlaceholderText(QStringLiteral("https://…"));
    v->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = Kit::textButton(QStringLiteral("Cancel"));
    auto *add = Kit::filledButton(AppTheme::colors().primary, QString(), QStringLiteral("Add"));
    add->setObjectName(QStringLiteral("bookmarkAdd"));
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    v->addLayout(buttons);

    auto promise = async::startedPromise<void>();
    auto finished = std::make_shared<bool>(false);
    QPointer<BlockPageEditor> self(this);
    auto answer = [=, this](std::optional<QString> text) {
        if (*finished) return;
        *finished = true;
        panel->close();
        if (self && !m_disposed && text && !text->trimmed().isEmpty()) {
            const int i = _indexOf(id);
            if (i >= 0) {
                _blocks[i] = _blocks[i].copyWith({.type = BlockType::bookmark, .content = QString(), .data = text->trimmed()});
                if (MarkdownEditingController *c = _controllers.value(id)) c->setText(QString());
                _blocks[_indexOf(id)].content.clear();
                _rebuild();
                if (_indexOf(id) == _blocks.size() - 1) _addBlockAfter(id);
                _scheduleSave();
            }
        }
        promise->finish();
    };
    connect(cancel, &QPushButton::clicked, panel, [answer] { answer(std::nullopt); });
    connect(add, &QPushButton::clicked, panel, [answer, field] { answer(field->text()); });
    connect(field, &QLineEdit::returnPressed, panel, [answer, field] { answer(field->text()); });
    connect(panel, &ModalOverlay::closed, this, [answer] { answer(std::nullopt); });
    panel->open();
    field->setFocus();
    return promise->future();
}

QFuture<void> BlockPageEditor::_insertSubpage(const QString &id) {
    if (!_notesProvider) return async::ready();
    QPointer<BlockPageEditor> self(this);
    return _notesProvider->create(m_note.id).then(this, [this, self, id](const Note &child) {
        if (!self || m_disposed) return;
        const int i = _indexOf(id);
        if (i < 0) return;
        _blocks[i] = _blocks[i].copyWith({.type = BlockType::subpage, .content = child.id});
        // The controller holds the page id: every save copies controller texts into the blocks,
        // and an empty one would drop the link.
        if (MarkdownEditingController *c = _controllers.value(id)) {
            const QSignalBlocker quiet(c);
            c->setText(child.id);
        }
        _rebuild();
        if (_indexOf(id) == _blocks.size() - 1) _addBlockAfter(id);
        _scheduleSave();
    });
}

QFuture<void> BlockPageEditor::_insertImageBlock(const QString &id) {
    QPointer<BlockPageEditor> self(this);
    auto promise = async::startedPromise<void>();
    auto fail = [this, self, promise] {
        if (self && !m_disposed) _showMessage(tr_("noteed_image_save_failed"), true);
        promise->finish();
    };
    FilePicker::openFile(this, tr_("noteed_pick_image"),
                         {QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"), QString()})
        .then(this,
              [this, self, id, promise, fail](const std::optional<QString> &path) {
                  if (!self || m_disposed || !path) {
                      promise->finish();
                      return;
                  }
                  _storage.importImage(*path)
                      .then(this,
                            [this, self, id, promise](const QString &copy) {
                                if (self && !m_disposed) {
                                    const int i = _indexOf(id);
                                    if (i >= 0) {
                                        _blocks[i] = _blocks[i].copyWith({.type = BlockType::image, .content = copy});
                                        if (MarkdownEditingController *c = _controllers.value(id)) {
                                            const QSignalBlocker quiet(c);
                                            c->setText(copy);
                                        }
                                        _rebuild();
                                        _scheduleSave();
                                    }
                                }
                                promise->finish();
                            })
                      .onFailed(this, fail);
              })
        .onFailed(this, fail);
    return promise->future();
}

void BlockPageEditor::_addFromClickArea() {
    if (_blocks.isEmpty()) return;
    _addBlockAfter(_blocks.last().id);
}

void BlockPageEditor::_refreshCommandMenu() {
    if (!_slashBlockId) {
        if (m_menu) m_menu->hide();
        Q_EMIT rebuilt();
        return;
    }
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    const bool dark = AppTheme::isDark();
    if (!m_menu) {
        m_menu = new QFrame(this);
        m_menu->setObjectName(QStringLiteral("commandMenu"));
    }
    delete m_menu->layout();
    qDeleteAll(m_menu->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    const QColor bg = dark ? QColor(0xFF1F2023) : cs.surface;
    m_menu->setStyleSheet(QStringLiteral("#commandMenu { background: %1; border: 1px solid %2; border-radius: 10px; }")
                              .arg(AppTheme::css(bg), AppTheme::css(cs.outlineVariant)));
    auto *v = new QVBoxLayout(m_menu);
    v->setContentsMargins(0, 8, 0, 6);
    v->setSpacing(0);
    const QString query = _slashQuery.value_or(QString());
    {
        auto *head = new QHBoxLayout;
        head->setContentsMargins(12, 0, 12, 6);
        head->addWidget(Kit::iconLabel(QStringLiteral("search"), cs.secondaryText, 14));
        const QString text = query.isEmpty() ? tr_("noteed_choose_block_type")
                                             : tr_("noteed_search") + QStringLiteral(": \"") + query + QStringLiteral("\"");
        head->addWidget(Kit::label(text, cs.secondaryText, 12), 1);
        v->addLayout(head);
    }
    auto *scroll = new QScrollArea(m_menu);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("commandRows"));
    auto *rv = new QVBoxLayout(rows);
    rv->setContentsMargins(6, 0, 6, 0);
    rv->setSpacing(0);
    const QList<BlockCommand> flat = _allCommandsFlat();
    QWidget *highlighted = nullptr;
    auto addRow = [&](const BlockCommand &c, int pos) {
        auto *row = new QPushButton(rows);
        row->setObjectName(QStringLiteral("cmd_") + BlockTypes::name(c.type));
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setFixedHeight(44);
        const bool on = pos == _slashIndex;
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 6px; background: %1; }"
                                          "QPushButton:hover { background: %2; }")
                               .arg(on ? AppTheme::css(AppTheme::withOpacity(cs.primary, 0.12)) : QStringLiteral("transparent"),
                                    AppTheme::css(AppTheme::withOpacity(cs.onSurface, 0.06))));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(8, 4, 8, 4);
        h->setSpacing(10);
        auto *box = new QLabel(row);
        box->setFixedSize(30, 30);
        box->setAlignment(Qt::AlignCenter);
        box->setPixmap(MaterialIcons::pixmap(c.icon, cs.onSurface, 16, devicePixelRatioF()));
        box->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 6px; background: transparent;")
                               .arg(AppTheme::css(cs.outlineVariant)));
        h->addWidget(box);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(Kit::label(c.label, cs.onSurface, 13, QFont::Medium));
        texts->addWidget(Kit::label(AppStrings::of(c.descriptionKey), cs.secondaryText, 11));
        h->addLayout(texts, 1);
        QLabel *hint = Kit::label(c.hint, on ? cs.primary : cs.secondaryText, AppTheme::monospaceFont(9));
        h->addWidget(hint);
        for (QLabel *l : row->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QString blockId = *_slashBlockId;
        connect(row, &QPushButton::clicked, this, [this, blockId, c] {
            _closeMenu(true);
            _runCommand(blockId, c);
        });
        rv->addWidget(row);
        if (on) highlighted = row;
    };
    auto section = [&](const QString &title) {
        auto *l = Kit::label(title, cs.secondaryText, 11, QFont::DemiBold);
        l->setContentsMargins(8, 8, 8, 4);
        rv->addWidget(l);
    };
    if (query.isEmpty()) {
        section(tr_("noteed_suggested"));
        for (const BlockCommand &c : BlockCommands::suggested()) addRow(c, int(flat.indexOf(c)));
        rv->addSpacing(4);
        for (const BlockCategory &cat : BlockCommands::categories()) {
            QList<BlockCommand> rest;
            for (const BlockCommand &c : cat.commands)
                if (!BlockCommands::isSuggested(c)) rest << c;
            if (rest.isEmpty()) continue;
            section(AppStrings::of(cat.titleKey));
            for (const BlockCommand &c : rest) addRow(c, int(flat.indexOf(c)));
            rv->addSpacing(4);
        }
    } else if (flat.isEmpty()) {
        auto *none = Kit::label(tr_("noteed_no_matching_block") + QStringLiteral(" \"") + query + QStringLiteral("\""),
                                cs.secondaryText, 12);
        none->setAlignment(Qt::AlignCenter);
        none->setObjectName(QStringLiteral("noMatch"));
        rv->addSpacing(16);
        rv->addWidget(none);
        rv->addSpacing(16);
    } else {
        for (int i = 0; i < flat.size(); ++i) addRow(flat[i], i);
    }
    rv->addStretch(1);
    scroll->setWidget(rows);
    v->addWidget(scroll, 1);
    {
        auto *foot = new QPushButton(m_menu);
        foot->setObjectName(QStringLiteral("closeMenu"));
        foot->setFlat(true);
        foot->setFixedHeight(30);
        foot->setStyleSheet(QStringLiteral("QPushButton { border: none; border-top: 1px solid %1; background: transparent; }")
                                .arg(AppTheme::css(cs.outlineVariant)));
        auto *h = new QHBoxLayout(foot);
        h->setContentsMargins(12, 0, 12, 0);
        h->addWidget(Kit::iconLabel(QStringLiteral("close"), cs.secondaryText, 13));
        h->addWidget(Kit::label(tr_("noteed_close_menu"), cs.secondaryText, 11), 1);
        h->addWidget(Kit::label(tr_("noteed_menu_key_hint"), cs.secondaryText, AppTheme::monospaceFont(8)));
        for (QLabel *l : foot->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(foot, &QPushButton::clicked, this, [this] { _closeMenu(false); });
        v->addWidget(foot);
    }
    const int wanted = 8 + 26 + rows->sizeHint().height() + 30 + 6;
    m_menu->setFixedSize(300, std::min(420, wanted));
    _placeCommandMenu();
    m_menu->show();
    m_menu->raise();
    if (highlighted) scroll->ensureWidgetVisible(highlighted, 0, 8);
    Q_EMIT rebuilt();
}

void BlockPageEditor::_placeCommandMenu() {
    if (!m_menu || !_slashBlockId) return;
    const int windowHeight = window() ? window()->height() : height();
    const int top = BlockCommands::menuTop(std::max(0, _indexOf(*_slashBlockId)), windowHeight);
    m_menu->move(80, top);
}
