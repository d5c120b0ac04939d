#include "presentation/screens/quick_utils/json_formatter_screen.h"

#include <QBoxLayout>
#include <algorithm>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/security/stored_list.h"
#include "platform/preferences.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/table_tool_support.h"

namespace QuickUtils {

namespace {

QLabel *jsonfmtHeaderLabel(const QString &text) {
    return Kit::label(text, AppTheme::colors().secondaryText, Kit::labelFont(Kit::pt(9), QFont::Bold, 1.0));
}

// One row of the saved list: the whole row loads the snippet on a click.
class JsonfmtSavedRow : public QFrame {
public:
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        QFrame::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
    }
};

QWidget *jsonfmtDialogHost(QWidget *parent) { return parent->window() ? parent->window() : parent; }

class CardJsonFormatterDialogs : public JsonFormatterDialogs {
public:
    void askName(QWidget *parent, const QString &title, const QString &text, const QString &initial,
                 std::function<void(std::optional<QString>)> done) override {
        auto *dialog = new CardDialog(jsonfmtDialogHost(parent), 420, QStringLiteral("jsonfmtNameDialog"));
        const auto &c = AppTheme::colors();
        dialog->setTitle(QStringLiteral("edit"), title);
        if (!text.isEmpty()) dialog->content()->addWidget(Kit::paragraph(text, c.secondaryText, Kit::pt(10)));
        dialog->content()->addWidget(Kit::label(tr_("jsonfmt_snippet_name"), c.secondaryText, Kit::pt(9)));
        auto *field = new QLineEdit(initial);
        field->setObjectName(QStringLiteral("jsonfmtNameField"));
        dialog->content()->addWidget(field);
        auto answered = std::make_shared<bool>(false);
        auto finish = [done, answered](std::optional<QString> result) {
            if (*answered) return;
            *answered = true;
            done(std::move(result));
        };
        QPushButton *cancel = Kit::textButton(tr_("jsonfmt_cancel"));
        cancel->setObjectName(QStringLiteral("jsonfmtNameCancel"));
        QPushButton *save = Kit::filledButton(c.primary, QStringLiteral("save"), tr_("jsonfmt_save"));
        save->setObjectName(QStringLiteral("jsonfmtNameSave"));
        dialog->actions()->addStretch();
        dialog->actions()->addWidget(cancel);
        dialog->actions()->addWidget(save);
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
        QObject::connect(save, &QPushButton::clicked, dialog, [dialog, field, finish] {
            finish(field->text().trimmed());
            dialog->close();
        });
        QObject::connect(field, &QLineEdit::returnPressed, save, &QPushButton::click);
        QObject::connect(dialog, &ModalOverlay::closed, dialog, [finish] { finish(std::nullopt); });
        dialog->open();
        field->setFocus();
        field->selectAll();
    }

    void confirmDelete(QWidget *parent, const QString &name, std::function<void(bool)> done) override {
        auto *dialog = new CardDialog(jsonfmtDialogHost(parent), 400, QStringLiteral("jsonfmtDeleteDialog"));
        const auto &c = AppTheme::colors();
        dialog->setTitle(QStringLiteral("delete"), tr_("jsonfmt_delete_snippet_q"), c.error);
        dialog->content()->addWidget(Kit::paragraph(QStringLiteral("\"") + name + tr_("jsonfmt_delete_permanent_suffix"), c.mainText, Kit::pt(10)));
        auto answered = std::make_shared<bool>(false);
        auto finish = [done, answered](bool yes) {
            if (*answered) return;
            *answered = true;
            done(yes);
        };
        QPushButton *cancel = Kit::textButton(tr_("jsonfmt_cancel"));
        cancel->setObjectName(QStringLiteral("jsonfmtDeleteCancel"));
        QPushButton *remove = Kit::filledButton(c.error, QStringLiteral("delete"), tr_("jsonfmt_delete"));
        remove->setObjectName(QStringLiteral("jsonfmtDeleteConfirm"));
        dialog->actions()->addStretch();
        dialog->actions()->addWidget(cancel);
        dialog->actions()->addWidget(remove);
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
        QObject::connect(remove, &QPushButton::clicked, dialog, [dialog, finish] {
            finish(true);
            dialog->close();
        });
        QObject::connect(dialog, &ModalOverlay::closed, dialog, [finish] { finish(false); });
        dialog->open();
    }
};

} // namespace

std::unique_ptr<JsonFormatterDialogs> makeJsonFormatterDialogs() { return std::make_unique<CardJsonFormatterDialogs>(); }

JsonFormatterScreen::JsonFormatterScreen(bool embedded, QWidget *parent, std::unique_ptr<JsonFormatterDialogs> dialogs)
    : QWidget(parent), m_embedded(embedded), m_dialogs(std::move(dialogs)), m_now(&nowMicros) {
    setObjectName(QStringLiteral("jsonFormatterScreen"));
    const auto &c = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("jsonfmtAppBar"));
    QHBoxLayout *row = table_tools::appBar(bar, 52, QStringLiteral("jsonfmtBack"), [this] {
        Unsaved::leaveAsking(this, [this] { Q_EMIT backRequested(); });
    });
    if (embedded) {
        if (auto *back = bar->findChild<QToolButton *>(QStringLiteral("jsonfmtBack"))) back->hide();
    }
    row->addStretch();
    QLabel *title = Kit::label(QStringLiteral("JSON Formatter & Validator"), c.onSurface, Kit::labelFont(Kit::pt(13), QFont::DemiBold));
    title->setObjectName(QStringLiteral("jsonfmtTitle"));
    row->addWidget(title);
    row->addStretch();
    auto *listHolder = new QWidget;
    auto *listLayout = new QHBoxLayout(listHolder);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(2);
    m_listButton = Kit::iconButton(QStringLiteral("folder_open"), c.onSurface, tr_("jsonfmt_saved_snippets"), 20);
    m_listButton->setObjectName(QStringLiteral("jsonfmtSavedButton"));
    m_listBadge = Kit::badge(QString(), c.primary, Kit::pt(8), QFont::Bold);
    m_listBadge->setObjectName(QStringLiteral("jsonfmtSavedBadge"));
    listLayout->addWidget(m_listButton);
    listLayout->addWidget(m_listBadge, 0, Qt::AlignVCenter);
    row->addWidget(listHolder);
    connect(m_listButton, &QPushButton::clicked, this, &JsonFormatterScreen::_openSavedListDialog);
    outer->addWidget(bar);

    auto *bodyHost = new QWidget;
    m_body = new QBoxLayout(QBoxLayout::LeftToRight, bodyHost);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    outer->addWidget(bodyHost, 1);

    // Input panel.
    auto *inputPanel = new QWidget;
    inputPanel->setObjectName(QStringLiteral("jsonfmtInputPanel"));
    auto *inCol = new QVBoxLayout(inputPanel);
    inCol->setContentsMargins(16, 12, 16, 16);
    auto *inHead = new QHBoxLayout;
    inHead->addWidget(jsonfmtHeaderLabel(QStringLiteral("RAW INPUT")));
    inHead->addStretch();
    QPushButton *save = Kit::iconButton(QStringLiteral("save"), c.onSurfaceVariant, tr_("jsonfmt_save_to_local"));
    save->setObjectName(QStringLiteral("jsonfmtSave"));
    QPushButton *paste = Kit::iconButton(QStringLiteral("content_paste"), c.onSurfaceVariant, QStringLiteral("Paste"));
    paste->setObjectName(QStringLiteral("jsonfmtPaste"));
    QPushButton *clear = Kit::iconButton(QStringLiteral("clear_all"), c.onSurfaceVariant, QStringLiteral("Clear"));
    clear->setObjectName(QStringLiteral("jsonfmtClear"));
    for (QPushButton *b : {save, paste, clear}) inHead->addWidget(b);
    inCol->addLayout(inHead);
    m_input = new QPlainTextEdit;
    m_input->setObjectName(QStringLiteral("jsonfmtInput"));
    m_input->setFont(AppTheme::monospaceFont(11));
    m_input->setPlaceholderText(tr_("jsonfmt_input_hint"));
    m_input->setStyleSheet(QStringLiteral("QPlainTextEdit{border:1px solid %1;border-radius:8px;background:%2;color:%3;}")
                               .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.inputFill.isValid() ? c.inputFill : c.surface),
                                    AppTheme::css(c.mainText)));
    inCol->addWidget(m_input, 1);
    connect(save, &QPushButton::clicked, this, &JsonFormatterScreen::_openSaveDialog);
    connect(paste, &QPushButton::clicked, this, &JsonFormatterScreen::_pasteFromClipboard);
    connect(clear, &QPushButton::clicked, this, &JsonFormatterScreen::clearInput);

    // Output panel.
    auto *outputPanel = new QWidget;
    outputPanel->setObjectName(QStringLiteral("jsonfmtOutputPanel"));
    auto *outCol = new QVBoxLayout(outputPanel);
    outCol->setContentsMargins(16, 12, 16, 16);
    auto *outHead = new QHBoxLayout;
    outHead->addWidget(jsonfmtHeaderLabel(QStringLiteral("FORMATTED OUTPUT")));
    outHead->addStretch();
    m_beautify = new _FilterChip(QStringLiteral("Beautify"), c.primary);
    m_beautify->setObjectName(QStringLiteral("jsonfmtBeautify"));
    m_minifyChip = new _FilterChip(QStringLiteral("Minify"), c.primary);
    m_minifyChip->setObjectName(QStringLiteral("jsonfmtMinify"));
    for (_FilterChip *chip : {m_beautify, m_minifyChip}) {
        chip->setFadeMs(0);
        outHead->addWidget(chip);
    }
    QPushButton *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, QStringLiteral("Copy Output"));
    copy->setObjectName(QStringLiteral("jsonfmtCopy"));
    outHead->addWidget(copy);
    outCol->addLayout(outHead);
    connect(m_beautify, &QAbstractButton::clicked, this, [this] { setMode(false); });
    connect(m_minifyChip, &QAbstractButton::clicked, this, [this] { setMode(true); });
    connect(copy, &QPushButton::clicked, this, &JsonFormatterScreen::copyOutput);

    m_outputStack = new QStackedWidget;
    m_outputStack->setObjectName(QStringLiteral("jsonfmtOutputStack"));
    QLabel *waiting = Kit::label(tr_("jsonfmt_waiting_input"), c.secondaryText, Kit::pt(10));
    waiting->setObjectName(QStringLiteral("jsonfmtWaiting"));
    waiting->setAlignment(Qt::AlignCenter);
    m_outputStack->addWidget(waiting);
    m_outputText = new QPlainTextEdit;
    m_outputText->setObjectName(QStringLiteral("jsonfmtOutput"));
    m_outputText->setReadOnly(true);
    m_outputText->setFont(AppTheme::monospaceFont(11));
    m_outputText->setStyleSheet(QStringLiteral("QPlainTextEdit{border:1px solid %1;border-radius:8px;background:%2;color:%3;}")
                                    .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.surfaceContainerLow.isValid() ? c.surfaceContainerLow : c.surface),
                                         AppTheme::css(c.mainText)));
    m_outputStack->addWidget(m_outputText);
    auto *errorView = new QFrame;
    errorView->setObjectName(QStringLiteral("jsonfmtErrorView"));
    errorView->setStyleSheet(QStringLiteral("#jsonfmtErrorView{background:%1;border-radius:8px;}").arg(AppTheme::css(AppTheme::withOpacity(c.error, 0.08))));
    auto *errCol = new QVBoxLayout(errorView);
    auto *errHead = new QHBoxLayout;
    errHead->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 20));
    errHead->addWidget(Kit::label(QStringLiteral("Invalid JSON Syntax"), c.error, Kit::pt(11), QFont::Bold));
    errHead->addStretch();
    errCol->addLayout(errHead);
    const Kit::ScrollPage errScroll = Kit::scrollPage(errorView, QStringLiteral("jsonfmtErrorScroll"));
    auto *errPageLayout = new QVBoxLayout(errScroll.page);
    m_errorBody = Kit::label(QString(), c.error, AppTheme::monospaceFont(10));
    m_errorBody->setObjectName(QStringLiteral("jsonfmtErrorText"));
    m_errorBody->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorBody->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    errPageLayout->addWidget(m_errorBody);
    errPageLayout->addStretch();
    errCol->addWidget(errScroll.area, 1);
    m_outputStack->addWidget(errorView);
    outCol->addWidget(m_outputStack, 1);

    m_body->addWidget(inputPanel, 1);
    m_line = new QFrame;
    m_line->setObjectName(QStringLiteral("jsonfmtDivider"));
    m_line->setStyleSheet(QStringLiteral("background:%1;").arg(AppTheme::css(c.outlineVariant)));
    m_body->addWidget(m_line);
    m_body->addWidget(outputPanel, 1);

    m_workerDelay = new QTimer(this);
    m_workerDelay->setSingleShot(true);
    m_workerDelay->setInterval(kWorkerDelayMs);
    connect(m_workerDelay, &QTimer::timeout, this, &JsonFormatterScreen::_formatJson);
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        if (m_input->document()->characterCount() > kWorkerFrom)
            m_workerDelay->start();
        else
            _formatJson();
    });

    m_store = std::make_unique<StoredList<SavedJson>>(
        StoredListOptions{.key = QString::fromLatin1(kSavedJsonKey), .storeName = QStringLiteral("JsonFormatterScreen")},
        [](const SavedJson &s) { return s.toJson(); }, &SavedJson::fromJson);
    applyLayout();
    rebuild();
    _loadSaved();
}

JsonFormatterScreen::~JsonFormatterScreen() = default;

void JsonFormatterScreen::showResult(const JsonText::Formatted &f) {
    m_output = f.output;
    m_error = f.error;
    rebuild();
    Q_EMIT formatted();
}

void JsonFormatterScreen::_formatJson() {
    m_workerDelay->stop();
    const QString input = m_input->toPlainText();
    const JsonText::Style style = m_minify ? JsonText::Style::Minify : JsonText::Style::Beautify;
    const quint64 run = ++m_formatRun;
    if (input.size() <= kWorkerFrom) {
        showResult(JsonText::format(input, style));
        return;
    }
    QFuture<JsonText::Formatted> work = QtConcurrent::run([input, style] { return JsonText::format(input, style); });
    table_tools::onSettled(
        this, work,
        [this, run](const JsonText::Formatted &f) {
            if (run == m_formatRun) showResult(f);
        },
        [this, run](const QString &message) {
            if (run == m_formatRun) showResult({{}, message});
        });
}

void JsonFormatterScreen::setMode(bool minify) {
    m_minify = minify;
    _formatJson();
}

void JsonFormatterScreen::_pasteFromClipboard() {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return;
    m_input->setPlainText(data->text()); // replaces the whole input; the change formats
    _formatJson();
}

void JsonFormatterScreen::clearInput() {
    m_input->clear();
    _formatJson();
}

void JsonFormatterScreen::copyOutput() {
    if (m_output.isEmpty()) return;
    QGuiApplication::clipboard()->setText(m_output);
    FloatingMessage::show(this, tr_("jsonfmt_copied_clipboard"), 1000);
}

void JsonFormatterScreen::loadSnippet(const SavedJson &snippet) {
    m_input->setPlainText(snippet.content);
    _formatJson();
    FloatingMessage::show(this, QStringLiteral("Loaded: ") + snippet.name, 1000);
}

void JsonFormatterScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

void JsonFormatterScreen::applyLayout() {
    m_sideBySide = width() > kSideBySideAbove;
    m_body->setDirection(m_sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (m_sideBySide) {
        m_line->setFixedSize(1, QWIDGETSIZE_MAX);
        m_line->setMinimumHeight(0);
        m_line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        m_line->setMinimumWidth(0);
        m_line->setMaximumWidth(QWIDGETSIZE_MAX);
        m_line->setFixedHeight(1);
        m_line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

void JsonFormatterScreen::rebuild() {
    m_beautify->setSelected(!m_minify);
    m_minifyChip->setSelected(m_minify);
    if (!m_error.isEmpty()) {
        m_errorBody->setText(m_error);
        m_outputStack->setCurrentIndex(2);
    } else if (!m_output.isEmpty()) {
        if (m_outputText->toPlainText() != m_output) m_outputText->setPlainText(m_output);
        m_outputStack->setCurrentIndex(1);
    } else {
        m_outputStack->setCurrentIndex(0);
    }
    m_listButton->setEnabled(!m_loading);
    m_listBadge->setText(QString::number(m_saved.size()));
    m_listBadge->setVisible(!m_saved.isEmpty());
}

void JsonFormatterScreen::_loadSaved() {
    // An empty stored text is an empty list, not an unreadable one.
    if (const auto stored = Preferences::instance().getString(QString::fromLatin1(kSavedJsonKey)); stored && stored->isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            m_loading = false;
            rebuild();
            Q_EMIT savedChanged();
        });
        return;
    }
    table_tools::onSettled(
        this, m_store->load(),
        [this](const StoredListLoad<SavedJson> &r) {
            m_saved = r.items;
            sortNewestFirst(m_saved);
            m_loading = false;
            rebuild();
            Q_EMIT savedChanged();
        },
        [this](const QString &) {
            m_loading = false;
            rebuild();
            Q_EMIT savedChanged();
        });
}

QFuture<void> JsonFormatterScreen::_persistSaved() { return m_store->save(m_saved); }

void JsonFormatterScreen::saveSnippet(const QString &name, const QString &content) {
    const qint64 now = m_now();
    SavedJson s;
    s.id = QString::number(now);
    s.name = name;
    s.content = content;
    s.createdAtUs = now;
    s.updatedAtUs = now;
    m_saved.prepend(s);
    rebuild();
    Q_EMIT savedChanged();
    table_tools::onSettled(
        this, _persistSaved(), [this, name] { FloatingMessage::show(this, tr_("jsonfmt_saved_prefix") + name, 2000); },
        [this](const QString &message) { FloatingMessage::show(this, message, 4000, AppTheme::colors().error); });
}

void JsonFormatterScreen::_openSaveDialog() {
    const QString content = m_input->toPlainText().trimmed();
    if (content.isEmpty()) {
        FloatingMessage::show(this, tr_("jsonfmt_input_empty"));
        return;
    }
    QPointer<JsonFormatterScreen> self(this);
    m_dialogs->askName(this, tr_("jsonfmt_save_to_local"), tr_("jsonfmt_save_name_hint"), proposedSnippetName(m_now()),
                       [self, content](std::optional<QString> name) {
                           if (!self || !name || name->isEmpty()) return;
                           self->saveSnippet(*name, content);
                       });
}

QString JsonFormatterScreen::_formatTime(qint64 thenUs) const {
    const RelativeTime t = relativeTime(thenUs, m_now());
    switch (t.kind) {
    case RelativeTime::Kind::JustNow: return tr_("jsonfmt_time_just_now");
    case RelativeTime::Kind::Minutes: return QString::number(t.count) + tr_("jsonfmt_time_min_suffix");
    case RelativeTime::Kind::Hours: return QString::number(t.count) + tr_("jsonfmt_time_hour_suffix");
    case RelativeTime::Kind::Days: return QString::number(t.count) + tr_("jsonfmt_time_day_suffix");
    case RelativeTime::Kind::Date: return t.date;
    }
    return t.date;
}

void JsonFormatterScreen::_openSavedListDialog() {
    if (m_loading) return;
    auto *dialog = new CardDialog(jsonfmtDialogHost(this), 560, QStringLiteral("jsonfmtSavedDialog"));
    dialog->setTitle(QStringLiteral("folder"), QString());
    m_listTitle = dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"));
    const Kit::ScrollPage scroll = Kit::scrollPage(dialog, QStringLiteral("jsonfmtSavedScroll"));
    scroll.area->setMaximumHeight(480);
    scroll.area->setMinimumHeight(200);
    m_listRows = new QVBoxLayout(scroll.page);
    m_listRows->setContentsMargins(0, 0, 0, 0);
    m_listRows->setSpacing(0);
    dialog->content()->addWidget(scroll.area);
    QPushButton *close = Kit::textButton(tr_("jsonfmt_cancel"));
    close->setObjectName(QStringLiteral("jsonfmtSavedClose"));
    dialog->actions()->addStretch();
    dialog->actions()->addWidget(close);
    connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    m_listDialog = dialog;
    connect(dialog, &ModalOverlay::closed, this, [this, dialog] {
        if (m_listDialog == dialog) {
            m_listDialog = nullptr;
            m_listRows = nullptr;
            m_listTitle = nullptr;
        }
    });
    rebuildSavedList();
    dialog->open();
}

void JsonFormatterScreen::rebuildSavedList() {
    if (!m_listRows) return;
    const auto &c = AppTheme::colors();
    const QString title = tr_("jsonfmt_saved_snippets") + QStringLiteral(" (") + QString::number(m_saved.size()) + QStringLiteral(")");
    if (m_listTitle) m_listTitle->setText(title);
    m_listDialog->setProperty("titleText", title);
    Kit::clearLayout(m_listRows);
    if (m_saved.isEmpty()) {
        auto *empty = new QWidget;
        auto *col = new QVBoxLayout(empty);
        QLabel *icon = Kit::iconLabel(QStringLiteral("inbox"), c.secondaryText, 40);
        icon->setAlignment(Qt::AlignCenter);
        col->addWidget(icon);
        QLabel *text = Kit::label(tr_("jsonfmt_no_saved"), c.secondaryText, Kit::pt(10));
        text->setObjectName(QStringLiteral("jsonfmtNoSaved"));
        text->setAlignment(Qt::AlignCenter);
        col->addWidget(text);
        m_listRows->addWidget(empty);
        m_listRows->addStretch();
        return;
    }
    for (qsizetype i = 0; i < m_saved.size(); ++i) {
        const SavedJson s = m_saved.at(i);
        if (i > 0) m_listRows->addWidget(Kit::divider());
        auto *row = new JsonfmtSavedRow;
        row->setObjectName(QStringLiteral("jsonfmtSavedRow"));
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(QStringLiteral("#jsonfmtSavedRow:hover{background:%1;}").arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.06))));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 8, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *name = Kit::label(s.name, c.mainText, Kit::pt(10), QFont::DemiBold);
        name->setObjectName(QStringLiteral("jsonfmtSavedName"));
        texts->addWidget(name);
        auto *preview = new ElidedLabel(snippetPreview(s.content));
        preview->setObjectName(QStringLiteral("jsonfmtSavedPreview"));
        preview->setFont(AppTheme::monospaceFont(9));
        texts->addWidget(preview);
        QLabel *when = Kit::label(_formatTime(s.updatedAtUs), c.secondaryText, Kit::pt(8));
        when->setObjectName(QStringLiteral("jsonfmtSavedTime"));
        texts->addWidget(when);
        line->addLayout(texts, 1);
        QPushButton *rename = Kit::iconButton(QStringLiteral("edit"), c.onSurfaceVariant, QStringLiteral("Rename"));
        rename->setObjectName(QStringLiteral("jsonfmtRename"));
        QPushButton *remove = Kit::iconButton(QStringLiteral("delete"), c.error, tr_("jsonfmt_delete"));
        remove->setObjectName(QStringLiteral("jsonfmtDelete"));
        line->addWidget(rename);
        line->addWidget(remove);
        connect(rename, &QPushButton::clicked, this, [this, s] { doRename(s); });
        connect(remove, &QPushButton::clicked, this, [this, s] { doDelete(s); });
        row->onClick = [this, s] {
            if (m_listDialog) m_listDialog->close();
            loadSnippet(s);
        };
        m_listRows->addWidget(row);
    }
    m_listRows->addStretch();
}

void JsonFormatterScreen::doRename(const SavedJson &snippet) {
    QPointer<JsonFormatterScreen> self(this);
    m_dialogs->askName(this, tr_("jsonfmt_rename_title"), QString(), snippet.name, [self, snippet](std::optional<QString> name) {
        if (!self || !name || name->isEmpty()) return;
        const auto at = std::find_if(self->m_saved.begin(), self->m_saved.end(), [&](const SavedJson &s) { return s.id == snippet.id; });
        if (at == self->m_saved.end()) return;
        *at = at->copyWith(*name, self->m_now());
        sortNewestFirst(self->m_saved);
        self->rebuild();
        self->rebuildSavedList();
        Q_EMIT self->savedChanged();
        (void)self->_persistSaved();
    });
}

void JsonFormatterScreen::doDelete(const SavedJson &snippet) {
    QPointer<JsonFormatterScreen> self(this);
    m_dialogs->confirmDelete(this, snippet.name, [self, snippet](bool yes) {
        if (!self || !yes) return;
        self->m_saved.removeIf([&](const SavedJson &s) { return s.id == snippet.id; });
        self->rebuild();
        self->rebuildSavedList();
        Q_EMIT self->savedChanged();
        (void)self->_persistSaved();
    });
}

bool JsonFormatterScreen::hasUnsavedChanges() const {
    const QString content = m_input->toPlainText().trimmed();
    if (content.isEmpty() || content == m_discardedInput) return false;
    return std::none_of(m_saved.begin(), m_saved.end(), [&](const SavedJson &s) { return s.content == content; });
}

QString JsonFormatterScreen::unsavedSummary() const { return tr_("jsonfmt_unsaved_summary"); }

QFuture<bool> JsonFormatterScreen::saveUnsavedChanges() {
    const QString content = m_input->toPlainText().trimmed();
    if (content.isEmpty()) return async::ready(true);
    const qint64 now = m_now();
    SavedJson s{QString::number(now), proposedSnippetName(now), content, now, now};
    m_saved.prepend(s);
    rebuild();
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // Not tied to the screen: the window's close waits for this answer.
    const QFuture<void> written = _persistSaved();
    async::ended(written).then([written, promise] {
        bool ok = true;
        try {
            QFuture<void>(written).waitForFinished();
        } catch (...) {
            ok = false;
        }
        promise->addResult(ok);
        promise->finish();
    });
    return promise->future();
}

void JsonFormatterScreen::discardUnsavedChanges() { m_discardedInput = m_input->toPlainText().trimmed(); }

} // namespace QuickUtils

WF_TOOL_SCREEN(json, [](const ToolScreenContext &ctx) -> QWidget * {
    auto *screen = new QuickUtils::JsonFormatterScreen(false);
    if (ctx.showHome) QObject::connect(screen, &QuickUtils::JsonFormatterScreen::backRequested, screen, ctx.showHome);
    return screen;
});
