#include "presentation/screens/table_data/insert_row_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/db/base_session.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/table_tool_support.h"
#include "utils/sample_value_generator.h"

namespace {

// The small gradient chip with a sparkle that fills the fields.
class GenerateChip : public QPushButton {
public:
    explicit GenerateChip(QWidget *parent) : QPushButton(parent) {
        setObjectName(QStringLiteral("generateChip"));
        setCursor(Qt::PointingHandCursor);
        setToolTip(tr_("td_autofill_dummy_tooltip"));
        setText(QStringLiteral("✨ ") + tr_("td_generate_ai"));
        setFlat(true);
        QFont f = font();
        f.setPointSizeF(8.5);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        setFixedHeight(26);
        setMinimumWidth(QFontMetrics(f).horizontalAdvance(text()) + 22);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor(0x8B5CF6));
        g.setColorAt(1, QColor(0x3B82F6));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        p.setPen(Qt::white);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// Opens the pickers on a click into a read-only date field.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject *parent, std::function<void()> onClick) : QObject(parent), m_onClick(std::move(onClick)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonRelease) m_onClick();
        return false;
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

bool InsertRowDialog::isDatetimeType(const QString &lowerType) {
    return lowerType.contains(QLatin1String("date")) || lowerType.contains(QLatin1String("time")) ||
           lowerType.contains(QLatin1String("timestamp"));
}

InsertRowDialog::InsertRowDialog(Table table, QWidget *parent) : QDialog(parent), m_table(std::move(table)) {
    setObjectName(QStringLiteral("insertRowDialog"));
    setWindowTitle(tr_("td_insert_new_row"));
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 14);
    col->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("add_circle_outline"), c.primary, 22, devicePixelRatioF()));
    titleRow->addWidget(icon);
    auto *title = new QLabel(tr_("td_insert_new_row"), this);
    AppTheme::applyTextRole(title, AppTheme::TextRole::titleMedium);
    QFont tf = title->font();
    tf.setWeight(QFont::Bold);
    title->setFont(tf);
    titleRow->addWidget(title, 1);
    auto *chip = new GenerateChip(this);
    connect(chip, &QPushButton::clicked, this, &InsertRowDialog::generate);
    titleRow->addWidget(chip);
    col->addLayout(titleRow);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedWidth(480);
    auto *body = new QWidget(scroll);
    auto *fields = new QVBoxLayout(body);
    fields->setContentsMargins(0, 0, 8, 0);
    fields->setSpacing(10);
    const QFont mono = AppTheme::monospaceFont(10);
    for (const QString &column : m_table.columns) {
        auto *label = new QLabel(column, body);
        QFont lf = label->font();
        lf.setPointSizeF(8.5);
        lf.setWeight(QFont::DemiBold);
        label->setFont(lf);
        const bool key = m_table.keyColumns.contains(column);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(key ? c.primary : c.secondaryText)));
        fields->addWidget(label);
        auto *edit = new QLineEdit(body);
        edit->setObjectName(QStringLiteral("insertField_") + column);
        edit->setFont(mono);
        const QString type = m_table.columnTypes.value(column);
        if (isDatetimeType(type)) {
            edit->setReadOnly(true);
            edit->setPlaceholderText(tr_("td_pick_date_time"));
            edit->addAction(MaterialIcons::icon(QStringLiteral("calendar_today"), c.primary, 16), QLineEdit::TrailingPosition);
            edit->setCursor(Qt::PointingHandCursor);
            edit->installEventFilter(new ClickFilter(edit, [this, column] { pickDateTime(column); }));
        } else {
            edit->setPlaceholderText(QStringLiteral("NULL"));
        }
        fields->addWidget(edit);
        m_fields.insert(column, edit);
    }
    fields->addStretch(1);
    scroll->setWidget(body);
    scroll->setMinimumHeight(std::min(420, 64 * int(m_table.columns.size()) + 10));
    col->addWidget(scroll, 1);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("insertError"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 8px; }")
            .arg(AppTheme::css(c.error), AppTheme::css(AppTheme::withOpacity(c.error, 0.08)),
                 AppTheme::css(AppTheme::withOpacity(c.error, 0.4))));
    m_error->hide();
    col->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(Kit::buttonText(tr_("td_cancel")), this);
    m_cancel->setObjectName(QStringLiteral("dialogCancel"));
    m_cancel->setFlat(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_insert = table_tools::filledButton(tr_("td_insert"), c.primary, c.onPrimary, this);
    m_insert->setObjectName(QStringLiteral("dialogConfirm"));
    m_insert->setIcon(MaterialIcons::icon(QStringLiteral("save"), c.onPrimary, 16));
    connect(m_insert, &QPushButton::clicked, this, &InsertRowDialog::insert);
    buttons->addWidget(m_insert);
    col->addLayout(buttons);
}

Row InsertRowDialog::values() const {
    Row values;
    for (const QString &column : m_table.columns) {
        const QString text = m_fields.value(column)->text().trimmed();
        values.set(column, text.isEmpty() ? QVariant() : QVariant(text));
    }
    return values;
}

QString InsertRowDialog::errorText() const {
    return m_error->isVisible() || !m_error->text().isEmpty() ? m_error->text() : QString();
}

void InsertRowDialog::generate() {
    for (const QString &column : m_table.columns) {
        QLineEdit *field = m_fields.value(column);
        field->setText(sample_values::generateSmartDummy(column, m_table.columnTypes.value(column)));
        field->setCursorPosition(0); // a long sample reads from its start
    }
}

void InsertRowDialog::pickDateTime(const QString &column) {
    const QString type = m_table.columnTypes.value(column);
    const bool dateOnly = type.contains(QLatin1String("date")) && !type.contains(QLatin1String("time")) &&
                          !type.contains(QLatin1String("timestamp"));
    QPointer<InsertRowDialog> self(this);
    table_tools::onSettled(
        this, table_tools::pickDate(this, QDate::currentDate(), QDate(2000, 1, 1), QDate(2099, 1, 1)),
        [self, column, dateOnly](std::optional<QDate> date) {
            if (!self || !date) return;
            const QString d = date->toString(QStringLiteral("yyyy-MM-dd"));
            if (dateOnly) {
                self->m_fields.value(column)->setText(d);
                return;
            }
            table_tools::onSettled(
                self.data(), table_tools::pickTime(self, QTime::currentTime()),
                [self, column, d](std::optional<QTime> time) {
                    if (!self || !time) return;
                    self->m_fields.value(column)->setText(d + QLatin1Char(' ') + time->toString(QStringLiteral("HH:mm")) +
                                                          QStringLiteral(":00"));
                },
                [](const QString &) {});
        },
        [](const QString &) {});
}

void InsertRowDialog::insert() {
    if (m_busy) return;
    m_busy = true;
    m_insert->setEnabled(false);
    m_cancel->setEnabled(false);
    m_error->hide();
    const Row row = values();
    QFuture<void> write;
    if (row.isEmpty()) {
        // Every column is filled by the database: the session's insert would send nothing.
        write = m_table.session->executeRawSql(BaseSession::insertDefaultsStatement(m_table.dialect, m_table.qualifiedTable),
                                               m_table.database);
    } else {
        write = m_table.session->insertRow(m_table.database, m_table.table, row).then([](qint64) {});
    }
    table_tools::onSettled(
        this, write,
        [this] {
            m_busy = false;
            Q_EMIT inserted();
            accept();
        },
        [this](const QString &error) {
            m_busy = false;
            m_insert->setEnabled(true);
            m_cancel->setEnabled(true);
            m_error->setText(tr_("td_insert_failed") + QLatin1String(": ") + error);
            m_error->show();
        });
}
