#include "presentation/screens/mac_cleaner/scan_picker_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/mac_cleaner/cleaner_tap_frame.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace {

const QColor kPickerOrange(0xF5, 0x9E, 0x0B);

} // namespace

const QSet<QString> &_ScanPickerDialog::slowIds() {
    static const QSet<QString> ids{QStringLiteral("ds_store"), QStringLiteral("large_files"), QStringLiteral("old_downloads")};
    return ids;
}

_ScanPickerDialog::_ScanPickerDialog(QWidget *host, const QList<Category> &categories)
    : CardDialog(host, kMaxWidth, QStringLiteral("macCleanerScanPicker")), m_categories(categories) {
    const auto &c = AppTheme::colors();
    for (const Category &cat : categories)
        if (!slowIds().contains(cat.id)) _picked.insert(cat.id);
    setWidthRule([](int window) { return qMin(kMaxWidth, window - 24); });
    setSteadyHeight(kMaxHeight);

    QHBoxLayout *title = setTitle(QStringLiteral("checklist"), tr_("maccln_picker_title"));
    auto *closeButton = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, tr_("maccln_cancel"), 20);
    closeButton->setObjectName(QStringLiteral("pickerClose"));
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    title->addWidget(closeButton);

    m_count = Kit::label(QString(), c.onSurfaceVariant, 12);
    m_count->setObjectName(QStringLiteral("pickerCount"));
    content()->addWidget(m_count);
    auto *bulk = new QHBoxLayout;
    auto *all = Kit::textButton(tr_("maccln_select_all"));
    all->setObjectName(QStringLiteral("pickerSelectAll"));
    connect(all, &QPushButton::clicked, this, &_ScanPickerDialog::_selectAll);
    auto *none = Kit::textButton(tr_("maccln_deselect_all"));
    none->setObjectName(QStringLiteral("pickerDeselectAll"));
    connect(none, &QPushButton::clicked, this, &_ScanPickerDialog::_selectNone);
    bulk->addWidget(all);
    bulk->addWidget(none);
    bulk->addStretch();
    content()->addLayout(bulk);

    // Groups in order of first appearance, categories in catalogue order.
    QStringList groups;
    for (const Category &cat : categories)
        if (!groups.contains(cat.group)) groups << cat.group;
    for (const QString &group : std::as_const(groups)) {
        auto *heading = Kit::caption(group.toUpper(), c.onSurfaceVariant, 11, QFont::Bold, 0.8);
        heading->setObjectName(QStringLiteral("pickerGroup"));
        content()->addWidget(heading);
        for (const Category &cat : categories) {
            if (cat.group != group) continue;
            auto *row = new CleanerTapFrame;
            row->setObjectName(QStringLiteral("pickerRow"));
            row->setProperty("categoryId", cat.id);
            row->setCursor(Qt::PointingHandCursor);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(4, 2, 4, 2);
            line->setSpacing(10);
            auto *box = new QCheckBox;
            box->setObjectName(QStringLiteral("pickerBox"));
            const QString id = cat.id;
            connect(box, &QCheckBox::clicked, this, [this, id] { _toggle(id); });
            row->onTap = [this, id] { _toggle(id); };
            m_boxes.append({id, box});
            line->addWidget(box);
            line->addWidget(Kit::iconLabel(categoryIconName(cat.icon), c.primary, 20));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(0);
            auto *nameRow = new QHBoxLayout;
            nameRow->setSpacing(6);
            nameRow->addWidget(Kit::label(cat.name, c.onSurface, 13, QFont::DemiBold));
            if (slowIds().contains(cat.id)) {
                auto *slow = Kit::badge(tr_("maccln_slow_badge"), kPickerOrange, 10, QFont::DemiBold);
                slow->setObjectName(QStringLiteral("pickerSlow"));
                nameRow->addWidget(slow);
            }
            nameRow->addStretch();
            texts->addLayout(nameRow);
            texts->addWidget(Kit::styled(new ElidedLabel(cat.description), c.onSurfaceVariant, 11));
            line->addLayout(texts, 1);
            content()->addWidget(row);
        }
    }

    m_footer = Kit::label(QString(), c.onSurfaceVariant, 12);
    m_footer->setObjectName(QStringLiteral("pickerFooter"));
    actions()->insertWidget(0, m_footer);
    auto *cancel = Kit::textButton(tr_("maccln_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_scan = Kit::filledButton(c.primary, QStringLiteral("play_arrow"), QString());
    m_scan->setObjectName(QStringLiteral("dialogConfirm"));
    connect(m_scan, &QPushButton::clicked, this, [this] {
        if (_picked.isEmpty()) return;
        m_outcome.settle(_picked);
        close();
    });
    actions()->addWidget(cancel);
    actions()->addWidget(m_scan);
    connect(this, &ModalOverlay::closed, this, [this] { m_outcome.settle(std::nullopt); });
    refresh();
}

QFuture<std::optional<QSet<QString>>> _ScanPickerDialog::ask(QWidget *host, const QList<Category> &categories) {
    auto *dialog = new _ScanPickerDialog(host, categories);
    auto answer = dialog->answer();
    dialog->open();
    return answer;
}

void _ScanPickerDialog::_toggle(const QString &id) {
    if (!_picked.remove(id)) _picked.insert(id);
    refresh();
}

void _ScanPickerDialog::_selectAll() {
    for (const Category &cat : std::as_const(m_categories)) _picked.insert(cat.id);
    refresh();
}

void _ScanPickerDialog::_selectNone() {
    _picked.clear();
    refresh();
}

void _ScanPickerDialog::refresh() {
    for (const auto &[id, box] : std::as_const(m_boxes)) box->setChecked(_picked.contains(id));
    const QString n = QString::number(_picked.size());
    m_count->setText(n + QLatin1Char('/') + QString::number(m_categories.size()) + QLatin1Char(' ') +
                     tr_("maccln_categories_selected"));
    m_footer->setText(_picked.isEmpty() ? tr_("maccln_pick_min_one")
                                        : tr_("maccln_will_scan") + QLatin1Char(' ') + n + QLatin1Char(' ') +
                                              tr_("maccln_category_word"));
    m_scan->setText(Kit::buttonText(QStringLiteral("Scan ") + n));
    m_scan->setEnabled(!_picked.isEmpty());
}
