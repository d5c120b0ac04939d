#include "presentation/screens/projects/board_share_dialogs.h"

#include <QAction>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "domain/services/projects/board_share.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/tasks_provider.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

QString boardShareText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

QFont boardShareMono(int points) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(points);
    return f;
}

void boardShareError(QWidget *board, const QString &text) {
    QWidget *msg = FloatingMessage::show(board, text, 4000, AppTheme::colors().error);
    if (msg) {
        QFont f = msg->font();
        f.setPointSize(12);
        msg->setFont(f);
    }
}

void boardShareUpload(QPointer<QWidget> board, const QString &projectId) {
    auto &projects = stores<ProjectProvider>();
    auto &tasks = stores<TasksProvider>();
    const auto project = projects.projectById(projectId);
    if (!project || !board) return;
    const Json boardJson = BoardShare::boardJson(*project, projects.columnsOf(projectId), tasks.byProject(projectId));

    auto *progress = new CardDialog(board, 320, QStringLiteral("boardShareProgress"));
    progress->setDismissible(false);
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(new BusySpinner(22, AppTheme::colors().primary, progress->panel()));
    row->addWidget(Kit::label(boardShareText("projdet_uploading_board"), AppTheme::colors().onSurface, 13, QFont::Normal, progress->panel()), 1);
    progress->content()->addLayout(row);
    progress->open();
    // It cannot be dismissed: it goes with the board.
    QObject::connect(board.data(), &QObject::destroyed, progress, &QWidget::close);
    QPointer<CardDialog> progressGuard(progress);
    auto closeProgress = [progressGuard] {
        if (progressGuard) progressGuard->close();
    };

    QString text;
    try {
        text = BoardShare::encode(boardJson);
    } catch (const std::exception &e) {
        closeProgress();
        boardShareError(board, QStringLiteral("Error: ") + displayMessage(e));
        return;
    }
    table_tools::onSettled(
        board.data(), BoardShare::upload(text, BoardShare::Endpoints::fromSettings()),
        [board, closeProgress](const std::optional<QString> &url) {
            closeProgress();
            if (!url) return boardShareError(board, boardShareText("projdet_upload_failed"));
            BoardShareFlow::showResult(board, *url);
        },
        [board, closeProgress](const QString &message) {
            closeProgress();
            boardShareError(board, QStringLiteral("Error: ") + message);
        });
}

} // namespace

namespace BoardShareFlow {

void start(QWidget *board, const QString &projectId) {
    const auto &c = AppTheme::colors();
    auto *confirm = new CardDialog(board, 420, QStringLiteral("boardShareConfirm"));
    confirm->setTitle(QStringLiteral("public"), boardShareText("projdet_share_confirm_title"));
    confirm->content()->addWidget(Kit::paragraph(boardShareText("projdet_share_confirm_message"), c.onSurfaceVariant, 13));
    auto *cancel = Kit::textButton(boardShareText("projdet_cancel"), confirm->panel());
    cancel->setObjectName(QStringLiteral("boardShareConfirmCancel"));
    auto *go = Kit::filledButton(c.primary, QStringLiteral("share"), boardShareText("projdet_share_confirm_share"), confirm->panel());
    go->setObjectName(QStringLiteral("boardShareConfirmShare"));
    confirm->actions()->addWidget(cancel);
    confirm->actions()->addWidget(go);
    QObject::connect(cancel, &QPushButton::clicked, confirm, &QWidget::close);
    QPointer<QWidget> guard(board);
    QObject::connect(go, &QPushButton::clicked, confirm, [confirm, guard, projectId] {
        confirm->close();
        boardShareUpload(guard, projectId);
    });
    confirm->open();
}

CardDialog *showResult(QWidget *board, const QString &url) {
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(board, 440, QStringLiteral("boardShareResult"));
    dialog->setTitle(QStringLiteral("check_circle"), boardShareText("projdet_board_shared"));
    dialog->content()->addWidget(Kit::label(boardShareText("projdet_share_url_hint"), c.onSurfaceVariant, 12, QFont::Normal, dialog->panel()));
    auto *box = new QLabel(url, dialog->panel());
    box->setObjectName(QStringLiteral("boardShareUrl"));
    box->setFont(boardShareMono(11));
    box->setWordWrap(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %2; border-radius: 8px; padding: 8px 10px; }")
                           .arg(AppTheme::css(c.primary), AppTheme::css(c.outlineVariant)));
    dialog->content()->addWidget(box);
    auto *note = Kit::label(boardShareText("projdet_import_from_projects"), c.onSurfaceVariant, 11, QFont::Normal, dialog->panel());
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    dialog->content()->addWidget(note);
    auto *close = Kit::textButton(boardShareText("projdet_close"), dialog->panel());
    close->setObjectName(QStringLiteral("boardShareClose"));
    auto *copy = Kit::filledButton(c.primary, QStringLiteral("content_copy"), boardShareText("projdet_copy_url"), dialog->panel());
    copy->setObjectName(QStringLiteral("boardShareCopy"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(close);
    dialog->actions()->addWidget(copy);
    QObject::connect(close, &QPushButton::clicked, dialog, &QWidget::close);
    QPointer<QWidget> guard(board);
    QObject::connect(copy, &QPushButton::clicked, dialog, [dialog, guard, url] {
        QGuiApplication::clipboard()->setText(url);
        dialog->close();
        if (guard) FloatingMessage::show(guard, boardShareText("projdet_url_copied"), 2000);
    });
    dialog->open();
    return dialog;
}

} // namespace BoardShareFlow

BoardImportDialog::BoardImportDialog(QWidget *screen) : CardDialog(screen, 440, QStringLiteral("boardImportDialog")), m_screen(screen) {
    const auto &c = AppTheme::colors();
    setTitle(QStringLiteral("link"), QStringLiteral("Import Board dari URL"));
    content()->addWidget(Kit::label(QStringLiteral("Pastekan URL yang dibagikan teman:"), c.onSurfaceVariant, 12, QFont::Normal, panel()));
    m_field = new QLineEdit(panel());
    m_field->setObjectName(QStringLiteral("boardImportUrl"));
    m_field->setFont(boardShareMono(12));
    m_field->setPlaceholderText(BoardShare::Endpoints::fromSettings().fileDrop + QStringLiteral("/..."));
    m_field->addAction(MaterialIcons::icon(QStringLiteral("link"), c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
    m_field->setMinimumHeight(34);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background:%1; border:1px solid %2; border-radius:8px; padding:0 6px; color:%3; }")
                               .arg(AppTheme::css(c.inputFill), AppTheme::css(c.outlineVariant), AppTheme::css(c.onSurface)));
    content()->addWidget(m_field);
    m_errorLine = Kit::label(QString(), c.error, 11, QFont::Normal, panel());
    m_errorLine->setObjectName(QStringLiteral("boardImportError"));
    m_errorLine->setWordWrap(true);
    m_errorLine->hide();
    content()->addWidget(m_errorLine);
    auto *cancel = Kit::textButton(QStringLiteral("Batal"), panel());
    cancel->setObjectName(QStringLiteral("boardImportCancel"));
    m_import = Kit::filledButton(c.primary, QStringLiteral("download"), QStringLiteral("Import"), panel());
    m_import->setObjectName(QStringLiteral("boardImportGo"));
    QFont bold = m_import->font();
    bold.setBold(true);
    m_import->setFont(bold);
    m_spinner = new BusySpinner(12, Qt::white, m_import);
    m_spinner->setStrokeWidth(2);
    m_spinner->move(12, 0);
    m_spinner->hide();
    actions()->addWidget(cancel);
    actions()->addWidget(m_import);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_import, &QPushButton::clicked, this, &BoardImportDialog::startImport);
    QTimer::singleShot(0, m_field, [f = m_field] { f->setFocus(); });
}

void BoardImportDialog::setBusy(bool busy, const QString &error) {
    m_busy = busy;
    m_error = error;
    m_import->setEnabled(!busy);
    if (busy) {
        m_import->setIcon(QIcon());
        m_spinner->move(12, (m_import->height() - 12) / 2);
        m_spinner->show();
    } else {
        m_spinner->hide();
        Kit::setButtonIcon(m_import, QStringLiteral("download"), Qt::white, 16);
    }
    m_errorLine->setText(error);
    m_errorLine->setVisible(!error.isEmpty());
}

void BoardImportDialog::startImport() {
    const QString url = m_field->text().trimmed();
    if (url.isEmpty() || m_busy) return;
    setBusy(true);
    QPointer<BoardImportDialog> self(this);
    table_tools::onSettled(
        this, BoardShare::fetch(url),
        [this, self](const BoardShare::Fetched &answer) {
            if (answer.status != 200) return fail(QStringLiteral("HTTP %1").arg(answer.status));
            BoardShare::Imported imported;
            try {
                const Json board = BoardShare::decode(QString::fromUtf8(answer.body));
                if (!BoardShare::hasBoardFormat(board)) return fail(QStringLiteral("Format tidak valid"));
                imported = BoardShare::plan(board, BoardShare::newProjectId(BoardTime::now().microsSinceEpoch()), BoardTime::now());
            } catch (const std::exception &e) {
                return fail(QStringLiteral("Error: ") + displayMessage(e));
            }
            // The dialog belongs to the projects screen: with it gone, nothing is added.
            if (!m_screen) return (void)close();
            auto &projects = stores<ProjectProvider>();
            auto &tasks = stores<TasksProvider>();
            projects.addManually(imported.project);
            const QString name = imported.project.name;
            const QList<TaskItem> cards = imported.cards;
            // From here on the stores are the context: a dialog closed meanwhile must not leave
            // the board half added.
            table_tools::onSettled(
                &projects, projects.restoreColumnsAppend(imported.columns),
                [self, &tasks, cards, name] {
                    table_tools::onSettled(
                        &tasks, tasks.restoreAppend(cards),
                        [self, name] {
                            if (!self) return;
                            if (!self->m_screen) return (void)self->close();
                            QPointer<QWidget> screen = self->m_screen;
                            self->close();
                            QWidget *msg = FloatingMessage::show(screen, QStringLiteral("Board \"%1\" berhasil diimport!").arg(name));
                            if (msg) {
                                QFont f = msg->font();
                                f.setPointSize(12);
                                msg->setFont(f);
                            }
                        },
                        [self](const QString &m) {
                            if (self) self->fail(QStringLiteral("Error: ") + m);
                        });
                },
                [self](const QString &m) {
                    if (self) self->fail(QStringLiteral("Error: ") + m);
                });
        },
        [this](const QString &message) { fail(QStringLiteral("Error: ") + message); });
}
