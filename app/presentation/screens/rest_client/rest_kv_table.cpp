#include "presentation/screens/rest_client/rest_kv_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/rest_client/header_key_field.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

constexpr int kBoxWidth = 28;
constexpr int kTypeWidth = 74; // 60 clipped "Text" beside the arrow

QString fieldCss(const QColor &text, bool italic = false) {
    const auto &c = AppTheme::colors();
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 3px 6px;%4 }"
                          "QLineEdit:focus { border-color: %5; }")
        .arg(css(c.surfaceContainerLowest), css(text), css(withOpacity(c.outlineVariant, 0.7)),
             italic ? QStringLiteral(" font-style: italic;") : QString(), css(c.primary));
}

} // namespace

RestKvTable::RestKvTable(FormRows &rows, Options options, QWidget *parent)
    : QWidget(parent), m_rows(rows), m_options(std::move(options)) {
    setObjectName(QStringLiteral("restKvTable"));
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);

    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addSpacing(kBoxWidth);
    const auto title = [&](const QString &text, int stretch, qreal fade = 1.0) {
        auto *l = Kit::label(text, withOpacity(c.onSurfaceVariant, fade), Kit::pt(11), QFont::DemiBold, this);
        head->addWidget(l, stretch);
        return l;
    };
    title(QStringLiteral("Key"), 3);
    if (m_options.formColumns) title(QStringLiteral("Type"), 0)->setFixedWidth(kTypeWidth);
    title(QStringLiteral("Value"), 3);
    if (m_options.formColumns) title(QStringLiteral("Description"), 3, 0.7);
    head->addSpacing(kBoxWidth);
    col->addLayout(head);

    for (int i = 0; i < int(m_rows.size()); ++i) {
        m_lines << buildLine(*m_rows[size_t(i)], i);
        col->addWidget(m_lines.last().widget);
    }

    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(6);
    addRow->addSpacing(kBoxWidth);
    m_addLine = new QLineEdit(this);
    m_addLine->setObjectName(QStringLiteral("restKvAddLine"));
    m_addLine->setPlaceholderText(QStringLiteral("Key"));
    m_addLine->setStyleSheet(fieldCss(c.onSurface));
    m_addLine->installEventFilter(this);
    connect(m_addLine, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!text.isEmpty() && m_options.onAdd) m_options.onAdd();
    });
    addRow->addWidget(m_addLine, 3);
    addRow->addStretch(m_options.formColumns ? 7 : 3);
    addRow->addSpacing(kBoxWidth);
    col->addLayout(addRow);
    col->addSpacing(8);
}

RestKvTable::Line RestKvTable::buildLine(FormRow &row, int index) {
    const auto &c = AppTheme::colors();
    Line line;
    line.widget = new QWidget(this);
    line.widget->setObjectName(QStringLiteral("restKvLine"));
    auto *h = new QHBoxLayout(line.widget);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);

    line.enabled = new QCheckBox(line.widget);
    line.enabled->setFixedWidth(kBoxWidth);
    line.enabled->setChecked(row.enabled);
    connect(line.enabled, &QCheckBox::stateChanged, this, [this, &row, index](int state) {
        row.enabled = state != Qt::Unchecked;
        restyle(m_lines[index], row);
        changed();
    });
    h->addWidget(line.enabled);

    if (m_options.showAutocomplete) {
        line.key = new HeaderKeyField(row, m_options.keyHint, [this] { changed(); }, line.widget);
    } else {
        line.key = new QLineEdit(row.keyCtrl->text(), line.widget);
        line.key->setPlaceholderText(m_options.keyHint);
        connect(line.key, &QLineEdit::textEdited, this, [this, &row](const QString &text) {
            row.key = text;
            row.keyCtrl->setText(text);
            changed();
        });
    }
    line.key->setObjectName(QStringLiteral("restKvKey"));
    h->addWidget(line.key, 3);

    if (m_options.formColumns) {
        line.type = new QComboBox(line.widget);
        line.type->setFixedWidth(kTypeWidth);
        line.type->addItems({QStringLiteral("Text"), QStringLiteral("File")});
        line.type->setCurrentText(row.type);
        connect(line.type, &QComboBox::activated, this, [this, &row](int choice) {
            row.type = choice == 1 ? QStringLiteral("File") : QStringLiteral("Text");
            lineChanged();
        });
        h->addWidget(line.type);
    }

    if (m_options.formColumns && row.type == QLatin1String("File")) {
        const bool chosen = row.fileName.has_value();
        line.fileLine = new QPushButton(chosen ? *row.fileName : tr_("rest_choose_file"), line.widget);
        line.fileLine->setObjectName(QStringLiteral("restKvFileLine"));
        line.fileLine->setCursor(Qt::PointingHandCursor);
        Kit::setButtonIcon(line.fileLine, QStringLiteral("attach_file"), chosen ? c.primary : c.onSurfaceVariant, 14);
        line.fileLine->setStyleSheet(QStringLiteral("QPushButton { text-align: left; color: %1; background: %2; border: 1px dashed %3;"
                                                    " border-radius: 6px; padding: 3px 6px; }")
                                         .arg(css(chosen ? c.onSurface : withOpacity(c.onSurfaceVariant, 0.7)),
                                              css(c.surfaceContainerLowest), css(withOpacity(c.outlineVariant, 0.9))));
        connect(line.fileLine, &QPushButton::clicked, this, [this, &row] {
            const QPointer<RestKvTable> self(this);
            FilePicker::openFile(this, tr_("rest_choose_file")).then(this, [self, &row](const std::optional<QString> &path) {
                if (!self || !path) return;
                row.filePath = *path;
                row.fileName = QFileInfo(*path).fileName();
                row.value = *row.fileName;
                row.valueCtrl->setText(*row.fileName);
                self->lineChanged();
            });
        });
        h->addWidget(line.fileLine, 3);
    } else {
        // The editor's text, which after a file choice is the file's name while the row's value stays.
        line.value = new QLineEdit(row.valueCtrl->text(), line.widget);
        line.value->setObjectName(QStringLiteral("restKvValue"));
        line.value->setPlaceholderText(QStringLiteral("value"));
        connect(line.value, &QLineEdit::textEdited, this, [this, &row](const QString &text) {
            row.value = text;
            row.valueCtrl->setText(text);
            changed();
        });
        h->addWidget(line.value, 3);
    }

    if (m_options.formColumns) {
        line.description = new QLineEdit(row.description, line.widget);
        line.description->setObjectName(QStringLiteral("restKvDescription"));
        line.description->setPlaceholderText(tr_("rest_description_hint"));
        connect(line.description, &QLineEdit::textEdited, this, [&row](const QString &text) { row.description = text; });
        h->addWidget(line.description, 3);
    }

    line.remove = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 14, line.widget);
    line.remove->setObjectName(QStringLiteral("restKvRemove"));
    line.remove->setFixedWidth(kBoxWidth);
    connect(line.remove, &QPushButton::clicked, this, [this, index] {
        if (m_options.onRemove) m_options.onRemove(index);
    });
    h->addWidget(line.remove);
    restyle(line, row);
    return line;
}

void RestKvTable::restyle(const Line &line, const FormRow &row) {
    const auto &c = AppTheme::colors();
    const QColor text = row.enabled ? c.onSurface : withOpacity(c.onSurfaceVariant, 0.6);
    line.key->setStyleSheet(fieldCss(text));
    if (line.value) line.value->setStyleSheet(fieldCss(text));
    if (line.description) line.description->setStyleSheet(fieldCss(withOpacity(text, 0.8), true));
}

void RestKvTable::changed() {
    if (m_options.onChanged) m_options.onChanged();
}

void RestKvTable::lineChanged() {
    if (m_options.onLineChanged)
        m_options.onLineChanged();
    else
        changed();
}

bool RestKvTable::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_addLine && event->type() == QEvent::MouseButtonPress && m_options.onAdd) {
        m_options.onAdd();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
