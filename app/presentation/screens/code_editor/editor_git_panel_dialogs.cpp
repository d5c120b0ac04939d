#include "presentation/screens/code_editor/editor_git_panel_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace {

QFont dialogMono(int pixels, int weight = QFont::Normal) {
    QFont f(AppTheme::codeFamily());
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixels);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QString fieldStyle() {
    const auto &c = AppTheme::colors();
    return QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 6px 8px;")
        .arg(AppTheme::css(c.inputFill), AppTheme::css(c.onSurface), AppTheme::css(c.outlineVariant));
}

} // namespace

EditorNewBranchDialog::EditorNewBranchDialog(QWidget *host, const QColor &accent, const QString &currentBranch, bool hasChanges,
                                             int changeCount, const QString &initialMessage)
    : OverlayPanel(host, Placement::centred, QSize(428, 560), 0.5, 20), m_hasChanges(hasChanges), m_initial(initialMessage),
      m_promise(std::make_shared<QPromise<std::optional<NewBranchResult>>>()) {
    setObjectName(QStringLiteral("editorNewBranchDialog"));
    m_promise->start();
    m_future = m_promise->future();
    setEnterConfirms(false);
    const auto &c = AppTheme::colors();
    auto *box = new QVBoxLayout;
    box->setContentsMargins(24, 20, 24, 16);
    box->setSpacing(10);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(Kit::iconLabel(QStringLiteral("call_split"), accent, 20));
    title->addWidget(Kit::label(QStringLiteral("Branch baru"), c.onSurface, Kit::TextSize(17), QFont::Bold));
    title->addStretch(1);
    box->addLayout(title);
    if (!currentBranch.isEmpty()) {
        auto *from = new QLabel(QStringLiteral("Dari: ") + currentBranch);
        from->setObjectName(QStringLiteral("editorNewBranchFrom"));
        from->setFont(dialogMono(11));
        Kit::setTextColor(from, c.onSurfaceVariant);
        box->addWidget(from);
    }
    box->addWidget(Kit::label(QStringLiteral("Nama branch"), c.onSurfaceVariant, Kit::TextSize(11), QFont::DemiBold));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("editorNewBranchName"));
    m_name->setPlaceholderText(QStringLiteral("mis. feature/login"));
    m_name->setFont(dialogMono(13));
    m_name->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(fieldStyle()));
    m_name->addAction(MaterialIcons::icon(QStringLiteral("account_tree"), c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
    box->addWidget(m_name);
    m_preview = new QLabel;
    m_preview->setObjectName(QStringLiteral("editorNewBranchPreview"));
    m_preview->setFont(dialogMono(11));
    Kit::setTextColor(m_preview, accent);
    box->addWidget(m_preview);
    if (hasChanges) {
        auto *note = new QWidget;
        note->setObjectName(QStringLiteral("editorNewBranchNote"));
        note->setAttribute(Qt::WA_StyledBackground);
        note->setStyleSheet(QStringLiteral("#editorNewBranchNote { background: %1; border-radius: 8px; }").arg(AppTheme::css(AppTheme::withOpacity(accent, 0.08))));
        auto *nh = new QHBoxLayout(note);
        nh->setContentsMargins(10, 8, 10, 8);
        nh->addWidget(Kit::iconLabel(QStringLiteral("info"), accent, 16, note));
        auto *text = Kit::paragraph(QString::number(changeCount) + QStringLiteral(" perubahan akan dibawa & di-commit ke branch ini"), c.onSurface,
                                    Kit::TextSize(12), QFont::Normal, note);
        text->setObjectName(QStringLiteral("editorNewBranchChanges"));
        nh->addWidget(text, 1);
        box->addWidget(note);
        box->addWidget(Kit::label(QStringLiteral("Pesan commit"), c.onSurfaceVariant, Kit::TextSize(11), QFont::DemiBold));
    } else {
        auto *none = Kit::paragraph(QStringLiteral("Tidak ada perubahan — branch dibuat dari kondisi saat ini."), c.onSurfaceVariant,
                                    Kit::TextSize(12));
        none->setObjectName(QStringLiteral("editorNewBranchNoChanges"));
        box->addWidget(none);
    }
    // The message lives on when it is not asked: the answer still carries it.
    m_message = new QPlainTextEdit(initialMessage);
    m_message->setObjectName(QStringLiteral("editorNewBranchMessage"));
    m_message->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(fieldStyle()));
    const int line = m_message->fontMetrics().lineSpacing();
    m_message->setMinimumHeight(line + 18);
    m_message->setMaximumHeight(3 * line + 18);
    m_message->setVisible(hasChanges);
    box->addWidget(m_message);
    m_push = new QCheckBox(QStringLiteral("Push ke origin (set upstream)"));
    m_push->setObjectName(QStringLiteral("editorNewBranchPush"));
    m_push->setChecked(true);
    box->addWidget(m_push);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = Kit::textButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("editorNewBranchCancel"));
    m_create = Kit::filledButton(accent, QString(), QStringLiteral("Buat & Push"));
    m_create->setObjectName(QStringLiteral("editorNewBranchCreate"));
    buttons->addWidget(cancel);
    buttons->addWidget(m_create);
    box->addLayout(buttons);
    auto *content = new QWidget;
    content->setFixedWidth(380 + 48);
    content->setLayout(box);
    bodyLayout()->addWidget(content);
    setFitContent(true);

    connect(m_name, &QLineEdit::textChanged, this, &EditorNewBranchDialog::refresh);
    connect(m_message, &QPlainTextEdit::textChanged, this, &EditorNewBranchDialog::refresh);
    connect(m_push, &QCheckBox::toggled, this, &EditorNewBranchDialog::refresh);
    connect(m_name, &QLineEdit::returnPressed, this, [this] {
        if (valid()) m_create->click();
    });
    auto promise = m_promise;
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_create, &QPushButton::clicked, this, [this, promise] {
        if (!valid() || promise->future().isFinished()) return;
        promise->addResult(std::optional<NewBranchResult>(NewBranchResult{cleanName(), m_message->toPlainText().trimmed(), m_push->isChecked()}));
        promise->finish();
        close();
    });
    connect(this, &ModalOverlay::closed, this, [promise] {
        if (promise->future().isFinished()) return;
        promise->addResult(std::optional<NewBranchResult>());
        promise->finish();
    });
    refresh();
    QTimer::singleShot(0, m_name, [name = m_name] { name->setFocus(); });
}

QString EditorNewBranchDialog::cleanName() const { return EditorGitRules::cleanBranchName(m_name->text()); }

bool EditorNewBranchDialog::valid() const {
    return !cleanName().isEmpty() && (!m_hasChanges || !m_message->toPlainText().trimmed().isEmpty());
}

void EditorNewBranchDialog::refresh() {
    const QString clean = cleanName();
    m_preview->setText(!clean.isEmpty() && clean != m_name->text().trimmed() ? QStringLiteral("→ ") + clean : QString());
    m_preview->setVisible(!m_preview->text().isEmpty());
    m_create->setText(Kit::buttonText(m_push->isChecked() ? QStringLiteral("Buat & Push") : QStringLiteral("Buat branch")));
    m_create->setEnabled(valid());
}

EditorCommitDialog::EditorCommitDialog(QWidget *host, const PanelCommit &commit, const QList<std::pair<QString, QString>> &files,
                                       const QColor &accent, std::function<void(const QString &)> onFile)
    : OverlayPanel(host, Placement::centred, QSize(560, 640), 0.5, 20) {
    setObjectName(QStringLiteral("editorCommitDialog"));
    const auto &c = AppTheme::colors();
    auto *header = new QWidget(body());
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(18, 14, 10, 12);
    h->setSpacing(10);
    h->addWidget(Kit::iconLabel(QStringLiteral("commit"), accent, 20, header), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *subject = Kit::paragraph(commit.subject, c.onSurface, Kit::TextSize(14), QFont::Bold, header);
    subject->setObjectName(QStringLiteral("editorCommitSubject"));
    subject->ensurePolished();
    subject->setMaximumHeight(subject->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(subject);
    auto *meta = new ElidedLabel(commit.shortHash() + QStringLiteral(" · ") + commit.author + QStringLiteral(" · ") + commit.when, header);
    meta->setObjectName(QStringLiteral("editorCommitMeta"));
    meta->setFont(dialogMono(11));
    Kit::setTextColor(meta, c.onSurfaceVariant);
    texts->addWidget(meta);
    h->addLayout(texts, 1);
    m_copyHash = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, QStringLiteral("Salin hash"), 18, header);
    m_copyHash->setObjectName(QStringLiteral("editorCommitCopyHash"));
    connect(m_copyHash, &QPushButton::clicked, this, [hash = commit.hash] { QApplication::clipboard()->setText(hash); });
    h->addWidget(m_copyHash, 0, Qt::AlignTop);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 18, header);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    h->addWidget(close, 0, Qt::AlignTop);
    bodyLayout()->addWidget(header);
    bodyLayout()->addWidget(Kit::divider(body()));
    auto *count = Kit::caption(QString::number(files.size()) + QStringLiteral(" file berubah"), c.onSurfaceVariant, Kit::TextSize(11),
                               QFont::Bold, 0.3, body());
    count->setObjectName(QStringLiteral("editorCommitCount"));
    count->setContentsMargins(18, 8, 18, 4);
    bodyLayout()->addWidget(count);
    auto *scroll = new QScrollArea(body());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 0, 8, 8);
    rows->setSpacing(0);
    for (const auto &[status, path] : files) {
        auto *row = new QPushButton(list);
        row->setObjectName(QStringLiteral("editorCommitFile"));
        row->setProperty("path", path);
        row->setCursor(Qt::PointingHandCursor);
        row->setFlat(true);
        row->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"
                                          "QPushButton:hover { background: %1; border-radius: 6px; }")
                               .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.06))));
        auto *rh = new QHBoxLayout(row);
        rh->setContentsMargins(10, 5, 6, 5);
        rh->setSpacing(10);
        const QString letter = status.isEmpty() ? QStringLiteral("M") : status.left(1);
        auto *l = new QLabel(letter, row);
        l->setObjectName(QStringLiteral("editorCommitLetter"));
        l->setFont(dialogMono(12, QFont::Bold));
        l->setFixedWidth(14);
        Kit::setTextColor(l, EditorGitRules::commitFileColor(letter));
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        rh->addWidget(l);
        auto *p = new ElidedLabel(path, row);
        p->setFont(dialogMono(12));
        Kit::setTextColor(p, c.onSurface);
        p->setAttribute(Qt::WA_TransparentForMouseEvents);
        rh->addWidget(p, 1);
        rh->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.onSurfaceVariant, 16, row));
        row->setMinimumHeight(30);
        connect(row, &QPushButton::clicked, this, [onFile, path] { onFile(path); });
        rows->addWidget(row);
        m_rows.append(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    bodyLayout()->addWidget(scroll, 1);
}
