#include "presentation/screens/projects/card_editor_dialog.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/tasks_provider.h"
#include "presentation/screens/projects/card_attachments.h"
#include "presentation/screens/projects/kanban_card.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

QString cardEditorText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

// A 0..1 value eased over 150 ms, for the chips' and swatches' change of look.
class CardEditorFade : public QObject {
public:
    CardEditorFade(QWidget *owner, bool on) : QObject(owner), m_value(on ? 1 : 0), m_anim(new QVariantAnimation(this)) {
        m_anim->setDuration(150);
        connect(m_anim, &QVariantAnimation::valueChanged, owner, [this, owner](const QVariant &v) {
            m_value = v.toReal();
            owner->update();
        });
    }
    void to(bool on) {
        m_anim->stop();
        m_anim->setStartValue(m_value);
        m_anim->setEndValue(on ? 1.0 : 0.0);
        m_anim->start();
    }
    qreal value() const { return m_value; }

private:
    qreal m_value;
    QVariantAnimation *m_anim;
};

QPlainTextEdit *cardEditorField(const QString &hint, int maxLines, int pointSize, int weight, QWidget *parent) {
    auto *f = new QPlainTextEdit(parent);
    f->setPlaceholderText(hint);
    f->setFrameShape(QFrame::NoFrame);
    f->setTabChangesFocus(true);
    f->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font = f->font();
    font.setPointSize(pointSize);
    font.setWeight(QFont::Weight(weight));
    f->setFont(font);
    f->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0; color: %1; }")
                         .arg(AppTheme::css(AppTheme::colors().onSurface)));
    // Grows with its text up to maxLines, then scrolls.
    auto fit = [f, maxLines] {
        const int lines = std::clamp(int(f->document()->size().height()), 1, maxLines);
        f->setFixedHeight(QFontMetrics(f->font()).lineSpacing() * lines + int(2 * f->document()->documentMargin()) +
                          2 * f->frameWidth() + 6);
    };
    QObject::connect(f->document(), &QTextDocument::contentsChanged, f, fit);
    fit();
    return f;
}

QLabel *cardEditorCaption(const QString &text, QWidget *parent) {
    return Kit::label(text, AppTheme::colors().onSurfaceVariant, 12, QFont::DemiBold, parent);
}

} // namespace

// A choice of the editor (a priority chip, a label swatch): tapped to choose, fading between
// its two looks.
class CardChoice : public QWidget {
public:
    CardChoice(bool chosen, QWidget *parent) : QWidget(parent), m_fade(new CardEditorFade(this, chosen)), m_chosen(chosen) {
        setCursor(Qt::PointingHandCursor);
    }
    void setChosen(bool on) {
        if (on != m_chosen) m_fade->to(on);
        m_chosen = on;
    }
    bool chosen() const { return m_chosen; }
    std::function<void()> onTap;

protected:
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && onTap) onTap();
    }
    // How far the chosen look has faded in, 0 to 1.
    qreal chosenness() const { return m_fade->value(); }

private:
    CardEditorFade *m_fade;
    bool m_chosen;
};

// A priority chip: filled with its colour when chosen, a 10 % tint otherwise, a 50 % border.
class CardPriorityChip : public CardChoice {
public:
    CardPriorityChip(TaskPriority p, bool chosen, QWidget *parent) : CardChoice(chosen, parent), m_priority(p) {
        setFixedHeight(28);
        setMinimumWidth(fontMetrics().horizontalAdvance(priorityText(p)) + 24);
        setObjectName(QStringLiteral("cardPriority_") + taskPriorityName(p));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor col = priorityColor(m_priority);
        const qreal on = chosenness();
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = col;
        fill.setAlphaF(0.10 + 0.90 * on);
        p.setPen(QPen(AppTheme::withOpacity(col, 0.5), 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, 8, 8);
        QColor text = on > 0.5 ? QColor(Qt::white) : col;
        p.setPen(text);
        QFont f = font();
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, priorityText(m_priority));
    }

private:
    TaskPriority m_priority;
};

// A label swatch, 30 × 14: a white 2-pixel border and a glow of its colour while chosen.
class CardLabelSwatch : public CardChoice {
public:
    CardLabelSwatch(const QString &color, bool chosen, QWidget *parent) : CardChoice(chosen, parent), m_color(color) {
        setFixedSize(30 + 12, 14 + 12); // room for the glow
        setObjectName(QStringLiteral("cardLabel_") + color.mid(1));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor col = _hexColor(m_color).value_or(Qt::gray);
        const qreal on = chosenness();
        const QRectF r(6, 6, 30, 14);
        if (on > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppTheme::withOpacity(col, 0.35 * on));
            p.drawRoundedRect(r.adjusted(-4 * on, -4 * on, 4 * on, 4 * on), 7, 7);
        }
        p.setBrush(col);
        p.setPen(on > 0 ? QPen(AppTheme::withOpacity(Qt::white, on), 2) : Qt::NoPen);
        p.drawRoundedRect(r, 4, 4);
    }

private:
    QString m_color;
};

const QStringList CardEditorDialog::kLabelPalette = {"#EF4444", "#F59E0B", "#10B981", "#3B82F6",
                                                     "#8B5CF6", "#EC4899", "#06B6D4", "#6366F1"};
const QDate CardEditorDialog::kFirstDay(2020, 1, 1);
const QDate CardEditorDialog::kLastDay(2035, 1, 1);

CardEditorDialog::CardEditorDialog(QWidget *board, Entry entry)
    : BoardDialogFrame(board, 540, 700, QStringLiteral("cardEditorDialog")), m_board(board), m_entry(std::move(entry)) {
    setEnterConfirms(false); // Enter starts a line in the text fields
    if (const auto &card = m_entry.existingCard) {
        m_priority = card->priority;
        m_due = card->dueDate;
        m_labels = card->labels;
        for (const SubTask &s : card->subTasks) m_checklist << qMakePair(s.title, s.isCompleted);
        m_attachments = card->attachments;
    }
    if (m_entry.existingCard && m_entry.existingCard->columnId)
        m_columnId = *m_entry.existingCard->columnId;
    else if (m_entry.columnId)
        m_columnId = *m_entry.columnId;
    else if (!m_entry.columns.isEmpty())
        m_columnId = m_entry.columns.first().id;

    const auto &c = AppTheme::colors();
    auto *title = Kit::label(cardEditorText(isEditMode() ? "projdet_edit_card" : "projdet_new_card"), c.onSurface, 16, QFont::Bold, this);
    title->setObjectName(QStringLiteral("cardEditorTitle"));
    header()->addWidget(title, 1);
    finishHeader();
    buildBody();
    buildFooter();
    m_initial = snapshot();
}

void CardEditorDialog::buildBody() {
    const auto &c = AppTheme::colors();
    QVBoxLayout *b = body();
    const TaskItem *card = m_entry.existingCard ? &*m_entry.existingCard : nullptr;

    m_title = cardEditorField(cardEditorText("projdet_card_title_hint"), 2, 15, QFont::DemiBold, this);
    m_title->setObjectName(QStringLiteral("cardEditorTitleField"));
    if (card) m_title->setPlainText(card->title);
    b->addWidget(m_title);
    b->addWidget(Kit::divider(this));
    m_description = cardEditorField(cardEditorText("projdet_desc_hint"), 3, 11, QFont::Normal, this);
    m_description->setObjectName(QStringLiteral("cardEditorDescription"));
    if (card && card->description) m_description->setPlainText(*card->description);
    b->addWidget(m_description);
    connect(m_title, &QPlainTextEdit::textChanged, this, &CardEditorDialog::touched);
    connect(m_description, &QPlainTextEdit::textChanged, this, &CardEditorDialog::touched);

    // 3. Priority, and the column in edit mode.
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(cardEditorCaption(QStringLiteral("Priority"), this));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (TaskPriority p : {TaskPriority::low, TaskPriority::medium, TaskPriority::high, TaskPriority::critical}) {
        auto *chip = new CardPriorityChip(p, p == m_priority, this);
        chip->setChosen(p == m_priority);
        chip->onTap = [this, p] { choosePriority(p); };
        m_chips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    left->addLayout(chips);
    row->addLayout(left, 1);
    if (isEditMode()) {
        auto *right = new QVBoxLayout;
        right->setSpacing(6);
        right->addWidget(cardEditorCaption(cardEditorText("projdet_column"), this));
        m_columnBox = new QComboBox(this);
        m_columnBox->setObjectName(QStringLiteral("cardEditorColumn"));
        int current = 0;
        for (int i = 0; i < m_entry.columns.size(); ++i) {
            const KanbanColumn &col = m_entry.columns[i];
            QPixmap dot(10, 10);
            dot.fill(Qt::transparent);
            QPainter p(&dot);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(quint32(col.colorValue)));
            p.drawEllipse(0, 0, 10, 10);
            p.end();
            m_columnBox->addItem(QIcon(dot), col.name, col.id);
            if (col.id == m_columnId) current = i;
        }
        m_columnBox->setCurrentIndex(current);
        connect(m_columnBox, &QComboBox::activated, this, [this](int i) {
            m_columnId = m_columnBox->itemData(i).toString();
            touched();
        });
        right->addWidget(m_columnBox);
        row->addLayout(right, 1);
    }
    b->addSpacing(4);
    b->addLayout(row);

    // 4. Due date.
    b->addWidget(cardEditorCaption(QStringLiteral("Due Date"), this));
    m_dueBox = new QWidget(this);
    m_dueBox->setObjectName(QStringLiteral("cardEditorDueBox"));
    m_dueBox->setAttribute(Qt::WA_StyledBackground);
    m_dueBox->setCursor(Qt::PointingHandCursor);
    m_dueBox->setStyleSheet(QStringLiteral("#cardEditorDueBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                .arg(AppTheme::css(c.inputFill), AppTheme::css(c.outlineVariant)));
    m_dueBox->setFixedHeight(40);
    m_dueBox->installEventFilter(this);
    new QHBoxLayout(m_dueBox);
    m_dueBox->layout()->setContentsMargins(12, 0, 6, 0);
    b->addWidget(m_dueBox);
    refreshDue();

    // 5. Labels.
    b->addWidget(cardEditorCaption(QStringLiteral("Label"), this));
    auto *swatches = new QHBoxLayout;
    swatches->setSpacing(2);
    for (const QString &color : kLabelPalette) {
        auto *s = new CardLabelSwatch(color, m_labels.contains(color), this);
        s->onTap = [this, color] { toggleLabel(color); };
        m_swatches << s;
        swatches->addWidget(s);
    }
    swatches->addStretch(1);
    b->addLayout(swatches);

    // 6. Checklist.
    auto *checkHead = new QHBoxLayout;
    checkHead->addWidget(cardEditorCaption(QStringLiteral("Checklist"), this));
    checkHead->addStretch(1);
    m_checkCounter = Kit::label(QString(), c.onSurfaceVariant, 12, QFont::DemiBold, this);
    m_checkCounter->setObjectName(QStringLiteral("cardEditorChecklistCount"));
    checkHead->addWidget(m_checkCounter);
    b->addLayout(checkHead);
    m_checkRows = new QVBoxLayout;
    m_checkRows->setSpacing(2);
    b->addLayout(m_checkRows);
    auto *addRow = new QHBoxLayout;
    m_checkInput = new QLineEdit(this);
    m_checkInput->setObjectName(QStringLiteral("cardEditorChecklistInput"));
    m_checkInput->setPlaceholderText(cardEditorText("projdet_add_checklist_item"));
    m_checkInput->setMinimumHeight(34);
    m_checkInput->setStyleSheet(QStringLiteral("QLineEdit { background:%1; border:1px solid %2; border-radius:8px; padding:0 8px; color:%3; }")
                                    .arg(AppTheme::css(c.inputFill), AppTheme::css(c.outlineVariant), AppTheme::css(c.onSurface)));
    connect(m_checkInput, &QLineEdit::returnPressed, this, &CardEditorDialog::addChecklistFromField);
    connect(m_checkInput, &QLineEdit::textChanged, this, &CardEditorDialog::touched);
    auto *plus = Kit::iconButton(QStringLiteral("add"), c.primary, cardEditorText("projdet_add"), 20, this);
    plus->setObjectName(QStringLiteral("cardEditorChecklistAdd"));
    connect(plus, &QPushButton::clicked, this, &CardEditorDialog::addChecklistFromField);
    addRow->addWidget(m_checkInput, 1);
    addRow->addWidget(plus);
    b->addLayout(addRow);
    refreshChecklist();

    // 7. Attachments.
    auto *attachHead = new QHBoxLayout;
    attachHead->addWidget(cardEditorCaption(cardEditorText("projdet_attachments"), this));
    attachHead->addStretch(1);
    m_attachCount = Kit::label(QString(), c.onSurfaceVariant, 12, QFont::DemiBold, this);
    m_attachCount->setObjectName(QStringLiteral("cardEditorAttachmentCount"));
    attachHead->addWidget(m_attachCount);
    b->addSpacing(4);
    b->addLayout(attachHead);
    m_attachRows = new QVBoxLayout;
    m_attachRows->setSpacing(4);
    b->addLayout(m_attachRows);
    auto *upload = Kit::outlinedButton(c.primary, QStringLiteral("attach_file"), cardEditorText("projdet_upload_file"), this);
    upload->setObjectName(QStringLiteral("cardEditorUpload"));
    connect(upload, &QPushButton::clicked, this, &CardEditorDialog::uploadFiles);
    b->addWidget(upload, 0, Qt::AlignLeft);
    refreshAttachments();
    if (!isEditMode()) QTimer::singleShot(0, m_title, [t = m_title] { t->setFocus(); });
}

void CardEditorDialog::buildFooter() {
    const auto &c = AppTheme::colors();
    QHBoxLayout *f = footer();
    if (isEditMode()) {
        auto *del = Kit::textButton(cardEditorText("projdet_delete"), this);
        del->setObjectName(QStringLiteral("cardEditorDelete"));
        Kit::setButtonIcon(del, QStringLiteral("delete_outline"), c.error, 18);
        del->setStyleSheet(del->styleSheet() + QStringLiteral("QPushButton { color: %1; }").arg(AppTheme::css(c.error)));
        connect(del, &QPushButton::clicked, this, &CardEditorDialog::moveToTrash);
        f->addWidget(del);
    }
    f->addStretch(1);
    auto *cancel = Kit::textButton(cardEditorText("projdet_cancel"), this);
    cancel->setObjectName(QStringLiteral("cardEditorCancel"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    f->addWidget(cancel);
    auto *primary = Kit::filledButton(c.primary, QString(), cardEditorText(isEditMode() ? "projdet_save" : "projdet_add"), this);
    primary->setObjectName(QStringLiteral("cardEditorSave"));
    QFont bold = primary->font();
    bold.setBold(true);
    primary->setFont(bold);
    connect(primary, &QPushButton::clicked, this, [this] { (void)save(); });
    f->addWidget(primary);
}

bool CardEditorDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_dueBox && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        openDatePicker();
        return true;
    }
    return BoardDialogFrame::eventFilter(watched, event);
}

void CardEditorDialog::touched() { Q_EMIT changedWorkingState(); }

void CardEditorDialog::choosePriority(TaskPriority p) {
    m_priority = p;
    for (CardPriorityChip *chip : m_chips)
        chip->setChosen(chip->objectName() == QStringLiteral("cardPriority_") + taskPriorityName(p));
    touched();
}

void CardEditorDialog::toggleLabel(const QString &color) {
    if (m_labels.contains(color))
        m_labels.removeAll(color);
    else
        m_labels << color;
    for (int i = 0; i < m_swatches.size(); ++i) m_swatches[i]->setChosen(m_labels.contains(kLabelPalette[i]));
    touched();
}

void CardEditorDialog::setDueDay(const std::optional<QDate> &day) {
    if (day)
        m_due = BoardTime{QDateTime(*day, QTime(0, 0)), 0};
    else
        m_due.reset();
    refreshDue();
    touched();
}

void CardEditorDialog::refreshDue() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_dueBox->layout());
    auto *h = static_cast<QHBoxLayout *>(m_dueBox->layout());
    h->addWidget(Kit::iconLabel(QStringLiteral("calendar_today"), m_due ? c.primary : c.onSurfaceVariant, 18, m_dueBox));
    if (m_due) {
        const QDate d = m_due->time.date();
        auto *text = Kit::label(QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year()), c.onSurface, 13, QFont::Normal, m_dueBox);
        text->setObjectName(QStringLiteral("cardEditorDueText"));
        h->addWidget(text, 1);
        auto *clear = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 16, m_dueBox);
        clear->setObjectName(QStringLiteral("cardEditorDueClear"));
        connect(clear, &QPushButton::clicked, this, [this] { setDueDay(std::nullopt); });
        h->addWidget(clear);
    } else {
        auto *text = Kit::label(cardEditorText("projdet_pick_date"), c.onSurfaceVariant, 13, QFont::Normal, m_dueBox);
        text->setObjectName(QStringLiteral("cardEditorDueText"));
        h->addWidget(text, 1);
    }
}

void CardEditorDialog::openDatePicker() {
    auto *picker = new CardDialog(this, 340, QStringLiteral("cardDatePicker"));
    auto *calendar = new QCalendarWidget(picker->panel());
    calendar->setObjectName(QStringLiteral("cardDatePickerCalendar"));
    calendar->setDateRange(kFirstDay, kLastDay);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    // A stored date outside the range opens at the nearer end.
    const QDate shown = m_due ? m_due->time.date() : QDate::currentDate();
    calendar->setSelectedDate(std::clamp(shown, kFirstDay, kLastDay));
    picker->content()->addWidget(calendar);
    auto *cancel = Kit::textButton(cardEditorText("projdet_cancel"), picker->panel());
    picker->actions()->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, picker, &QWidget::close);
    QPointer<CardDialog> guard(picker);
    connect(calendar, &QCalendarWidget::clicked, this, [this, guard](QDate day) {
        setDueDay(day);
        if (guard) guard->close();
    });
    picker->open();
}

void CardEditorDialog::addChecklistFromField() {
    const QString text = m_checkInput->text().trimmed();
    if (text.isEmpty()) return;
    m_checklist << qMakePair(text, false);
    m_checkInput->clear();
    refreshChecklist();
    touched();
}

void CardEditorDialog::toggleChecklistItem(int index) {
    if (index < 0 || index >= m_checklist.size()) return;
    m_checklist[index].second = !m_checklist[index].second;
    refreshChecklist();
    touched();
}

void CardEditorDialog::removeChecklistItem(int index) {
    if (index < 0 || index >= m_checklist.size()) return;
    m_checklist.removeAt(index);
    refreshChecklist();
    touched();
}

void CardEditorDialog::refreshChecklist() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_checkRows);
    int done = 0;
    for (int i = 0; i < m_checklist.size(); ++i) {
        const auto &[text, on] = m_checklist[i];
        done += on ? 1 : 0;
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *box = Kit::iconButton(on ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                                    on ? QColor::fromRgba(0xFF10B981) : c.onSurfaceVariant, QString(), 20, this);
        box->setObjectName(QStringLiteral("cardChecklistToggle%1").arg(i));
        connect(box, &QPushButton::clicked, this, [this, i] { toggleChecklistItem(i); });
        auto *label = Kit::label(text, on ? c.onSurfaceVariant : c.onSurface, 13, QFont::Normal, this);
        label->setWordWrap(true);
        QFont f = label->font();
        f.setStrikeOut(on);
        label->setFont(f);
        auto *remove = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 14, this);
        remove->setObjectName(QStringLiteral("cardChecklistRemove%1").arg(i));
        connect(remove, &QPushButton::clicked, this, [this, i] { removeChecklistItem(i); });
        row->addWidget(box);
        row->addWidget(label, 1);
        row->addWidget(remove);
        m_checkRows->addLayout(row);
    }
    m_checkCounter->setText(m_checklist.isEmpty() ? QString() : QStringLiteral("%1/%2").arg(done).arg(m_checklist.size()));
}

void CardEditorDialog::uploadFiles() {
    table_tools::onSettled(
        this, CardAttachments::_pickAttachments(this),
        [this](const QList<Attachment> &picked) {
            if (picked.isEmpty()) return;
            m_attachments << picked;
            refreshAttachments();
            touched();
        },
        [](const QString &) {});
}

void CardEditorDialog::removeAttachment(int index) {
    if (index < 0 || index >= m_attachments.size()) return;
    m_attachments.removeAt(index);
    refreshAttachments();
    touched();
}

void CardEditorDialog::refreshAttachments() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_attachRows);
    for (int i = 0; i < m_attachments.size(); ++i) {
        const Attachment a = m_attachments[i];
        auto *row = new QPushButton(this);
        row->setObjectName(QStringLiteral("cardAttachmentRow%1").arg(i));
        row->setCursor(Qt::PointingHandCursor);
        row->setFixedHeight(38);
        row->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; text-align: left; }")
                               .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.03)), AppTheme::css(c.outlineVariant)));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(10, 0, 4, 0);
        h->setSpacing(8);
        h->addWidget(Kit::iconLabel(CardAttachments::_attachmentIcon(a.name), c.primary, 18, row));
        auto *name = Kit::styled(new ElidedLabel(a.name, row), c.onSurface, 13);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(name, 1);
        if (a.size > 0) h->addWidget(Kit::label(CardAttachments::_fmtBytes(a.size), c.onSurfaceVariant, 11, QFont::Normal, row));
        auto *remove = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 14, row);
        remove->setObjectName(QStringLiteral("cardAttachmentRemove%1").arg(i));
        connect(remove, &QPushButton::clicked, this, [this, i] { removeAttachment(i); });
        h->addWidget(remove);
        connect(row, &QPushButton::clicked, this, [path = a.path] { CardAttachments::_openAttachment(path); });
        m_attachRows->addWidget(row);
    }
    m_attachCount->setText(m_attachments.isEmpty() ? QString() : QString::number(m_attachments.size()));
}

QList<SubTask> CardEditorDialog::mapChecklist(const QList<SubTask> &old, const Checklist &pairs) {
    QList<SubTask> out;
    QList<bool> used(old.size(), false);
    for (const auto &[title, done] : pairs) {
        int match = -1;
        for (int i = 0; i < old.size() && match < 0; ++i)
            if (!used[i] && old[i].title == title) match = i;
        if (match >= 0) {
            used[match] = true;
            SubTask s = old[match];
            s.isCompleted = done;
            out << s;
        } else {
            out << SubTaskHelper(title, done);
        }
    }
    return out;
}

QFuture<bool> CardEditorDialog::save() {
    const QString title = m_title->toPlainText().trimmed();
    if (title.isEmpty() || m_saving) return async::ready(false);
    m_saving = true;
    const QString descText = m_description->toPlainText().trimmed();
    const std::optional<QString> description = descText.isEmpty() ? std::nullopt : std::optional<QString>(descText);
    TasksProvider &tasks = stores<TasksProvider>();
    auto promise = async::startedPromise<bool>();
    QPointer<CardEditorDialog> self(this);
    auto finish = [self, promise](bool ok) {
        async::settleOnce(promise, ok);
        if (self) self->close();
    };
    if (!isEditMode()) {
        TasksProvider::NewCard card;
        card.title = title;
        card.description = description;
        card.priority = m_priority;
        card.dueDate = m_due;
        card.labels = m_labels;
        card.attachments = m_attachments;
        card.projectId = m_entry.projectId;
        card.columnId = m_columnId;
        for (const auto &[t, done] : m_checklist) card.subTasks << SubTaskHelper(t, done);
        const QString projectId = m_entry.projectId;
        // On the store: the activity entry is written even when the dialog went meanwhile.
        table_tools::onSettled(
            &tasks, tasks.addCard(card),
            [&tasks, projectId, title, finish](const TaskItem &) {
                tasks.logActivity(projectId, cardEditorText("projdet_act_created") + QStringLiteral(" \"") + title + QLatin1Char('"'));
                finish(true);
            },
            [self, finish](const QString &message) {
                if (self && self->m_board) FloatingMessage::show(self->m_board, message, 4000, AppTheme::colors().error);
                finish(false);
            });
        return promise->future();
    }
    const TaskItem &was = *m_entry.existingCard;
    TaskItem next;
    next.id = was.id;
    next.createdAt = was.createdAt;
    next.projectId = was.projectId;
    next.order = was.order;
    next.isCompleted = was.isCompleted;
    next.title = title;
    next.description = description;
    next.priority = m_priority;
    next.dueDate = m_due;
    next.columnId = m_columnId.isEmpty() ? was.columnId : std::optional<QString>(m_columnId);
    next.labels = m_labels;
    next.attachments = m_attachments;
    next.subTasks = mapChecklist(was.subTasks, m_checklist);
    table_tools::onSettled(
        &tasks, tasks.update(next), [finish] { finish(true); },
        [self, finish](const QString &message) {
            if (self && self->m_board) FloatingMessage::show(self->m_board, message, 4000, AppTheme::colors().error);
            finish(false);
        });
    return promise->future();
}

void CardEditorDialog::moveToTrash() {
    if (!isEditMode()) return;
    const TaskItem card = *m_entry.existingCard;
    TasksProvider &tasks = stores<TasksProvider>();
    (void)tasks.trash(card.id);
    const QString quoted = QLatin1Char('"') + card.title + QLatin1Char('"');
    tasks.logActivity(m_entry.projectId, cardEditorText("projdet_act_deleted") + QLatin1Char(' ') + quoted);
    QWidget *anchor = m_board ? m_board.data() : parentWidget();
    close();
    if (!anchor) return;
    FloatingMessage::show(anchor, quoted + QLatin1Char(' ') + cardEditorText("projdet_moved_to_trash"), 0, std::nullopt, std::nullopt,
                          FloatingMessage::Action{cardEditorText("projdet_undo"), [id = card.id] { (void)stores<TasksProvider>().restore(id); }});
}

QString CardEditorDialog::snapshot() const {
    Json j = Json::object();
    j["title"] = m_title ? m_title->toPlainText() : QString();
    j["description"] = m_description ? m_description->toPlainText() : QString();
    j["input"] = m_checkInput ? m_checkInput->text() : QString();
    j["priority"] = taskPriorityName(m_priority);
    j["column"] = m_columnId;
    j["labels"] = m_labels;
    j["due"] = m_due ? m_due->toIso() : QString();
    Json checks = Json::array();
    for (const auto &[t, done] : m_checklist) checks.push_back(Json::array({t.toStdString(), done}));
    j["checklist"] = checks;
    Json files = Json::array();
    for (const Attachment &a : m_attachments) files.push_back(a.toJson());
    j["attachments"] = files;
    return QString::fromStdString(j.dump());
}

bool CardEditorDialog::hasTypedWork() const { return !m_saving && snapshot() != m_initial; }

QString CardEditorDialog::summary() const {
    const QString title = m_title->toPlainText().trimmed();
    return cardEditorText(isEditMode() ? "projdet_edit_card" : "projdet_new_card") +
           (title.isEmpty() ? QString() : QStringLiteral(": ") + title);
}
