// The page editor's exports (Markdown and PDF) and its AI actions: the menu, the instruction
// dialog, the loading and result dialogs, and the insertion of an answer as blocks.
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/notes/note_block_data.h"
#include "domain/services/notes/note_export_service.h"
#include "platform/app_paths.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/screens/notes/block_page_editor.h"
#include "presentation/screens/notes/markdown_editing_controller.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

namespace {

std::optional<AiProviderConfig> activeAiConfig() {
    if (!StoreRegistry::current()) return std::nullopt;
    return stores<AiAssistantProvider>().activeConfig();
}

QString errorText(const std::exception &e) { return displayMessage(e); }

QString aiActionIcon(NoteAiAction a) {
    switch (a) {
    case NoteAiAction::summarize: return QStringLiteral("summarize");
    case NoteAiAction::meetingNotes: return QStringLiteral("groups");
    case NoteAiAction::actionItems: return QStringLiteral("checklist");
    case NoteAiAction::improve: return QStringLiteral("auto_fix_high");
    case NoteAiAction::fixGrammar: return QStringLiteral("spellcheck");
    case NoteAiAction::shorter: return QStringLiteral("short_text");
    case NoteAiAction::longer: return QStringLiteral("notes");
    case NoteAiAction::translateEn:
    case NoteAiAction::translateId: return QStringLiteral("translate");
    case NoteAiAction::continueWriting: return QStringLiteral("edit_note");
    case NoteAiAction::custom: return QStringLiteral("chat");
    }
    return QStringLiteral("auto_awesome");
}

} // namespace

void BlockPageEditor::_snack(const QString &text, bool error) {
    if (m_disposed) return;
    FloatingMessage::show(this, text, 3000, error ? std::optional<QColor>(AppTheme::colors().error) : std::nullopt);
}

// --- exports ----------------------------------------------------------------------------------

QFuture<void> BlockPageEditor::_exportMarkdown() {
    const Note note = _snapshotNote();
    const QString name = NoteExportService::markdownFileName(note.title);
    QPointer<BlockPageEditor> self(this);
    auto resolver = [this, self](const QString &id) { return self ? _titleResolver(id) : QStringLiteral("Sub-page"); };
    auto promise = async::startedPromise<void>();
    auto fail = [this, self, promise](const QString &why) {
        if (self && !m_disposed) _snack(QStringLiteral("Export failed: ") + why, true);
        promise->finish();
    };
    FilePicker::saveFile(this, QStringLiteral("Export Markdown"), {QString(), AppPaths::documents() + QLatin1Char('/') + name})
        .then(this,
              [this, self, note, resolver, promise, fail](const std::optional<QString> &chosen) {
                  if (!self || m_disposed || !chosen) {
                      promise->finish();
                      return;
                  }
                  QString path = *chosen;
                  if (!path.endsWith(QLatin1String(".md"))) path += QStringLiteral(".md");
                  NoteExportService::saveMarkdown(note, path, resolver)
                      .then(this,
                            [this, self, path, promise] {
                                if (self && !m_disposed) _snack(QStringLiteral("Saved: ") + path);
                                promise->finish();
                            })
                      .onFailed(this, [fail](const std::exception &e) { fail(errorText(e)); });
              })
        .onFailed(this, [fail](const std::exception &e) { fail(errorText(e)); });
    return promise->future();
}

QFuture<void> BlockPageEditor::_exportPdf() {
    const Note note = _snapshotNote();
    QPointer<BlockPageEditor> self(this);
    auto resolver = [this, self](const QString &id) { return self ? _titleResolver(id) : QStringLiteral("Sub-page"); };
    // No share sheet here: a save dialog proposes the name in the documents folder; a cancel
    // is no failure.
    auto share = [this, self](const QByteArray &bytes, const QString &fileName) -> QFuture<void> {
        if (!self) return async::ready();
        return FilePicker::saveFile(this, QStringLiteral("Export / Print PDF"),
                                    {QStringLiteral("PDF (*.pdf)"), AppPaths::documents() + QLatin1Char('/') + fileName})
            .then([bytes](const std::optional<QString> &path) {
                if (!path) return;
                QSaveFile file(*path);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                    throw AppException(file.errorString());
            });
    };
    auto promise = async::startedPromise<void>();
    auto fail = [this, self, promise](const QString &why) {
        if (self && !m_disposed) _snack(QStringLiteral("Export PDF failed: ") + why, true);
        promise->finish();
    };
    NoteExportService::sharePdf(note, resolver, share)
        .then(this, [promise] { promise->finish(); })
        .onFailed(this, [fail](const std::exception &e) { fail(errorText(e)); });
    return promise->future();
}

// --- AI ---------------------------------------------------------------------------------------

OverlayPanel *BlockPageEditor::_showAiMenu() {
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    auto *sheet = new OverlayPanel(window(), OverlayPanel::Placement::bottomSheet, QSize(720, 4000), 0.70, 20);
    sheet->setObjectName(QStringLiteral("aiMenuSheet"));
    QVBoxLayout *v = sheet->bodyLayout();
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(0);
    v->addWidget(new SheetHandle(sheet, 0.25, 0.92, sheet->body()), 0, Qt::AlignHCenter);
    auto *scroll = new QScrollArea(sheet->body());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("aiMenuList"));
    auto *lv = new QVBoxLayout(list);
    lv->setContentsMargins(16, 4, 16, 16);
    lv->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::iconLabel(QStringLiteral("auto_awesome"), cs.primary, 20, list));
    head->addWidget(Kit::label(QStringLiteral("AI Tools"), cs.onSurface, Kit::pt(15), QFont::Bold, list));
    head->addStretch(1);
    lv->addLayout(head);
    lv->addSpacing(8);
    QPointer<OverlayPanel> guard(sheet);
    for (const NoteAiActionInfo &a : NotesAiService::actions()) {
        auto *row = new QPushButton(list);
        row->setObjectName(QStringLiteral("aiAction_") + NotesAiService::actionName(a.action).section(QLatin1Char('.'), 1));
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(52);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 8px; background: transparent; }"
                                          "QPushButton:hover { background: %1; }")
                               .arg(AppTheme::css(AppTheme::withOpacity(cs.onSurface, 0.06))));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(8, 6, 8, 6);
        h->setSpacing(12);
        const QColor iconColor = a.action == NoteAiAction::actionItems ? QColor(0xFF10B981)
                                 : a.action == NoteAiAction::custom    ? QColor(0xFFF59E0B)
                                                                       : cs.primary;
        h->addWidget(Kit::iconLabel(aiActionIcon(a.action), iconColor, 20, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(Kit::label(a.title, cs.onSurface, Kit::pt(14), QFont::DemiBold, row));
        texts->addWidget(Kit::label(a.subtitle, AppTheme::withOpacity(cs.secondaryText, 0.8), Kit::pt(11), QFont::Normal, row));
        h->addLayout(texts, 1);
        for (QLabel *l : row->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        const NoteAiAction action = a.action;
        const QString label = a.label;
        connect(row, &QPushButton::clicked, this, [this, guard, action, label] {
            if (guard) guard->close();
            if (action == NoteAiAction::actionItems) _runExtractActionItems();
            else if (action == NoteAiAction::custom) _promptCustomAi();
            else _runAiAction(action, label);
        });
        lv->addWidget(row);
        if (action == NoteAiAction::actionItems || action == NoteAiAction::longer || action == NoteAiAction::continueWriting)
            lv->addWidget(Kit::divider(list));
    }
    lv->addStretch(1);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);
    sheet->open();
    return sheet;
}

OverlayPanel *BlockPageEditor::_promptCustomAi() {
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    auto *panel = new OverlayPanel(window(), OverlayPanel::Placement::centred, QSize(460, 300), 0.5, 16);
    panel->setObjectName(QStringLiteral("askAiDialog"));
    panel->setFitContent(true);
    panel->setEnterConfirms(false);
    QVBoxLayout *v = panel->bodyLayout();
    v->setContentsMargins(20, 18, 20, 14);
    v->setSpacing(12);
    v->addWidget(Kit::label(QStringLiteral("Ask AI"), cs.onSurface, Kit::pt(15), QFont::DemiBold));
    auto *field = new QPlainTextEdit;
    field->setObjectName(QStringLiteral("askAiField"));
    field->setPlaceholderText(QStringLiteral("e.g. \"make a list of risks from these notes\""));
    field->setFixedHeight(int(field->fontMetrics().lineSpacing() * 3) + 16);
    field->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; padding: 4px; }")
                             .arg(AppTheme::css(cs.outline)));
    v->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = Kit::textButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("askAiCancel"));
    auto *send = Kit::filledButton(cs.primary, QString(), QStringLiteral("Send"));
    send->setObjectName(QStringLiteral("askAiSend"));
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    v->addLayout(buttons);
    QPointer<OverlayPanel> guard(panel);
    connect(cancel, &QPushButton::clicked, panel, [guard] {
        if (guard) guard->close();
    });
    connect(send, &QPushButton::clicked, this, [this, guard, field] {
        const QString text = field->toPlainText().trimmed();
        if (guard) guard->close();
        if (!text.isEmpty()) _runAiAction(NoteAiAction::custom, QStringLiteral("AI"), text);
    });
    panel->open();
    field->setFocus();
    return panel;
}

QFuture<void> BlockPageEditor::_runAiAction(NoteAiAction action, const QString &label, const std::optional<QString> &custom) {
    const std::optional<AiProviderConfig> config = activeAiConfig();
    if (!config || config->apiKey.isEmpty()) {
        _snack(QStringLiteral("Set your AI API Key in Settings → AI Assistant first."), true);
        return async::ready();
    }
    const QString markdown = NoteExportService::toMarkdown(_snapshotNote(), [this](const QString &id) { return _titleResolver(id); });
    if (action != NoteAiAction::custom && markdown.trimmed().size() < 12) {
        _snack(QStringLiteral("The page is still empty — nothing to process yet."), true);
        return async::ready();
    }
    _showAiLoading(label);
    QPointer<BlockPageEditor> self(this);
    auto promise = async::startedPromise<void>();
    NotesAiService::run(action, *config, markdown, custom)
        .then(this,
              [this, self, label, promise](const QString &answer) {
                  if (self && !m_disposed) {
                      _closeAiLoading();
                      _showAiResult(label, answer);
                  }
                  promise->finish();
              })
        .onFailed(this, [this, self, promise](const std::exception &e) {
            if (self && !m_disposed) {
                _closeAiLoading();
                _snack(QStringLiteral("AI failed: ") + errorText(e), true);
            }
            promise->finish();
        });
    return promise->future();
}

QFuture<void> BlockPageEditor::_runExtractActionItems() {
    const std::optional<AiProviderConfig> config = activeAiConfig();
    if (!config || config->apiKey.isEmpty()) {
        _snack(QStringLiteral("Set your AI API Key in Settings → AI Assistant first."), true);
        return async::ready();
    }
    const QString markdown = NoteExportService::toMarkdown(_snapshotNote(), [this](const QString &id) { return _titleResolver(id); });
    _showAiLoading(QStringLiteral("Action items"));
    QPointer<BlockPageEditor> self(this);
    auto promise = async::startedPromise<void>();
    NotesAiService::extractActionItems(*config, markdown)
        .then(this,
              [this, self, promise](const QStringList &tasks) {
                  if (self && !m_disposed) {
                      _closeAiLoading();
                      if (tasks.isEmpty()) {
                          _snack(QStringLiteral("No action items found."));
                      } else {
                          QList<NoteBlock> blocks;
                          NoteBlock head;
                          head.id = newNoteId();
                          head.type = BlockType::h3;
                          head.content = QStringLiteral("✅ Action Items");
                          blocks << head;
                          for (const QString &t : tasks) {
                              NoteBlock b;
                              b.id = newNoteId();
                              b.type = BlockType::todo;
                              b.content = t;
                              blocks << b;
                          }
                          _appendBlocks(blocks);
                          _snack(trCount_(tasks.size(), "notes_action_items_added"));
                      }
                  }
                  promise->finish();
              })
        .onFailed(this, [this, self, promise](const std::exception &e) {
            if (self && !m_disposed) {
                _closeAiLoading();
                _snack(QStringLiteral("AI failed: ") + errorText(e), true);
            }
            promise->finish();
        });
    return promise->future();
}

void BlockPageEditor::_showAiLoading(const QString &label) {
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    _aiLoading = true;
    auto *panel = new OverlayPanel(window(), OverlayPanel::Placement::centred, QSize(320, 120), 0.5, 16);
    panel->setObjectName(QStringLiteral("aiLoadingDialog"));
    panel->setFitContent(true);
    panel->setDismissible(false);
    auto *h = new QHBoxLayout;
    h->setContentsMargins(20, 18, 20, 18);
    h->setSpacing(14);
    h->addWidget(new BusySpinner(20, cs.primary));
    QLabel *text = Kit::label(QStringLiteral("AI: ") + label + QStringLiteral("…"), cs.onSurface, Kit::pt(13));
    text->setObjectName(QStringLiteral("aiLoadingText"));
    h->addWidget(text, 1);
    panel->bodyLayout()->addLayout(h);
    QPointer<BlockPageEditor> self(this);
    connect(panel, &ModalOverlay::closed, this, [this, self] {
        if (self) _aiLoading = false;
    });
    m_aiLoadingPanel = panel;
    panel->open();
}

OverlayPanel *BlockPageEditor::aiLoadingDialog() const { return m_aiLoadingPanel; }

void BlockPageEditor::_closeAiLoading() {
    if (!_aiLoading) return;
    _aiLoading = false;
    if (m_aiLoadingPanel) m_aiLoadingPanel->close();
}

OverlayPanel *BlockPageEditor::_showAiResult(const QString &label, const QString &answer) {
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    auto *panel = new OverlayPanel(window(), OverlayPanel::Placement::centred, QSize(560, 560), 0.5, 16);
    panel->setObjectName(QStringLiteral("aiResultDialog"));
    panel->setFitContent(true);
    QVBoxLayout *v = panel->bodyLayout();
    v->setContentsMargins(20, 18, 20, 14);
    v->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::iconLabel(QStringLiteral("auto_awesome"), cs.primary, 20));
    head->addWidget(Kit::label(label, cs.onSurface, Kit::pt(16), QFont::DemiBold), 1);
    v->addLayout(head);
    auto *text = new QTextBrowser;
    text->setObjectName(QStringLiteral("aiResultText"));
    text->setPlainText(answer);
    text->setFixedWidth(500);
    QFont f = Kit::bodyFont(Kit::pt(13));
    text->setFont(f);
    {
        QTextCursor all(text->document());
        all.select(QTextCursor::Document);
        QTextBlockFormat bf;
        bf.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        all.mergeBlockFormat(bf);
    }
    text->setFrameStyle(QFrame::NoFrame);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setMinimumHeight(std::min(360, int(text->document()->size().height()) + 24));
    v->addWidget(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *copy = Kit::outlinedButton(cs.primary, QStringLiteral("content_copy"), QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("aiResultCopy"));
    auto *insert = Kit::filledButton(cs.primary, QStringLiteral("playlist_add"), QStringLiteral("Insert"));
    insert->setObjectName(QStringLiteral("aiResultInsert"));
    buttons->addWidget(copy);
    buttons->addWidget(insert);
    v->addLayout(buttons);
    QPointer<OverlayPanel> guard(panel);
    connect(copy, &QPushButton::clicked, this, [this, guard, answer] {
        QApplication::clipboard()->setText(answer);
        if (guard) guard->close();
        _snack(QStringLiteral("Copied to clipboard."));
    });
    connect(insert, &QPushButton::clicked, this, [this, guard, answer] {
        if (guard) guard->close();
        _appendBlocks(_markdownToBlocks(answer));
        _snack(QStringLiteral("Inserted into the page."));
    });
    panel->open();
    return panel;
}

QList<NoteBlock> BlockPageEditor::_markdownToBlocks(const QString &markdown) const { return NoteBlockData::markdownToBlocks(markdown); }

void BlockPageEditor::_appendBlocks(const QList<NoteBlock> &blocks) {
    if (blocks.isEmpty() || m_disposed) return;
    for (const NoteBlock &b : blocks) {
        _ensureController(b);
        if (MarkdownEditingController *c = _controllers.value(b.id)) {
            const QSignalBlocker quiet(c);
            c->setText(b.content);
        }
        _blocks << b;
    }
    _rebuild();
    _scheduleSave();
    _after(60, [this] {
        if (m_disposed || !_scrollController) return;
        // The rows of the new blocks are made first, so the end is the page's real end.
        m_rowLimit = std::max(m_rowLimit, int(_blocks.size()));
        _rebuild();
        QScrollBar *bar = _scrollController->verticalScrollBar();
        auto *anim = new QPropertyAnimation(bar, "value", bar);
        anim->setObjectName(QStringLiteral("appendScroll"));
        anim->setDuration(300);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        anim->setStartValue(bar->value());
        anim->setEndValue(bar->maximum());
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
