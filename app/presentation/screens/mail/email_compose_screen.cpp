#include "presentation/screens/mail/email_compose_screen.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/screens/mail/mail_compose_delta.h"
#include "presentation/screens/mail/mail_page.h"
#include "presentation/screens/mail/mail_screen_rules.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::withOpacity;

namespace {

QLabel *caption(const QString &text) { return Kit::label(text, AppTheme::colors().onSurfaceVariant, 12, QFont::DemiBold); }

QLineEdit *composeField(const QString &name, const QString &hint) {
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setPlaceholderText(hint);
    return e;
}

void mergeChar(QTextEdit *editor, const QTextCharFormat &f) {
    // With a selection it takes the format; without one the next typed text does.
    editor->mergeCurrentCharFormat(f);
}

} // namespace

EmailComposeScreen::EmailComposeScreen(EmailAccount account, EmailService &service, std::optional<ReplyTo> replyTo,
                                       QWidget *parent)
    : QWidget(parent), m_account(std::move(account)), m_service(&service), m_replyTo(std::move(replyTo)) {
    setObjectName(QStringLiteral("emailComposeScreen"));
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    build();
    if (m_replyTo) {
        const MailRules::ReplyPrefill p = MailRules::replyPrefill(
            m_replyTo->message.envelope.from, m_replyTo->message.envelope.subject, m_replyTo->content.plainText);
        m_to->setText(p.to);
        m_subject->setText(p.subject);
        if (!p.body.isEmpty()) {
            QTextCursor cur(m_editor->document());
            cur.movePosition(QTextCursor::Start);
            cur.insertText(QString(p.body).replace(QLatin1String("\r\n"), QLatin1String("\n")), QTextCharFormat());
            m_editor->moveCursor(QTextCursor::Start);
        }
    }
    m_prefillTo = m_to->text();
    m_prefillSubject = m_subject->text();
    m_prefillBody = m_editor->toPlainText();
    m_editor->document()->clearUndoRedoStacks();
    redraw();
}

void EmailComposeScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The same message drawn again; the editor (with its document and undo) moves over.
    mail_screens::followTheme(this, event, m_dark, [this] {
        const QString to = m_to->text(), cc = m_cc->text(), subject = m_subject->text();
        m_editor->setParent(this);
        mail_screens::dropContent(m_content);
        build();
        m_to->setText(to);
        m_cc->setText(cc);
        m_subject->setText(subject);
        redraw();
        m_content->show();
    });
}

void EmailComposeScreen::build() {
    const auto &c = AppTheme::colors();
    const mail_screens::PageContent frame =
        mail_screens::startContent(this, m_content, m_dark, QStringLiteral("composeBack"),
                                   m_replyTo ? QStringLiteral("Reply") : tr_("emailcompose_new_email"),
                                   [this] { Unsaved::leaveAsking(this, [this] { Q_EMIT backRequested(); }); });
    frame.title->setObjectName(QStringLiteral("composeTitle"));
    QVBoxLayout *outer = frame.column;
    QHBoxLayout *bar = frame.bar;
    bar->addStretch(1);
    m_attach = Kit::iconButton(QStringLiteral("attach_file"), c.onSurface, tr_("emailcompose_attach_file"), 20);
    m_attach->setObjectName(QStringLiteral("composeAttach"));
    m_attach->setFixedSize(36, 36);
    connect(m_attach, &QPushButton::clicked, this, [this] { (void)_pickAttachments(); });
    m_badge = Kit::label(QString(), Qt::white, 10, QFont::Bold, m_attach);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px;").arg(c.primary.name()));
    m_badge->setGeometry(20, 0, 16, 16);
    bar->addWidget(m_attach);
    m_send = Kit::filledButton(c.primary, QStringLiteral("send"), tr_("emailcompose_send"));
    m_send->setObjectName(QStringLiteral("composeSend"));
    connect(m_send, &QPushButton::clicked, this, [this] { (void)_send(); });
    bar->addWidget(m_send);

    auto *form = new QVBoxLayout;
    form->setContentsMargins(20, 4, 20, 8);
    form->setSpacing(4);
    form->addWidget(caption(QStringLiteral("From")));
    auto *from = Kit::label(MailRules::fromLine(m_account), c.onSurface, 13);
    from->setObjectName(QStringLiteral("composeFrom"));
    from->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 8px; padding: 6px 8px; color: %2; }")
                            .arg(c.outlineVariant.name(), c.onSurface.name()));
    form->addWidget(from);
    form->addWidget(caption(QStringLiteral("To")));
    m_to = composeField(QStringLiteral("composeTo"), QStringLiteral("ann@example.com, bob@example.com"));
    form->addWidget(m_to);
    form->addWidget(caption(tr_("emailcompose_cc_optional")));
    m_cc = composeField(QStringLiteral("composeCc"), QStringLiteral("carol@example.com"));
    form->addWidget(m_cc);
    form->addWidget(caption(tr_("emailcompose_subject")));
    m_subject = composeField(QStringLiteral("composeSubject"), tr_("emailcompose_subject_hint"));
    form->addWidget(m_subject);
    m_attachBox = new QWidget;
    auto *ab = new QVBoxLayout(m_attachBox);
    ab->setContentsMargins(0, 4, 0, 0);
    m_attachCaption = caption(QString());
    ab->addWidget(m_attachCaption);
    m_chips = new QWidget;
    new FlowLayout(m_chips, 6);
    ab->addWidget(m_chips);
    form->addWidget(m_attachBox);
    outer->addLayout(form);

    outer->addWidget(toolbar());

    if (!m_editor) {
        m_editor = new QTextEdit;
        m_editor->setObjectName(QStringLiteral("composeEditor"));
        m_editor->setAcceptRichText(true);
        m_editor->setPlaceholderText(tr_("emailcompose_write_message"));
        m_editor->document()->setDefaultFont(Kit::bodyFont(Kit::pt(13)));
        QTextBlockFormat spacing;
        spacing.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        QTextCursor(m_editor->document()).setBlockFormat(spacing);
        // The keys the tooltips name, while the editor has the focus.
        const std::pair<QKeySequence::StandardKey, const char *> keys[] = {
            {QKeySequence::Bold, "fmt_bold"}, {QKeySequence::Italic, "fmt_italic"}, {QKeySequence::Underline, "fmt_underline"}};
        for (const auto &[key, name] : keys) {
            auto *shortcut = new QShortcut(QKeySequence(key), m_editor);
            shortcut->setContext(Qt::WidgetShortcut);
            const QString button = QString::fromLatin1(name);
            connect(shortcut, &QShortcut::activated, this, [this, button] {
                if (auto *b = m_content->findChild<QPushButton *>(button)) b->click();
            });
        }
    }
    auto *editorRow = new QHBoxLayout;
    editorRow->setContentsMargins(16, 0, 16, 0);
    editorRow->addWidget(m_editor);
    outer->addLayout(editorRow, 1);
    m_editor->show();

    m_errorBox = new QWidget;
    m_errorBox->setObjectName(QStringLiteral("composeErrorBox"));
    m_errorBox->setAttribute(Qt::WA_StyledBackground);
    m_errorBox->setStyleSheet(QStringLiteral("QWidget#composeErrorBox { background: %1; border-radius: 10px; }")
                                  .arg(withOpacity(c.errorContainer, 0.5).name(QColor::HexArgb)));
    auto *eb = new QHBoxLayout(m_errorBox);
    eb->setContentsMargins(12, 8, 12, 8);
    eb->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 18), 0, Qt::AlignTop);
    m_errorText = Kit::paragraph(QString(), c.onSurface, 12);
    m_errorText->setObjectName(QStringLiteral("composeErrorText"));
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    eb->addWidget(m_errorText, 1);
    auto *wrap = new QHBoxLayout;
    wrap->setContentsMargins(16, 6, 16, 10);
    wrap->addWidget(m_errorBox);
    outer->addLayout(wrap);
}

QWidget *EmailComposeScreen::toolbar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("composeToolbar"));
    auto *row = new FlowLayout(bar, 2);
    row->setContentsMargins(14, 4, 14, 4);
    const auto button = [&](const char *name, const char *icon, const QString &tip, std::function<void()> act) {
        auto *b = Kit::iconButton(QString::fromLatin1(icon), c.onSurfaceVariant, tip, 18);
        b->setObjectName(QStringLiteral("fmt_") + QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, act] {
            act();
            m_editor->setFocus();
        });
        row->addWidget(b);
        return b;
    };
    const auto gap = [&] {
        auto *s = new QWidget;
        s->setFixedSize(10, 1);
        row->addWidget(s);
    };
    button("undo", "undo", QStringLiteral("Undo (Ctrl+Z)"), [this] { m_editor->undo(); });
    button("redo", "redo", QStringLiteral("Redo (Ctrl+Shift+Z)"), [this] { m_editor->redo(); });
    gap();
    button("bold", "format_bold", QStringLiteral("Bold (Ctrl+B)"), [this] {
        QTextCharFormat f;
        f.setFontWeight(m_editor->currentCharFormat().fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
        mergeChar(m_editor, f);
    });
    button("italic", "format_italic", QStringLiteral("Italic (Ctrl+I)"), [this] {
        QTextCharFormat f;
        f.setFontItalic(!m_editor->currentCharFormat().fontItalic());
        mergeChar(m_editor, f);
    });
    button("underline", "format_underlined", QStringLiteral("Underline (Ctrl+U)"), [this] {
        QTextCharFormat f;
        f.setFontUnderline(!m_editor->currentCharFormat().fontUnderline());
        mergeChar(m_editor, f);
    });
    button("strike", "strikethrough_s", QStringLiteral("Strike-through"), [this] {
        QTextCharFormat f;
        f.setFontStrikeOut(!m_editor->currentCharFormat().fontStrikeOut());
        mergeChar(m_editor, f);
    });
    button("code", "code", QStringLiteral("Inline code"), [this] {
        const bool on = !m_editor->currentCharFormat().boolProperty(MailDelta::kCodeProperty);
        QTextCharFormat f;
        f.setProperty(MailDelta::kCodeProperty, on);
        f.setFontFixedPitch(on);
        f.setFontFamilies({on ? AppTheme::monospaceFont().family() : m_editor->document()->defaultFont().family()});
        mergeChar(m_editor, f);
    });
    button("color", "format_color_text", QStringLiteral("Text colour"), [this] {
        const QColor col = QColorDialog::getColor(Qt::black, this);
        if (!col.isValid()) return;
        QTextCharFormat f;
        f.setForeground(col);
        mergeChar(m_editor, f);
    });
    button("background", "format_color_fill", QStringLiteral("Background colour"), [this] {
        const QColor col = QColorDialog::getColor(Qt::yellow, this);
        if (!col.isValid()) return;
        QTextCharFormat f;
        f.setBackground(col);
        mergeChar(m_editor, f);
    });
    button("clear", "format_clear", QStringLiteral("Clear formatting"), [this] {
        QTextCursor cur = m_editor->textCursor();
        if (!cur.hasSelection()) cur.select(QTextCursor::BlockUnderCursor);
        cur.setCharFormat(QTextCharFormat());
        m_editor->setCurrentCharFormat(QTextCharFormat());
    });
    gap();
    auto *heading = new QComboBox;
    heading->setObjectName(QStringLiteral("fmt_heading"));
    heading->setFocusPolicy(Qt::NoFocus);
    heading->addItems(
        {QStringLiteral("Normal"), QStringLiteral("Heading 1"), QStringLiteral("Heading 2"), QStringLiteral("Heading 3")});
    connect(heading, &QComboBox::activated, this, [this](int level) {
        QTextCursor cur = m_editor->textCursor();
        QTextBlockFormat b;
        b.setHeadingLevel(level);
        cur.mergeBlockFormat(b);
        m_editor->setFocus();
    });
    row->addWidget(heading);
    gap();
    const auto list = [this](QTextListFormat::Style style, std::optional<QTextBlockFormat::MarkerType> marker) {
        QTextCursor cur = m_editor->textCursor();
        cur.beginEditBlock();
        if (QTextList *current = cur.currentList();
            current && current->format().style() == style &&
            (cur.blockFormat().marker() != QTextBlockFormat::MarkerType::NoMarker) == marker.has_value()) {
            current->remove(cur.block());
            QTextBlockFormat b = cur.blockFormat();
            b.setIndent(0);
            b.setMarker(QTextBlockFormat::MarkerType::NoMarker);
            cur.setBlockFormat(b);
        } else {
            QTextListFormat f;
            f.setStyle(style);
            cur.createList(f);
            QTextBlockFormat b;
            b.setMarker(marker.value_or(QTextBlockFormat::MarkerType::NoMarker));
            cur.mergeBlockFormat(b);
        }
        cur.endEditBlock();
    };
    button("ordered", "format_list_numbered", QStringLiteral("Numbered list"),
           [list] { list(QTextListFormat::ListDecimal, std::nullopt); });
    button("bullet", "format_list_bulleted", QStringLiteral("Bulleted list"),
           [list] { list(QTextListFormat::ListDisc, std::nullopt); });
    button("check", "checklist", QStringLiteral("Check list"),
           [list] { list(QTextListFormat::ListDisc, QTextBlockFormat::MarkerType::Unchecked); });
    gap();
    button("quote", "format_quote", QStringLiteral("Quote"), [this] {
        QTextCursor cur = m_editor->textCursor();
        const bool on = !cur.blockFormat().boolProperty(MailDelta::kQuoteProperty);
        QTextBlockFormat b;
        b.setProperty(MailDelta::kQuoteProperty, on);
        b.setLeftMargin(on ? 16 : 0);
        cur.mergeBlockFormat(b);
    });
    button("link", "link", QStringLiteral("Link"), [this] {
        bool ok = false;
        const QString href = QInputDialog::getText(this, QStringLiteral("Link"), QStringLiteral("URL"), QLineEdit::Normal,
                                                   QStringLiteral("https://"), &ok);
        if (!ok || href.trimmed().isEmpty()) return;
        QTextCharFormat f;
        f.setAnchor(true);
        f.setAnchorHref(href.trimmed());
        f.setForeground(AppTheme::colors().primary);
        mergeChar(m_editor, f);
    });
    return bar;
}

QString EmailComposeScreen::bodyHtml() const { return MailDelta::_deltaToHtml(MailDelta::deltaOf(*m_editor->document())); }

void EmailComposeScreen::redraw() {
    const auto &c = AppTheme::colors();
    m_attach->setEnabled(!m_sending);
    m_send->setEnabled(!m_sending);
    m_send->setText(m_sending ? QStringLiteral("Sending…") : tr_("emailcompose_send"));
    m_badge->setText(QString::number(m_attachments.size()));
    m_badge->setVisible(!m_attachments.isEmpty());
    m_errorBox->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
    m_attachBox->setVisible(!m_attachments.isEmpty());
    m_attachCaption->setText(tr_("emailcompose_attachments") + QStringLiteral(" (") + QString::number(m_attachments.size()) +
                             QLatin1Char(')'));
    auto *flow = static_cast<FlowLayout *>(m_chips->layout());
    flow->clear();
    for (int i = 0; i < m_attachments.size(); ++i) {
        const QFileInfo info(m_attachments[i]);
        auto *chip = new QWidget;
        chip->setObjectName(QStringLiteral("attachmentChip"));
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(
            QStringLiteral("QWidget#attachmentChip { border: 1px solid %1; border-radius: 14px; }").arg(c.outlineVariant.name()));
        auto *l = new QHBoxLayout(chip);
        l->setContentsMargins(8, 2, 4, 2);
        l->setSpacing(6);
        l->addWidget(Kit::iconLabel(MailRules::_iconForFile(info.fileName()), c.primary, 16));
        const QString name = m_attachments[i].section(QLatin1Char('/'), -1);
        auto *label =
            Kit::label(name + QStringLiteral("  ·  ") + MailRules::sizeText(info.exists() ? info.size() : 0), c.onSurface, 12);
        label->setObjectName(QStringLiteral("attachmentLabel"));
        l->addWidget(label);
        auto *x = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 14);
        connect(x, &QPushButton::clicked, this, [this, i] { _removeAttachment(i); });
        l->addWidget(x);
        flow->addWidget(chip);
    }
}

void EmailComposeScreen::setError(std::optional<QString> text) {
    m_error = std::move(text);
    redraw();
}

QFuture<void> EmailComposeScreen::_pickAttachments() {
    const QPointer<EmailComposeScreen> self(this);
    return FilePicker::openFiles(this, tr_("emailcompose_attach_file"))
        .then(this, [self](const std::optional<QStringList> &paths) {
            if (self && paths) self->addAttachments(*paths);
        });
}

void EmailComposeScreen::addAttachments(const QStringList &paths) {
    m_attachments += paths;
    redraw();
}

void EmailComposeScreen::_removeAttachment(int index) {
    if (index < 0 || index >= m_attachments.size()) return;
    m_attachments.removeAt(index);
    redraw();
}

QFuture<void> EmailComposeScreen::_send() {
    if (m_sending || !m_service) return async::ready();
    if (m_to->text().trimmed().isEmpty()) {
        setError(tr_("emailcompose_recipient_required"));
        return async::ready();
    }
    if (m_subject->text().trimmed().isEmpty()) {
        setError(tr_("emailcompose_subject_required"));
        return async::ready();
    }
    m_sending = true;
    m_error.reset();
    redraw();
    const QPointer<EmailComposeScreen> self(this);
    const QFuture<void> connected = m_service->isConnected() ? async::ready() : m_service->connect(m_account);
    auto promise = async::startedPromise<void>();
    const auto fail = [self, promise](std::exception_ptr error) {
        if (self) {
            self->m_sending = false;
            self->setError(displayMessage(error));
        }
        promise->finish();
    };
    async::ended(connected).then(this, [self, connected, promise, fail] {
        if (!self || !self->m_service) return promise->finish();
        if (const auto error = async::errorOf(connected)) return fail(error);
        // The fields are read now, after the connection step.
        MailSendRequest r;
        r.to = MailRules::_parseAddresses(self->m_to->text());
        r.cc = MailRules::_parseAddresses(self->m_cc->text());
        r.subject = self->m_subject->text().trimmed();
        r.htmlBody = self->bodyHtml();
        r.attachments = self->m_attachments;
        r.fromEmail = self->m_account.email;
        r.fromName = self->m_account.displayName;
        if (self->m_replyTo) r.replyTo = self->m_replyTo->message;
        const QFuture<void> sent = self->m_service->sendMessage(r);
        async::ended(sent).then(self.data(), [self, sent, promise, fail] {
            if (const auto error = async::errorOf(sent)) return fail(error);
            if (self) {
                self->m_done = true;
                FloatingMessage::show(self->window(), tr_("emailcompose_email_sent"));
                Q_EMIT self->closeRequested();
            }
            promise->finish();
        });
    });
    return promise->future();
}

bool EmailComposeScreen::hasUnsavedChanges() const {
    if (m_done) return false;
    return m_to->text() != m_prefillTo || !m_cc->text().isEmpty() || m_subject->text() != m_prefillSubject ||
           m_editor->toPlainText() != m_prefillBody || !m_attachments.isEmpty();
}

QString EmailComposeScreen::unsavedSummary() const {
    const QString subject = m_subject->text().trimmed();
    return (m_replyTo ? QStringLiteral("Reply") : tr_("emailcompose_new_email")) +
           (subject.isEmpty() ? QString() : QStringLiteral(": ") + subject);
}

// No drafts store: the message stays on screen for the user to send.
QFuture<bool> EmailComposeScreen::saveUnsavedChanges() { return async::ready(false); }

void EmailComposeScreen::discardUnsavedChanges() { m_done = true; }
