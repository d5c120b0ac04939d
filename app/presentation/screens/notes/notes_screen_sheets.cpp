// The notes screen's sheets and dialogs: a page's context menu, delete, the trash and rename.
#include "presentation/screens/notes/notes_screen.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/screens/notes/block_page_editor.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

OverlayPanel *NotesScreen::_showPageContextMenu(const QString &pageId) {
    const std::optional<Note> page = m_provider.byId(pageId);
    if (!page) return nullptr;
    const auto &cs = AppTheme::colors();
    auto *sheet = new OverlayPanel(this, OverlayPanel::Placement::bottomSheet, QSize(560, 640), 0.6);
    sheet->setObjectName(QStringLiteral("pageMenu"));
    sheet->setFitContent(true);
    QVBoxLayout *v = sheet->bodyLayout();
    v->addWidget(new SheetHandle(sheet, 0.3, 0.8), 0, Qt::AlignHCenter);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::label(page->icon, cs.onSurface, 18));
    head->addWidget(Kit::label(pageTitleOf(*page), cs.onSurface, 15, QFont::DemiBold), 1);
    v->addLayout(head);
    v->addWidget(Kit::divider());
    QPointer<OverlayPanel> guard(sheet);
    QPointer<NotesScreen> self(this);
    auto entry = [&](const QString &name, const QString &icon, const QColor &iconColor, const QString &text,
                     const QColor &textColor, std::function<void()> effect) {
        auto *b = new QPushButton(text);
        b->setObjectName(name);
        b->setFlat(true);
        b->setIcon(MaterialIcons::icon(icon, iconColor, 18));
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 10px 8px; color: %1; font-size: 14px; }"
                                        "QPushButton:hover { background: %2; border-radius: 8px; }")
                             .arg(AppTheme::css(textColor), AppTheme::css(AppTheme::withOpacity(cs.onSurface, 0.06))));
        connect(b, &QPushButton::clicked, this, [guard, effect = std::move(effect)] {
            if (guard) guard->close();
            effect();
        });
        v->addWidget(b);
    };
    const QString id = page->id;
    entry(QStringLiteral("ctxRename"), QStringLiteral("edit"), cs.onSurface, tr_("notes_rename"), cs.onSurface,
          [self, id] { if (self) self->_renamePage(id); });
    entry(QStringLiteral("ctxAddSubpage"), QStringLiteral("add_box"), cs.onSurface, tr_("notes_add_subpage"), cs.onSurface,
          [self, id] { if (self) self->_addSubpage(id); });
    const QColor amber(0xF5, 0x9E, 0x0B);
    entry(QStringLiteral("ctxFavorite"), page->favorite ? QStringLiteral("star") : QStringLiteral("star_outline"),
          page->favorite ? amber : cs.onSurface, page->favorite ? tr_("notes_remove_favorite") : tr_("notes_add_favorite"),
          cs.onSurface, [self, id] {
              if (!self) return;
              self->m_provider.toggleFavorite(id).then(self.data(), [self] {
                  if (self) self->build();
              });
          });
    if (page->parentId)
        entry(QStringLiteral("ctxMoveToRoot"), QStringLiteral("home"), cs.onSurface, tr_("notes_move_to_root"), cs.onSurface,
              [self, id] {
                  if (!self) return;
                  self->m_provider.move(id, std::nullopt, int(self->m_provider.roots().size())).then(self.data(), [self] {
                      if (self) self->build();
                  });
              });
    entry(QStringLiteral("ctxDuplicate"), QStringLiteral("content_copy"), cs.onSurface, tr_("notes_duplicate_page"),
          cs.onSurface, [self, id] {
              if (!self) return;
              self->m_provider.duplicate(id)
                  .then(self.data(),
                        [self](const Note &copy) {
                            if (!self) return;
                            self->_selectedId = copy.id;
                            self->build();
                        })
                  .onFailed(self.data(), [](const AppException &) {});
          });
    entry(QStringLiteral("ctxDelete"), QStringLiteral("delete_outline"), cs.error, tr_("notes_delete_page"), cs.error,
          [self, id] { if (self) self->_confirmDelete(id); });
    sheet->open();
    return sheet;
}

QFuture<void> NotesScreen::_confirmDelete(const QString &pageId) {
    const std::optional<Note> page = m_provider.byId(pageId);
    if (!page) return QtFuture::makeReadyFuture();
    const int n = m_provider.descendantCount(pageId);
    const QString quoted = QLatin1Char('"') + pageTitleOf(*page) + QStringLiteral("\" ");
    const QString body = n == 0 ? quoted + tr_("notes_delete_single_suffix")
                                : quoted + tr_("notes_delete_multi_and") + QString::number(n) + QLatin1Char(' ') +
                                      tr_("notes_delete_multi_suffix");
    ConfirmSpec spec;
    spec.title = tr_("notes_delete_page_q");
    spec.text = body;
    spec.cancelText = tr_("notes_cancel");
    spec.confirmText = tr_("notes_move");
    spec.destructive = true;
    QPointer<NotesScreen> self(this);
    auto promise = async::startedPromise<void>();
    askConfirm(this, spec).then(this, [this, self, pageId, promise](bool yes) {
        if (!yes || !self) {
            promise->finish();
            return;
        }
        m_provider.deletePage(pageId).then(this, [this, self, pageId, promise](const std::optional<DeletedNotesBatch> &batch) {
            if (self) {
                if (_selectedId == pageId) {
                    const QList<Note> pages = m_provider.notes();
                    _selectedId = pages.isEmpty() ? std::nullopt : std::optional(pages.first().id);
                }
                build();
                if (batch) {
                    const QString text = batch->pageCount == 1 ? tr_("notes_page_moved_to_trash")
                                                               : QString::number(batch->pageCount) + QLatin1Char(' ') +
                                                                     tr_("notes_pages_moved_to_trash");
                    const QString key = batch->batchId;
                    NotesProvider *store = &m_provider;
                    QPointer<NotesProvider> storeGuard(store);
                    FloatingMessage::show(this, text, 8000, std::nullopt, std::nullopt, FloatingMessage::Action{tr_("notes_undo"), [storeGuard, key] {
                                              if (storeGuard) storeGuard->restoreDeletedBatch(key);
                                          }});
                }
            }
            promise->finish();
        });
    });
    return promise->future();
}

OverlayPanel *NotesScreen::_showTrashSheet() {
    const auto &cs = AppTheme::colors();
    const QList<Note> trash = m_provider.trash();
    // Groups by batch key, in the order of their first page.
    QList<QString> order;
    QHash<QString, QList<Note>> groups;
    for (const Note &n : trash) {
        const QString key = n.deletionBatchId.value_or(n.id);
        if (!groups.contains(key)) order << key;
        groups[key] << n;
    }
    auto *sheet = new OverlayPanel(this, OverlayPanel::Placement::bottomSheet, QSize(640, 720), 0.6);
    sheet->setObjectName(QStringLiteral("trashSheet"));
    QVBoxLayout *v = sheet->bodyLayout();
    v->addWidget(new SheetHandle(sheet, 0.3, 0.9), 0, Qt::AlignHCenter);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::iconLabel(QStringLiteral("delete_outline"), cs.onSurface, 20));
    head->addWidget(Kit::label(tr_("notes_trash"), cs.onSurface, 16, QFont::Bold), 1);
    QLabel *count = Kit::label(trCount_(trash.size(), "notes_pages_word"), cs.secondaryText, 12);
    count->setObjectName(QStringLiteral("trashCount"));
    head->addWidget(count);
    v->addLayout(head);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    auto *lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    QPointer<OverlayPanel> guard(sheet);
    QPointer<NotesScreen> self(this);
    for (const QString &key : order) {
        const QList<Note> &pages = groups[key];
        QSet<QString> inGroup;
        for (const Note &n : pages) inGroup.insert(n.id);
        const Note *headPage = &pages.first();
        for (const Note &n : pages)
            if (!n.parentId || !inGroup.contains(*n.parentId)) {
                headPage = &n;
                break;
            }
        auto *entry = new QWidget;
        entry->setObjectName(QStringLiteral("trashGroup"));
        auto *eh = new QHBoxLayout(entry);
        eh->setContentsMargins(4, 6, 4, 6);
        eh->addWidget(Kit::label(headPage->icon, cs.onSurface, 18));
        auto *texts = new QVBoxLayout;
        QLabel *t = Kit::label(pageTitleOf(*headPage), cs.onSurface, 14, QFont::Medium);
        t->setObjectName(QStringLiteral("trashTitle"));
        texts->addWidget(t);
        QLabel *sub = Kit::label(pages.size() == 1 ? tr_("notes_deleted_recently")
                                                   : trCount_(pages.size(), "notes_pages_incl_subpages"),
                                 cs.secondaryText, 11);
        sub->setObjectName(QStringLiteral("trashSub"));
        texts->addWidget(sub);
        eh->addLayout(texts, 1);
        QPushButton *restore = Kit::outlinedButton(cs.primary, QString(), tr_("notes_restore"), entry);
        restore->setObjectName(QStringLiteral("trashRestore"));
        connect(restore, &QPushButton::clicked, this, [self, guard, key] {
            if (!self) return;
            self->m_provider.restoreDeletedBatch(key).then(self.data(), [guard] {
                if (guard) guard->close();
            });
        });
        eh->addWidget(restore);
        lv->addWidget(entry);
    }
    lv->addStretch(1);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);
    v->addWidget(Kit::divider());
    auto *empty = new QPushButton(tr_("notes_empty_trash_permanent"));
    empty->setObjectName(QStringLiteral("emptyTrash"));
    empty->setFlat(true);
    empty->setIcon(MaterialIcons::icon(QStringLiteral("delete_forever"), cs.error, 18));
    empty->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 10px; font-weight: 600; }").arg(AppTheme::css(cs.error)));
    const int total = int(trash.size());
    connect(empty, &QPushButton::clicked, this, [self, guard, total] {
        if (!self) return;
        ConfirmSpec spec;
        spec.title = tr_("notes_empty_trash_q");
        spec.text = tr_("notes_empty_trash_confirm_prefix") + QString::number(total) + tr_("notes_empty_trash_confirm_suffix");
        spec.cancelText = tr_("notes_cancel");
        spec.confirmText = tr_("notes_delete_permanent");
        spec.destructive = true;
        askConfirm(self, spec).then(self.data(), [self, guard](bool yes) {
            if (!yes || !self) return;
            self->m_provider.emptyTrash().then(self.data(), [guard] {
                if (guard) guard->close();
            });
        });
    });
    v->addWidget(empty);
    sheet->open();
    return sheet;
}

QFuture<std::optional<QString>> NotesScreen::openRenameDialog(const Note &page) {
    const auto &cs = AppTheme::colors();
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto *dialog = new OverlayPanel(this, OverlayPanel::Placement::centred, QSize(420, 260));
    dialog->setObjectName(QStringLiteral("renameDialog"));
    dialog->setFitContent(true);
    QVBoxLayout *v = dialog->bodyLayout();
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::label(page.icon, cs.onSurface, 18));
    head->addWidget(Kit::label(tr_("notes_rename"), cs.onSurface, 16, QFont::Bold), 1);
    v->addLayout(head);
    auto *field = new QLineEdit(page.title);
    field->setObjectName(QStringLiteral("renameField"));
    field->setPlaceholderText(tr_("notes_page_title_hint"));
    v->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel = Kit::textButton(tr_("notes_cancel"));
    cancel->setObjectName(QStringLiteral("renameCancel"));
    QPushButton *save = Kit::filledButton(cs.primary, QString(), tr_("notes_save"));
    save->setObjectName(QStringLiteral("renameSave"));
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    v->addLayout(buttons);
    auto answered = std::make_shared<bool>(false);
    QPointer<OverlayPanel> guard(dialog);
    auto finish = [promise, answered, guard](std::optional<QString> result) {
        if (*answered) return;
        *answered = true;
        promise->addResult(std::move(result));
        promise->finish();
        if (guard) guard->close();
    };
    connect(cancel, &QPushButton::clicked, dialog, [finish] { finish(std::nullopt); });
    connect(save, &QPushButton::clicked, dialog, [finish, field] { finish(field->text().trimmed()); });
    connect(field, &QLineEdit::returnPressed, dialog, [finish, field] { finish(field->text().trimmed()); });
    connect(dialog, &ModalOverlay::closed, this, [finish] { finish(std::nullopt); });
    dialog->setEnterConfirms(false);
    dialog->open();
    field->setFocus();
    field->selectAll();
    return promise->future();
}

QFuture<void> NotesScreen::_renamePage(const QString &pageId) {
    const std::optional<Note> page = m_provider.byId(pageId);
    if (!page) return QtFuture::makeReadyFuture();
    QPointer<NotesScreen> self(this);
    auto promise = async::startedPromise<void>();
    openRenameDialog(*page).then(this, [this, self, pageId, promise](const std::optional<QString> &title) {
        if (!title || !self) {
            promise->finish();
            return;
        }
        const QString value = *title;
        m_provider.rename(pageId, value).then(this, [this, self, pageId, value, promise] {
            if (self) {
                if (_selectedId == pageId) {
                    // Through none first, so the same title sent twice still reaches the editor.
                    _renameSignal.setValue(std::nullopt);
                    _renameSignal.setValue(value);
                }
                build();
            }
            promise->finish();
        });
    });
    return promise->future();
}
