#include "presentation/screens/export_import/export_import_screen.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/store_registry.h"
#include "domain/services/backup/backup_collection_import.h"
#include "platform/preferences.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/export_import_service.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/tasks_provider.h"
#include "presentation/providers/theme_provider.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/card_frame.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

using ExportImportModel::Pill;

const QColor kExpimpAmber(0xF59E0B);
const QColor kExpimpGreen(0x10B981);

BackupStores expimpStores() {
    return BackupStores{stores<ConnectionProvider>(), stores<SshProfileProvider>(), stores<ProjectProvider>(),
                        stores<TasksProvider>(),      stores<NotesProvider>(),      stores<BookmarkProvider>(),
                        stores<SnippetProvider>(),    stores<QuickCommandProvider>(), stores<QueryHistoryProvider>(),
                        stores<ThemeProvider>()};
}

QString expimpRgba(const QColor &c, qreal alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// The count pill: the count in bold, a small gap, the label; filled with the colour at 10 %,
// bordered with it at 30 %.
QWidget *expimpBadge(const Pill &pill, QWidget *parent) {
    const QColor color = pill.color.value_or(AppTheme::colors().primary);
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("expimpBadge"));
    frame->setProperty("badgeLabel", pill.label);
    frame->setProperty("badgeCount", pill.count);
    frame->setStyleSheet(QStringLiteral("QFrame#expimpBadge { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(expimpRgba(color, 0.10), expimpRgba(color, 0.30)));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(4);
    row->addWidget(Kit::label(QString::number(pill.count), color, 13, QFont::Bold, frame));
    row->addWidget(Kit::label(pill.label, color, 12, QFont::Medium, frame));
    return frame;
}

QLabel *expimpSectionLabel(const QString &text, QWidget *parent) {
    return Kit::caption(text, AppTheme::colors().onSurfaceVariant, 12, QFont::Bold, 1.2, parent);
}

// The icon tile, title and subtitle that head the action cards.
QHBoxLayout *expimpCardHead(QWidget *card, const QString &icon, const QColor &color, const QString &title,
                            const QString &subtitle, QWidget *busyIcon = nullptr) {
    const auto &c = AppTheme::colors();
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    if (busyIcon) {
        auto *box = new QWidget(card);
        box->setFixedSize(40, 40);
        auto *l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(busyIcon, 0, Qt::AlignCenter);
        row->addWidget(box);
    } else {
        row->addWidget(Kit::iconTile(icon, color, 22, 40, 10, card));
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(Kit::label(title, c.onSurface, 15, QFont::DemiBold, card));
    auto *sub = Kit::paragraph(subtitle, c.onSurfaceVariant, 12, QFont::Normal, card);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    return row;
}

QFrame *expimpCard(QWidget *parent, const QString &name) {
    QFrame *card = Kit::cardFrame(parent, name);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(12);
    return card;
}

// A spinner at the left edge inside a button, shown while busy.
void expimpButtonSpinner(QPushButton *button, const QColor &color, bool busy) {
    if (!busy) return;
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(14, 0, 0, 0);
    auto *spinner = new BusySpinner(16, color, button);
    spinner->setObjectName(QStringLiteral("expimpButtonSpinner"));
    row->addWidget(spinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
}

// Texts from files in a floating message stay plain text.
void expimpSnack(QWidget *anchor, const QString &text, int durationMs, std::optional<QColor> background = std::nullopt) {
    if (QWidget *frame = FloatingMessage::show(anchor, text, durationMs, background))
        if (auto *label = frame->findChild<QLabel *>(QStringLiteral("floatingMessageText"))) label->setTextFormat(Qt::PlainText);
}

} // namespace

ExportImportScreen::ExportImportScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("exportImportScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    for (const auto &[key, label] : ExportImportModel::selectableSections()) m_selection.append({key, true});

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("expimpAppBar"));
    QHBoxLayout *barRow = table_tools::appBar(bar, 52, QStringLiteral("expimpBack"), [this] { Q_EMIT backRequested(); });
    auto *title = Kit::label(QStringLiteral("EXPORT / IMPORT"), AppTheme::colors().onSurface, 16, QFont::Bold, bar);
    title->setObjectName(QStringLiteral("expimpTitle"));
    barRow->addWidget(title, 1);
    outer->addWidget(bar);

    const Kit::ScrollPage scroll = Kit::scrollPage(this, QStringLiteral("expimpScroll"));
    outer->addWidget(scroll.area, 1);
    m_column = Kit::centredColumn(scroll.page, 720, QMargins(16, 16, 16, 24), 12);

    const BackupStores s = expimpStores();
    const QList<Store *> watched = {&s.connections, &s.sshProfiles, &s.projects, &s.tasks, &s.notes,
                                    &s.bookmarks,   &s.snippets,    &s.quickCommands, &s.queryHistory};
    for (Store *store : watched)
        connect(store, &Store::changed, this, [this] {
            if (m_cardQueued) return;
            m_cardQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_cardQueued = false;
                redrawDataCard();
            });
        });
    rebuild();
}

void ExportImportScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) && !m_rebuildQueued) {
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            rebuild();
        });
    }
}

void ExportImportScreen::rebuild() {
    auto *area = findChild<QScrollArea *>(QStringLiteral("expimpScroll"));
    const int pos = area ? area->verticalScrollBar()->value() : 0;
    Kit::clearLayout(m_column, Kit::ClearMode::Detach);
    QWidget *page = m_column->parentWidget();
    m_column->addWidget(buildDataCard());
    m_column->addSpacing(4);
    m_column->addWidget(expimpSectionLabel(QStringLiteral("EXPORT"), page));
    m_column->addWidget(buildExportCard());
    m_column->addWidget(buildRestCard());
    m_column->addSpacing(4);
    m_column->addWidget(expimpSectionLabel(QStringLiteral("IMPORT"), page));
    m_column->addWidget(buildImportCard());
    m_column->addWidget(buildCollectionCard());
    if (m_picked) m_column->addWidget(buildPreviewCard());
    if (m_error) m_column->addWidget(buildErrorBox());
    m_column->addWidget(buildNoteBox());
    m_column->addStretch(1);
    redrawDataCard();
    if (area) area->verticalScrollBar()->setValue(pos);
}

// ---- current data card ----

QWidget *ExportImportScreen::buildDataCard() {
    const auto &c = AppTheme::colors();
    QFrame *card = expimpCard(m_column->parentWidget(), QStringLiteral("expimpDataCard"));
    auto *col = static_cast<QVBoxLayout *>(card->layout());
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(Kit::iconLabel(QStringLiteral("storage"), c.primary, 18, card));
    head->addWidget(Kit::caption(tr_("expimp_current_data"), c.onSurface, 13, QFont::Bold, 1.0, card), 1);
    col->addLayout(head);
    m_dataPills = new QWidget(card);
    m_dataPills->setObjectName(QStringLiteral("expimpDataPills"));
    new FlowLayout(m_dataPills, 8);
    col->addWidget(m_dataPills);
    return card;
}

void ExportImportScreen::redrawDataCard() {
    const BackupStores s = expimpStores();
    m_storePills = ExportImportModel::storePills(s);
    const int round = ++m_countRound;
    QPointer<ExportImportScreen> self(this);
    // A later round's result may arrive first: an older one never replaces it.
    table_tools::onSettled(
        this, ExportImportModel::countSavedQueries(s.connections.profiles(), Preferences::instance()),
        [self, round](qint64 n) {
            if (round < self->m_savedQueriesRound) return;
            self->m_savedQueriesRound = round;
            self->m_savedQueries = n;
            self->fillDataCard();
        },
        [](const QString &) {});
    table_tools::onSettled(
        this, ExportImportModel::countExtraStores(Preferences::instance()),
        [self, round](const ExportImportModel::Pills &pills) {
            if (round < self->m_extrasRound) return;
            self->m_extrasRound = round;
            self->m_extras = pills;
            self->fillDataCard();
        },
        [](const QString &) {});
    fillDataCard();
}

void ExportImportScreen::fillDataCard() {
    ExportImportModel::Pills pills = m_storePills;
    if (m_savedQueries)
        if (auto p = ExportImportModel::savedQueriesPill(*m_savedQueries)) pills.append(*p);
    if (m_extras)
        for (const Pill &p : *m_extras)
            if (p.count > 0) pills.append(p);
    m_drawnPills = pills;
    if (!m_dataPills) return;
    auto *flow = static_cast<FlowLayout *>(m_dataPills->layout());
    flow->clear();
    for (const Pill &p : pills) flow->addWidget(expimpBadge(p, m_dataPills));
}

// ---- export ----

QWidget *ExportImportScreen::buildExportCard() {
    const auto &c = AppTheme::colors();
    QFrame *card = expimpCard(m_column->parentWidget(), QStringLiteral("expimpExportCard"));
    auto *col = static_cast<QVBoxLayout *>(card->layout());
    col->addLayout(expimpCardHead(card, QStringLiteral("upload"), c.primary, tr_("expimp_export_all"), tr_("expimp_save_as_json")));
    auto *button = Kit::filledButton(c.primary, m_exporting ? QString() : QStringLiteral("share"),
                                     tr_(m_exporting ? "expimp_exporting" : "expimp_export_share"), card);
    button->setObjectName(QStringLiteral("expimpExportButton"));
    button->setMinimumHeight(40);
    button->setEnabled(!m_exporting);
    expimpButtonSpinner(button, c.onPrimary, m_exporting);
    connect(button, &QPushButton::clicked, this, &ExportImportScreen::_doExport);
    col->addWidget(button);
    m_exportButton = button;
    return card;
}

QWidget *ExportImportScreen::buildRestCard() {
    const auto &c = AppTheme::colors();
    QFrame *card = expimpCard(m_column->parentWidget(), QStringLiteral("expimpRestCard"));
    auto *col = static_cast<QVBoxLayout *>(card->layout());
    QHBoxLayout *head = expimpCardHead(card, QStringLiteral("upload_file"), kExpimpAmber, tr_("expimp_export_rest"),
                                       tr_("expimp_save_as_postman"));
    auto *button = Kit::textButton(QStringLiteral("Export"), card);
    button->setObjectName(QStringLiteral("expimpRestExport"));
    Kit::setButtonIcon(button, QStringLiteral("open_in_new"), c.primary, 16);
    connect(button, &QPushButton::clicked, this, [this] { expimpSnack(this, tr_("expimp_rest_hint"), 4000); });
    head->addWidget(button, 0, Qt::AlignVCenter);
    col->addLayout(head);
    return card;
}

void ExportImportScreen::_doExport() {
    m_exporting = true;
    m_error.reset();
    // The share origin: the button's rectangle in window coordinates, once it is laid out.
    QRect origin;
    if (m_exportButton && m_exportButton->isVisible() && !m_exportButton->size().isEmpty())
        origin = QRect(m_exportButton->mapTo(m_exportButton->window(), QPoint(0, 0)), m_exportButton->size());
    rebuild();
    QPointer<ExportImportScreen> self(this);
    table_tools::onSettled(
        this, ExportImportService::exportAll(expimpStores(), origin),
        [self] {
            self->m_exporting = false;
            self->rebuild();
            expimpSnack(self, tr_("expimp_backup_saved"), 4000);
        },
        [self](const QString &message) {
            self->m_exporting = false;
            self->setError(ExportImportModel::failureLine("expimp_export_failed", ExportImportModel::failureDescription(message)));
        });
}

// ---- import of a backup ----

QWidget *ExportImportScreen::buildImportCard() {
    const auto &c = AppTheme::colors();
    QFrame *card = expimpCard(m_column->parentWidget(), QStringLiteral("expimpImportCard"));
    auto *col = static_cast<QVBoxLayout *>(card->layout());
    col->addLayout(expimpCardHead(card, QStringLiteral("download"), kExpimpGreen, tr_("expimp_import_from_file"),
                                  tr_("expimp_choose_backup_json")));
    auto *button = Kit::outlinedButton(c.primary, QStringLiteral("folder_open"), tr_("expimp_choose_json_file"), card);
    button->setObjectName(QStringLiteral("expimpPickButton"));
    button->setMinimumHeight(40);
    button->setEnabled(!m_importing);
    connect(button, &QPushButton::clicked, this, &ExportImportScreen::_doPick);
    col->addWidget(button);
    return card;
}

void ExportImportScreen::_doPick() {
    m_error.reset();
    m_picked.reset();
    rebuild();
    FilePicker::Options options;
    options.filter = QString::fromLatin1(ExportImportService::kPickFilter);
    QPointer<ExportImportScreen> self(this);
    table_tools::onSettled(
        this, ExportImportService::pickAndParse(FilePicker::openFile(this, tr_("expimp_choose_backup_json"), options)),
        [self](const std::optional<Json> &backup) {
            if (!backup) return;
            self->m_picked = backup;
            self->rebuild();
        },
        [self](const QString &message) {
            self->setError(ExportImportModel::failureLine("expimp_invalid_file", ExportImportModel::failureDescription(message)));
        });
}

QWidget *ExportImportScreen::buildPreviewCard() {
    const auto &c = AppTheme::colors();
    const QColor tint = c.tertiary.isValid() ? c.tertiary : c.secondary;
    QFrame *card = expimpCard(m_column->parentWidget(), QStringLiteral("expimpPreviewCard"));
    auto *col = static_cast<QVBoxLayout *>(card->layout());
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(Kit::iconLabel(QStringLiteral("preview"), tint, 18, card));
    head->addWidget(Kit::caption(tr_("expimp_preview_backup"), c.onSurface, 13, QFont::Bold, 1.0, card), 1);
    col->addLayout(head);
    if (const auto created = ExportImportModel::createdLine(*m_picked)) {
        auto *line = Kit::label(*created, c.onSurfaceVariant, 12, QFont::Normal, card);
        line->setObjectName(QStringLiteral("expimpCreated"));
        col->addWidget(line);
    }
    auto *summary = new QWidget(card);
    summary->setObjectName(QStringLiteral("expimpSummaryPills"));
    auto *summaryFlow = new FlowLayout(summary, 6);
    for (const auto &[label, count] : ExportImportService::summarize(*m_picked))
        summaryFlow->addWidget(expimpBadge(Pill{label, count, tint}, summary));
    col->addWidget(summary);

    col->addWidget(Kit::label(tr_("expimp_select_data"), c.onSurface, 13, QFont::DemiBold, card));
    auto *chips = new QWidget(card);
    chips->setObjectName(QStringLiteral("expimpChips"));
    auto *chipFlow = new FlowLayout(chips, 6);
    const auto &labels = ExportImportModel::selectableSections();
    for (qsizetype i = 0; i < m_selection.size(); ++i) {
        auto *chip = new _FilterChip(labels[i].second, c.primary, chips);
        chip->setObjectName(QStringLiteral("expimpChip_") + m_selection[i].first);
        chip->setFadeMs(0);
        chip->setSelected(m_selection[i].second);
        connect(chip, &QAbstractButton::clicked, this, [this, i, chip] {
            m_selection[i].second = !m_selection[i].second;
            chip->setSelected(m_selection[i].second);
        });
        chipFlow->addWidget(chip);
    }
    col->addWidget(chips);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *merge = Kit::outlinedButton(c.primary, m_importing ? QString() : QStringLiteral("merge"), QStringLiteral("Merge"), card);
    merge->setObjectName(QStringLiteral("expimpMerge"));
    merge->setMinimumHeight(40);
    merge->setEnabled(!m_importing);
    expimpButtonSpinner(merge, c.primary, m_importing);
    connect(merge, &QPushButton::clicked, this, [this] { _doImport(false); });
    auto *replace = Kit::filledButton(c.error, QStringLiteral("delete_sweep"), QStringLiteral("Replace"), card);
    replace->setObjectName(QStringLiteral("expimpReplace"));
    replace->setMinimumHeight(40);
    replace->setEnabled(!m_importing);
    connect(replace, &QPushButton::clicked, this, &ExportImportScreen::_confirmReplace);
    buttons->addWidget(merge, 1);
    buttons->addWidget(replace, 1);
    col->addLayout(buttons);

    auto explain = [&](const QString &icon, const QColor &color, const QString &text) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(Kit::iconLabel(icon, color, 14, card), 0, Qt::AlignTop);
        row->addWidget(Kit::paragraph(text, c.onSurfaceVariant, 12, QFont::Normal, card), 1);
        col->addLayout(row);
    };
    explain(QStringLiteral("merge"), c.onSurfaceVariant, tr_("expimp_merge_desc"));
    explain(QStringLiteral("delete_sweep"), c.error, tr_("expimp_replace_desc"));
    return card;
}

void ExportImportScreen::_confirmReplace() {
    const auto &c = AppTheme::colors();
    table_tools::ConfirmSpec ask;
    ask.objectName = QStringLiteral("expimpReplaceDialog");
    ask.iconName = QStringLiteral("warning_amber");
    ask.iconColor = c.error;
    ask.title = tr_("expimp_replace_title");
    ask.text = tr_("expimp_replace_warning");
    ask.cancelText = tr_("expimp_cancel");
    ask.confirmText = tr_("expimp_yes_delete_import");
    ask.danger = true;
    QDialog *dialog = table_tools::makeConfirmDialog(this, ask);
    if (auto *title = dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))) {
        title->setTextFormat(Qt::PlainText);
        Kit::setTextColor(title, c.error);
    }
    // The two-paragraph warning wraps: the window is given the height its text needs.
    const int width = 460;
    dialog->setMinimumHeight(dialog->layout()->totalHeightForWidth(width));
    dialog->resize(width, dialog->minimumHeight());
    QPointer<ExportImportScreen> self(this);
    table_tools::onSettled(
        this, table_tools::openDialog(dialog).then([](int r) { return r == QDialog::Accepted; }),
        [self](bool yes) {
            if (yes) self->_doImport(true);
        },
        [](const QString &) {});
}

void ExportImportScreen::_doImport(bool replace) {
    if (!m_picked) return;
    m_importing = true;
    m_error.reset();
    rebuild();
    // The restore reads its data after this returns: it lives until the restore has ended.
    auto data = std::make_shared<Json>(ExportImportModel::restoreData(*m_picked, m_selection));
    QPointer<ExportImportScreen> self(this);
    table_tools::onSettled(
        this, ExportImportService::restoreAll(*data, replace, Preferences::instance(), expimpStores()),
        [self, data, replace] {
            self->m_importing = false;
            self->m_picked.reset();
            self->rebuild();
            expimpSnack(self, QStringLiteral("✅ ") + tr_(replace ? "expimp_replace_success" : "expimp_merge_success"), 3000);
        },
        [self, data](const QString &message) {
            self->m_importing = false;
            self->setError(ExportImportModel::failureLine("expimp_import_failed", ExportImportModel::failureDescription(message)));
        });
}

// ---- collection import ----

QWidget *ExportImportScreen::buildCollectionCard() {
    QFrame *card = expimpCard(m_column->parentWidget(), QStringLiteral("expimpCollectionCard"));
    auto *col = static_cast<QVBoxLayout *>(card->layout());
    BusySpinner *busy = nullptr;
    if (m_collectionImporting) {
        busy = new BusySpinner(20, kExpimpAmber, card);
        busy->setObjectName(QStringLiteral("expimpCollectionBusy"));
    }
    col->addLayout(expimpCardHead(card, QStringLiteral("download"), kExpimpAmber, tr_("expimp_import_postman"),
                                  QStringLiteral("Collection JSON v2.0 / v2.1"), busy));
    auto *button = Kit::outlinedButton(kExpimpAmber, QStringLiteral("folder_open"), tr_("expimp_choose_postman_file"), card);
    button->setObjectName(QStringLiteral("expimpPostmanButton"));
    button->setMinimumHeight(40);
    button->setEnabled(!m_collectionImporting);
    connect(button, &QPushButton::clicked, this, &ExportImportScreen::_doImportPostman);
    col->addWidget(button);
    return card;
}

void ExportImportScreen::_doImportPostman() {
    m_collectionImporting = true;
    m_error.reset();
    rebuild();
    FilePicker::Options options;
    options.filter = QStringLiteral("JSON (*.json)");
    QPointer<ExportImportScreen> self(this);
    auto finish = [self](std::optional<QString> error) {
        if (!self) return;
        self->m_collectionImporting = false;
        if (error)
            self->setError(*error);
        else
            self->rebuild();
    };
    auto failed = [finish](const QString &message) {
        finish(ExportImportModel::failureLine("expimp_import_postman_failed", ExportImportModel::failureDescription(message)));
    };
    // Once a file is chosen the import runs to its end even when the screen closes meanwhile:
    // written entries are always followed by the workspace's reload, which its next save keeps.
    table_tools::onSettled(
        qApp, FilePicker::openFile(this, tr_("expimp_choose_postman_dialog"), options),
        [self, finish, failed](const std::optional<QString> &path) {
            if (!path) return finish(std::nullopt);
            QFuture<QByteArray> bytes = QtConcurrent::run([p = *path] {
                QFile file(p);
                if (!file.open(QIODevice::ReadOnly)) throw AppException(file.errorString() + QStringLiteral(": ") + p);
                return file.readAll();
            });
            table_tools::onSettled(
                qApp, bytes,
                [self, finish, failed](const QByteArray &content) {
                    BackupCollectionImport::Result result;
                    try {
                        result = BackupCollectionImport::importInto(content, Preferences::instance());
                    } catch (const BackupCollectionImport::InvalidCollection &e) {
                        return finish(e.message());
                    } catch (const std::exception &e) {
                        stores<ApiWorkspaceProvider>().load();
                        return failed(displayMessage(e));
                    }
                    table_tools::onSettled(
                        qApp, stores<ApiWorkspaceProvider>().load(),
                        [self, finish, result] {
                            finish(std::nullopt);
                            if (self)
                                expimpSnack(self,
                                            QStringLiteral("✅ \"%1\" %2 %3 %4")
                                                .arg(result.name, tr_("expimp_imported"))
                                                .arg(result.requests)
                                                .arg(tr_("expimp_requests")),
                                            3000, kExpimpGreen);
                        },
                        failed);
                },
                failed);
        },
        failed);
}

// ---- error and note ----

QWidget *ExportImportScreen::buildErrorBox() {
    const auto &c = AppTheme::colors();
    auto *box = new QFrame(m_column->parentWidget());
    box->setObjectName(QStringLiteral("expimpErrorBox"));
    box->setStyleSheet(QStringLiteral("QFrame#expimpErrorBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(expimpRgba(c.error, 0.10), expimpRgba(c.error, 0.30)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 18, box), 0, Qt::AlignTop);
    auto *text = Kit::paragraph(*m_error, c.error, 13, QFont::Normal, box);
    text->setObjectName(QStringLiteral("expimpErrorText"));
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(text, 1);
    return box;
}

QWidget *ExportImportScreen::buildNoteBox() {
    const auto &c = AppTheme::colors();
    auto *box = new QFrame(m_column->parentWidget());
    box->setObjectName(QStringLiteral("expimpNoteBox"));
    box->setStyleSheet(QStringLiteral("QFrame#expimpNoteBox { background: %1; border-radius: 12px; }")
                           .arg(expimpRgba(c.primary, 0.08)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(Kit::iconLabel(QStringLiteral("info_outline"), c.primary, 18, box), 0, Qt::AlignTop);
    row->addWidget(Kit::paragraph(tr_("expimp_format_note"), c.onSurfaceVariant, 12, QFont::Normal, box), 1);
    return box;
}

void ExportImportScreen::setError(std::optional<QString> text) {
    m_error = std::move(text);
    rebuild();
}

WF_TOOL_SCREEN(export_import, [](const ToolScreenContext &) -> QWidget * { return new ExportImportScreen(); });
