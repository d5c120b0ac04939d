#include "presentation/widgets/terminal/ai_command_help.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/terminal/terminal_tool_style.h"

namespace {

constexpr int kCopiedMs = 1000;

// A plain text field of about `lines` lines of its font.
void fitLines(QPlainTextEdit *edit, int lines) {
    const int line = QFontMetrics(edit->font()).lineSpacing();
    edit->setFixedHeight(line * lines + 2 * int(edit->document()->documentMargin()) + 16);
}

} // namespace

QString aiCommandFromAnswer(const QString &answer) {
    static const QRegularExpression opening(QStringLiteral("\\A```[A-Za-z]*\\n?"));
    QString text = answer.trimmed();
    text.remove(opening);
    if (text.endsWith(QLatin1String("```"))) text.chop(3);
    text = text.trimmed();
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) return line.trimmed();
    return text.trimmed();
}

AiCommandDialog::AiCommandDialog(QWidget *host, AiCommandGenerator generator)
    : CardDialog(host, 460, QStringLiteral("aiCommandDialog")), m_generator(std::move(generator)),
      m_promise(async::startedPromise<std::optional<QString>>()) {
    const auto &c = AppTheme::colors();
    setTitle(QStringLiteral("auto_awesome"), tr_("sshterm_ai_cmd_title"), c.primary);
    // Enter in the request field generates; it never presses Run.
    setEnterConfirms(false);

    m_request = new QLineEdit;
    m_request->setObjectName(QStringLiteral("aiCommandRequest"));
    m_request->setPlaceholderText(tr_("sshterm_ai_cmd_hint"));
    m_request->setStyleSheet(TerminalToolStyle::field());
    connect(m_request, &QLineEdit::returnPressed, this, &AiCommandDialog::generate);
    content()->addWidget(m_request);

    m_busyRow = new QWidget;
    m_busyRow->setObjectName(QStringLiteral("aiCommandBusy"));
    auto *busy = new QHBoxLayout(m_busyRow);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(8);
    busy->addWidget(new BusySpinner(14, c.primary));
    busy->addWidget(Kit::label(tr_("sshterm_ai_generating"), c.onSurfaceVariant, Kit::pt(9)), 1);
    content()->addWidget(m_busyRow);

    m_errorLabel = Kit::paragraph(QString(), c.error, Kit::pt(8.5));
    m_errorLabel->setObjectName(QStringLiteral("aiCommandError"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    content()->addWidget(m_errorLabel);

    m_command = new QPlainTextEdit;
    m_command->setObjectName(QStringLiteral("aiCommandField"));
    m_command->setFont(AppTheme::monospaceFont(11));
    m_command->setStyleSheet(TerminalToolStyle::field(true));
    fitLines(m_command, 3);
    content()->addWidget(m_command);

    auto *cancel = Kit::textButton(tr_("sshterm_cancel"));
    cancel->setObjectName(QStringLiteral("aiCommandCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        answer(std::nullopt);
        close();
    });
    actions()->addWidget(cancel);
    m_generate = Kit::filledButton(c.primary, QStringLiteral("auto_awesome"), tr_("sshterm_ai_generate"));
    m_generate->setObjectName(QStringLiteral("aiCommandGenerate"));
    connect(m_generate, &QPushButton::clicked, this, &AiCommandDialog::generate);
    actions()->addWidget(m_generate);
    m_copy = Kit::outlinedButton(c.primary, QStringLiteral("content_copy"), tr_("sshterm_ai_copy"));
    m_copy->setObjectName(QStringLiteral("aiCommandCopy"));
    connect(m_copy, &QPushButton::clicked, this, &AiCommandDialog::copy);
    actions()->addWidget(m_copy);
    m_run = Kit::filledButton(c.primary, QStringLiteral("play_arrow"), tr_("sshterm_ai_run"));
    m_run->setObjectName(QStringLiteral("aiCommandRun"));
    connect(m_run, &QPushButton::clicked, this, &AiCommandDialog::run);
    actions()->addWidget(m_run);

    connect(this, &ModalOverlay::closed, this, [this] { answer(std::nullopt); });
    refresh();
}

AiCommandDialog::~AiCommandDialog() { answer(std::nullopt); }

QFuture<std::optional<QString>> AiCommandDialog::result() const { return m_promise->future(); }

void AiCommandDialog::answer(std::optional<QString> command) {
    if (m_answered) return;
    m_answered = true;
    m_promise->addResult(std::move(command));
    m_promise->finish();
}

void AiCommandDialog::refresh() {
    m_busyRow->setVisible(m_busy);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_command->setVisible(m_hasResult);
    m_generate->setVisible(!m_hasResult);
    m_generate->setEnabled(!m_busy);
    m_copy->setVisible(m_hasResult);
    m_run->setVisible(m_hasResult);
}

void AiCommandDialog::generate() {
    const QString request = m_request->text().trimmed();
    if (request.isEmpty() || m_busy) return;
    m_busy = true;
    m_error.clear();
    refresh();
    const QFuture<QString> pending = m_generator(request);
    // The dialog may be gone when the answer comes: the answer is then dropped.
    async::ended(pending).then(this, [this, pending] {
        try {
            const QString command = aiCommandFromAnswer(QFuture<QString>(pending).result());
            m_command->setPlainText(command);
            m_hasResult = true;
        } catch (...) {
            m_error = tr_("sshterm_ai_failed") + exceptionText(std::current_exception());
        }
        m_busy = false;
        refresh();
    });
}

void AiCommandDialog::run() {
    const QString command = m_command->toPlainText().trimmed();
    if (!m_hasResult || command.isEmpty()) return;
    answer(command);
    close();
}

void AiCommandDialog::copy() {
    QApplication::clipboard()->setText(m_command->toPlainText());
    FloatingMessage::show(this, tr_("sshterm_ai_copied"), kCopiedMs);
}

QFuture<std::optional<QString>> showAiCommandDialog(QWidget *host, AiCommandGenerator generator) {
    auto *dialog = new AiCommandDialog(host, std::move(generator));
    dialog->open();
    QPointer<QLineEdit> field = dialog->requestField();
    field->setFocus();
    QTimer::singleShot(0, field, [field] {
        if (field) field->setFocus();
    });
    return dialog->result();
}

QFuture<void> showAiResultSheet(QWidget *host, QFuture<QString> answer, const QString &title) {
    const auto &c = AppTheme::colors();
    auto *sheet = new OverlayPanel(host, OverlayPanel::Placement::bottomSheet, QSize(900, 4000), 0.6, 20);
    sheet->setObjectName(QStringLiteral("aiResultSheet"));
    auto *col = sheet->bodyLayout();
    col->setContentsMargins(20, 6, 20, 16);
    col->setSpacing(10);
    col->addWidget(new SheetHandle(sheet, 0.3, 0.9), 0, Qt::AlignHCenter);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(Kit::iconLabel(QStringLiteral("auto_awesome"), c.primary, 20, sheet->body()));
    auto *heading = Kit::label(title, c.onSurface, Kit::labelFont(15, QFont::Bold), sheet->body());
    heading->setObjectName(QStringLiteral("aiResultTitle"));
    head->addWidget(heading, 1);
    col->addLayout(head);

    auto *spinner = new BusySpinner(28, c.primary, sheet->body());
    spinner->setObjectName(QStringLiteral("aiResultBusy"));
    col->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *failure = Kit::paragraph(QString(), c.error, Kit::pt(10), QFont::Normal, sheet->body());
    failure->setObjectName(QStringLiteral("aiResultError"));
    failure->setTextFormat(Qt::PlainText);
    failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    failure->hide();
    col->addWidget(failure);
    auto *text = new QPlainTextEdit(sheet->body());
    text->setObjectName(QStringLiteral("aiResultText"));
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFrameShape(QFrame::NoFrame);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }").arg(AppTheme::css(c.onSurface)));
    text->hide();
    col->addWidget(text, 1);
    auto *copy = Kit::outlinedButton(c.primary, QStringLiteral("content_copy"), tr_("sshterm_ai_copy"), sheet->body());
    copy->setObjectName(QStringLiteral("aiResultCopy"));
    copy->hide();
    col->addWidget(copy, 0, Qt::AlignLeft);
    col->addStretch(0);

    async::ended(answer).then(sheet, [answer, spinner, failure, text, copy, sheet] {
        spinner->hide();
        try {
            const QString body = QFuture<QString>(answer).result();
            // Line height 1.5 as a block format on the whole (plain) text.
            text->setPlainText(body);
            QTextCursor all(text->document());
            all.select(QTextCursor::Document);
            QTextBlockFormat format;
            format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
            all.mergeBlockFormat(format);
            text->show();
            copy->show();
            QObject::connect(copy, &QPushButton::clicked, sheet, [sheet, body] {
                QApplication::clipboard()->setText(body);
                FloatingMessage::show(sheet, tr_("sshterm_ai_copied"), kCopiedMs);
            });
        } catch (...) {
            failure->setText(exceptionText(std::current_exception()));
            failure->show();
        }
    });
    auto done = async::startedPromise<void>();
    auto finish = [done, ended = std::make_shared<bool>(false)] {
        if (std::exchange(*ended, true)) return;
        done->finish();
    };
    QObject::connect(sheet, &ModalOverlay::closed, finish);
    QObject::connect(sheet, &QObject::destroyed, finish); // gone with its window, never closed
    sheet->open();
    return done->future();
}
