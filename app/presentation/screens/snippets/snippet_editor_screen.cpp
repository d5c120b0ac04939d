#include "presentation/screens/snippets/snippet_editor_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/screens/snippets/snippet_chip.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {
constexpr QRgb kSshViolet = 0xFF7C3AED;
constexpr int kCodeMinLines = 6;
constexpr int kCodeMaxLines = 20;
constexpr int kEditorSide = 20;

QString fieldStyle(const char *type) {
    const auto &c = AppTheme::colors();
    return QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4; border-radius: 10px; padding: 6px 8px; }"
                          "%1:focus { border: 1.5px solid %5; }")
        .arg(QLatin1String(type), css(c.surfaceContainerHigh), css(c.onSurface), css(withOpacity(c.outlineVariant, 0.6)),
             css(c.primary));
}

QLineEdit *lineField(const QString &hint, const QString &text, const char *name, QWidget *parent) {
    auto *f = new QLineEdit(text, parent);
    f->setObjectName(QLatin1String(name));
    f->setPlaceholderText(hint);
    f->setFont(Kit::bodyFont(14));
    f->setMinimumHeight(40);
    f->setStyleSheet(fieldStyle("QLineEdit"));
    return f;
}

// The height of `lines` text lines of a plain text field, frame and margins included.
int plainHeightFor(QPlainTextEdit *edit, int lines) {
    const QFontMetrics fm(edit->font());
    const QMargins m = edit->contentsMargins();
    return lines * fm.lineSpacing() + int(2 * edit->document()->documentMargin()) + m.top() + m.bottom() + 14;
}
} // namespace

SnippetEditorScreen::SnippetEditorScreen(std::optional<Snippet> snippet, QWidget *parent)
    : QWidget(parent), m_store(stores<SnippetProvider>()), m_snippet(std::move(snippet)) {
    setObjectName(QStringLiteral("snippetEditorScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Fields initial;
    if (m_snippet) {
        initial = {m_snippet->title, m_snippet->code, m_snippet->description, m_snippet->tags.join(QStringLiteral(", "))};
        m_type = m_snippet->snippetType;
        m_category = m_snippet->category;
    }
    buildUi(initial);
    m_opened = fields();
    m_openedType = m_type;
    m_openedCategory = m_category;
}

bool SnippetEditorScreen::hasUnsavedChanges() const {
    if (!m_root) return false;
    return fields() != m_opened || m_type != m_openedType || m_category != m_openedCategory;
}

QString SnippetEditorScreen::unsavedSummary() const {
    const QString title = m_title ? m_title->text().trimmed() : QString();
    return title.isEmpty() ? tr_("unsaved_snippet_form") : tr_("unsaved_snippet_form") + QStringLiteral(": ") + title;
}

QFuture<bool> SnippetEditorScreen::saveUnsavedChanges() {
    // Saved from a close question the form may stay (the window's question): ready to save again.
    const QPointer<SnippetEditorScreen> self(this);
    return write().then(qApp, [self](bool saved) {
        if (saved && self) self->setSaving(false);
        return saved;
    });
}

void SnippetEditorScreen::discardUnsavedChanges() {
    m_opened = fields();
    m_openedType = m_type;
    m_openedCategory = m_category;
}

SnippetEditorScreen::~SnippetEditorScreen() = default;

QStringList SnippetEditorScreen::parsedTags(const QString &text) {
    QStringList out;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString tag = piece.trimmed();
        if (!tag.isEmpty()) out << tag;
    }
    return out;
}

SnippetEditorScreen::Fields SnippetEditorScreen::fields() const {
    if (!m_root) return {};
    return {m_title->text(), m_code->toPlainText(), m_desc->toPlainText(), m_tags->text()};
}

void SnippetEditorScreen::buildUi(const Fields &fields) {
    const auto &c = AppTheme::colors();
    m_dark = AppTheme::isDark();
    m_typeChips.clear();
    m_categoryChipList.clear();
    QVBoxLayout *col = SnippetPage::replaceRoot(this, m_root);

    // Top bar: close, the mode's title, the save button.
    QToolButton *closeButton = nullptr;
    QHBoxLayout *br = SnippetPage::topBar(col, QStringLiteral("close"), "snippetEditorClose", &closeButton);
    QWidget *bar = br->parentWidget();
    connect(closeButton, &QToolButton::clicked, this, &SnippetEditorScreen::close);
    br->addWidget(closeButton);
    auto *title =
        Kit::caption(isEdit() ? tr_("snippet_edit_label") : tr_("snippet_new_label"), c.onSurface, 15, QFont::Bold, 1.5, bar);
    title->setFont(Kit::labelFont(15, QFont::Bold, 1.5));
    title->setObjectName(QStringLiteral("snippetEditorTitle"));
    br->addWidget(title, 1);
    m_saveButton = SnippetPage::primaryButton(QString(), isEdit() ? tr_("snippet_save") : tr_("snippet_create"), bar);
    m_saveButton->setObjectName(QStringLiteral("snippetEditorSave"));
    m_saveButton->setMinimumSize(88, 38);
    connect(m_saveButton, &QPushButton::clicked, this, &SnippetEditorScreen::save);
    m_spinner = new BusySpinner(18, c.onPrimary, m_saveButton);
    m_spinner->hide();
    br->addWidget(m_saveButton);

    auto *scroll = new QScrollArea(m_root);
    scroll->setObjectName(QStringLiteral("snippetEditorScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget;
    form->setAutoFillBackground(false);
    auto *fl = new QVBoxLayout(form);
    fl->setContentsMargins(kEditorSide, 8, kEditorSide, 28);
    fl->setSpacing(8);
    auto caption = [&](const QString &text) {
        auto *l = Kit::caption(text, c.onSurfaceVariant, 11, QFont::Bold, 1.2, form);
        l->setFont(Kit::labelFont(11, QFont::Bold, 1.2));
        l->setObjectName(QStringLiteral("snippetEditorCaption"));
        fl->addSpacing(8);
        fl->addWidget(l);
        return l;
    };

    caption(tr_("snippet_label_title"));
    m_title = lineField(tr_("snippet_title_hint"), fields.title, "snippetTitleField", form);
    fl->addWidget(m_title);

    caption(tr_("snippet_label_type"));
    auto *types = new QHBoxLayout;
    types->setSpacing(10);
    const SnippetChip::Idle typeIdle{
        .fill = c.surfaceContainerHigh, .border = withOpacity(c.outlineVariant, 0.4), .label = c.onSurfaceVariant};
    const struct {
        SnippetType type;
        const char *label;
        const char *icon;
        QColor color;
    } typeRows[] = {{SnippetType::sql, "SQL", "storage", c.primary},
                    {SnippetType::ssh, "SSH", "terminal", QColor::fromRgba(kSshViolet)}};
    for (const auto &row : typeRows) {
        auto *chip = new SnippetChip(QString::fromLatin1(row.label), row.color, typeIdle, QString::fromLatin1(row.icon), form);
        chip->setObjectName(QStringLiteral("snippetTypeChip"));
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        chip->setFixedHeight(44);
        const SnippetType type = row.type;
        connect(chip, &SnippetChip::clicked, this, [this, type] { setSnippetType(type); });
        types->addWidget(chip, 1);
        m_typeChips << chip;
    }
    fl->addLayout(types);

    m_codeCaption = caption(QString());
    m_code = new QPlainTextEdit(form);
    m_code->setObjectName(QStringLiteral("snippetCodeField"));
    m_code->setFont(SnippetPage::codeFont(13));
    m_code->setPlaceholderText(QStringLiteral("SELECT * FROM table_name;"));
    m_code->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_code->setTabChangesFocus(false);
    m_code->setStyleSheet(fieldStyle("QPlainTextEdit"));
    m_code->setPlainText(fields.code);
    connect(m_code, &QPlainTextEdit::textChanged, this, [this] {
        fitCodeHeight();
        refreshPreview();
    });
    fl->addWidget(m_code);

    caption(tr_("snippet_label_category"));
    m_categoryChips = new QWidget(form);
    auto *flow = new FlowLayout(m_categoryChips, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const SnippetChip::Idle categoryIdle{
        .fill = c.surfaceContainerHigh, .border = withOpacity(c.outlineVariant, 0.5), .label = c.onSurfaceVariant};
    for (SnippetCategory cat : SnippetCategories::all()) {
        auto *chip =
            new SnippetChip(SnippetCategories::label(cat), SnippetCategories::color(cat), categoryIdle, {}, m_categoryChips);
        chip->setObjectName(QStringLiteral("snippetCategoryChip"));
        connect(chip, &SnippetChip::clicked, this, [this, cat] { setCategory(cat); });
        flow->addWidget(chip);
        m_categoryChipList << chip;
    }
    fl->addWidget(m_categoryChips);
    m_sshNote = Kit::label(tr_("snippet_ssh_no_cat"), c.onSurfaceVariant, 13, QFont::Normal, form);
    QFont italic = m_sshNote->font();
    italic.setItalic(true);
    m_sshNote->setFont(italic);
    m_sshNote->setObjectName(QStringLiteral("snippetSshNote"));
    fl->addWidget(m_sshNote);

    caption(tr_("snippet_label_desc"));
    m_desc = new QPlainTextEdit(form);
    m_desc->setObjectName(QStringLiteral("snippetDescField"));
    m_desc->setFont(Kit::bodyFont(14));
    m_desc->setPlaceholderText(tr_("snippet_desc_hint"));
    m_desc->setTabChangesFocus(true);
    m_desc->setStyleSheet(fieldStyle("QPlainTextEdit"));
    m_desc->setPlainText(fields.description);
    m_desc->setFixedHeight(plainHeightFor(m_desc, 2));
    fl->addWidget(m_desc);

    caption(tr_("snippet_label_tags"));
    m_tags = lineField(tr_("snippet_tags_hint"), fields.tags, "snippetTagsField", form);
    fl->addWidget(m_tags);

    caption(tr_("snippet_label_preview"));
    m_preview = new QLabel(form);
    m_preview->setObjectName(QStringLiteral("snippetPreview"));
    m_preview->setTextFormat(Qt::PlainText);
    m_preview->setFont(SnippetPage::codeFont(13));
    m_preview->setWordWrap(true);
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_preview->setMinimumHeight(48);
    fl->addWidget(m_preview);
    fl->addStretch(1);
    scroll->setWidget(form);
    form->setAutoFillBackground(false); // setWidget turns it on
    scroll->viewport()->setAutoFillBackground(false);
    col->addWidget(scroll, 1);

    refreshPickers();
    refreshPreview();
    fitCodeHeight();
    setSaving(m_saving);
}

void SnippetEditorScreen::fitCodeHeight() {
    const int lines = std::clamp(m_code->document()->blockCount(), kCodeMinLines, kCodeMaxLines);
    m_code->setFixedHeight(plainHeightFor(m_code, lines));
}

void SnippetEditorScreen::refreshPreview() {
    const auto &c = AppTheme::colors();
    const QString code = m_code->toPlainText();
    const bool empty = code.isEmpty();
    m_preview->setText(empty ? tr_("snippet_preview_empty") : code);
    m_preview->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                            " padding: 10px 12px; }")
                                 .arg(css(empty ? c.onSurfaceVariant : c.onSurface), css(c.surfaceContainerLow),
                                      css(withOpacity(c.outlineVariant, 0.5))));
}

void SnippetEditorScreen::refreshPickers() {
    for (int i = 0; i < m_typeChips.size(); ++i) m_typeChips[i]->setSelected(SnippetType(i) == m_type);
    for (int i = 0; i < m_categoryChipList.size(); ++i) m_categoryChipList[i]->setSelected(SnippetCategory(i) == m_category);
    const bool ssh = m_type == SnippetType::ssh;
    m_codeCaption->setText(ssh ? tr_("snippet_label_code_ssh") : tr_("snippet_label_code_sql"));
    m_categoryChips->setVisible(!ssh);
    m_sshNote->setVisible(ssh);
}

void SnippetEditorScreen::setSnippetType(SnippetType type) {
    // The category stays as it is: an SQL category chosen before the switch is saved with it.
    m_type = type;
    refreshPickers();
}

void SnippetEditorScreen::setCategory(SnippetCategory category) {
    if (category == m_category) return;
    m_category = category;
    refreshPickers();
}

void SnippetEditorScreen::setSaving(bool saving) {
    m_saving = saving;
    m_saveButton->setEnabled(!saving);
    const QString label = isEdit() ? tr_("snippet_save") : tr_("snippet_create");
    m_saveButton->setText(saving ? QString() : label);
    m_spinner->setVisible(saving);
    if (saving)
        m_spinner->move((m_saveButton->width() - m_spinner->width()) / 2, (m_saveButton->height() - m_spinner->height()) / 2);
}

void SnippetEditorScreen::showError(const QString &message) {
    FloatingMessage::show(this, message, 4000, AppTheme::colors().error);
}

void SnippetEditorScreen::close() {
    Unsaved::leaveAsking(this, [this] { Q_EMIT backRequested(); });
}

void SnippetEditorScreen::save() {
    write().then(this, [this](bool saved) {
        if (saved) Q_EMIT backRequested();
    });
}

QFuture<bool> SnippetEditorScreen::write() {
    if (m_saving) return async::ready(false);
    const QString title = m_title->text().trimmed();
    if (title.isEmpty()) {
        showError(tr_("snippet_error_title"));
        return async::ready(false);
    }
    const QString code = m_code->toPlainText().trimmed();
    if (code.isEmpty()) {
        showError(tr_("snippet_error_code"));
        return async::ready(false);
    }
    setSaving(true);
    const QString description = m_desc->toPlainText().trimmed();
    const QStringList tags = parsedTags(m_tags->text());
    QFuture<void> done;
    if (!m_snippet) {
        done = m_store.add(title, code, description, m_category, m_type, tags);
    } else {
        // id, createdAt and builtInKey stay; the store stamps updatedAt.
        m_snippet->title = title;
        m_snippet->code = code;
        m_snippet->description = description;
        m_snippet->category = m_category;
        m_snippet->snippetType = m_type;
        m_snippet->tags = tags;
        done = m_store.update(*m_snippet);
    }
    const Fields written = fields();
    const QPointer<SnippetEditorScreen> self(this);
    return async::ended(done).then(qApp, [self, done, written] {
        const auto error = async::errorOf(done);
        if (!self) return !error && !done.isCanceled();
        if (error || done.isCanceled()) {
            // Nothing typed is lost: the form stays as it is and Save can be tried again.
            self->setSaving(false);
            self->showError(error ? displayMessage(error) : QStringLiteral("cancelled"));
            return false;
        }
        self->m_opened = written;
        self->m_openedType = self->m_type;
        self->m_openedCategory = self->m_category;
        return true;
    });
}

void SnippetEditorScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (!AppTheme::asksRestyle(event, m_dark) || m_queued) return;
    m_queued = true;
    // Rebuilt with what the user has typed so far.
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        buildUi(fields());
    });
}
