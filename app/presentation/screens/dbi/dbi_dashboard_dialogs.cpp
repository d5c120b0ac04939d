#include "presentation/screens/dbi/dbi_dashboard_dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "presentation/screens/dbi/dbi_dashboard_layout.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/tap_row.h"

namespace dbidash {

namespace {

QLabel *dashFieldLabel(const QString &text) {
    return Kit::label(text, AppTheme::colors().onSurfaceVariant, 12, QFont::DemiBold);
}

// Cancel at the left, the confirming action at the right (the one Enter presses).
void dashActions(CardDialog *dialog, const QString &cancelText, QPushButton *confirm, std::function<void()> onCancel) {
    auto *cancel = Kit::textButton(cancelText);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    dialog->actions()->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [onCancel = std::move(onCancel)] { onCancel(); });
    if (confirm) {
        confirm->setObjectName(QStringLiteral("dialogConfirm"));
        dialog->actions()->addWidget(confirm);
    }
}

template <typename Dialog, typename T> QFuture<T> dashAsk(Dialog *dialog) {
    auto promise = async::startedPromise<T>();
    QObject::connect(dialog, &Dialog::answered, dialog, [promise](const T &answer) { async::settleOnce(promise, answer); });
    dialog->open();
    return promise->future();
}

} // namespace

// --- _TextPromptDialog ---

_TextPromptDialog::_TextPromptDialog(QWidget *host, const QString &title, const QString &label, const QString &initial)
    : CardDialog(host, 400, QStringLiteral("dbiPromptDialog")) {
    const auto &c = AppTheme::colors();
    setTitle(QString(), title);
    content()->addWidget(dashFieldLabel(label));
    m_ctl = new QLineEdit(initial);
    m_ctl->setObjectName(QStringLiteral("dbiPromptField"));
    content()->addWidget(m_ctl);
    auto *ok = Kit::filledButton(c.primary, QString(), QStringLiteral("OK"));
    dashActions(this, QStringLiteral("Batal"), ok, [this] {
        Q_EMIT answered(std::nullopt);
        close();
    });
    auto submit = [this] {
        Q_EMIT answered(m_ctl->text());
        close();
    };
    connect(ok, &QPushButton::clicked, this, submit);
    connect(m_ctl, &QLineEdit::returnPressed, this, submit);
    connect(this, &ModalOverlay::closed, this, [this] { Q_EMIT answered(std::nullopt); });
}

QFuture<std::optional<QString>> _TextPromptDialog::ask(QWidget *host, const QString &title, const QString &label, const QString &initial) {
    auto *dialog = new _TextPromptDialog(host, title, label, initial);
    QFuture<std::optional<QString>> answer = dashAsk<_TextPromptDialog, std::optional<QString>>(dialog);
    dialog->field()->setFocus();
    return answer;
}

// --- _PickWorksheetDialog ---

_PickWorksheetDialog::_PickWorksheetDialog(QWidget *host, const QList<DbiWorksheet> &worksheets)
    : CardDialog(host, 400, QStringLiteral("dbiPickDialog")) {
    const auto &c = AppTheme::colors();
    setTitle(QString(), QStringLiteral("Tambah worksheet"));
    auto *list = new QWidget;
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (auto it = worksheets.crbegin(); it != worksheets.crend(); ++it) {
        const DbiWorksheet ws = *it;
        auto *row = new Kit::TapRow(
            [this, ws] {
                Q_EMIT answered(ws);
                close();
            },
            list);
        row->setObjectName(QStringLiteral("dbiPickRow"));
        row->setCursor(Qt::PointingHandCursor);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 5, 4, 5);
        line->setSpacing(10);
        line->addWidget(Kit::iconLabel(QStringLiteral("insert_chart"), c.primary, 20, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(Kit::styled(new ElidedLabel(ws.name, row), c.onSurface, 13, QFont::DemiBold));
        const QString where = ws.inMemory ? QStringLiteral("snapshot") : ws.table;
        auto *sub = Kit::styled(new ElidedLabel(where + QStringLiteral(" \u00B7 ") + dbi::chartTypeLabel(ws.chartType), row),
                                c.onSurfaceVariant, 11);
        sub->setObjectName(QStringLiteral("dbiPickRowInfo"));
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        col->addWidget(row);
    }
    content()->addWidget(list);
    dashActions(this, QStringLiteral("Tutup"), nullptr, [this] {
        Q_EMIT answered(std::nullopt);
        close();
    });
    connect(this, &ModalOverlay::closed, this, [this] { Q_EMIT answered(std::nullopt); });
}

QFuture<std::optional<DbiWorksheet>> _PickWorksheetDialog::ask(QWidget *host, const QList<DbiWorksheet> &worksheets) {
    return dashAsk<_PickWorksheetDialog, std::optional<DbiWorksheet>>(new _PickWorksheetDialog(host, worksheets));
}

// --- _GlobalFilterDialog ---

_GlobalFilterDialog::_GlobalFilterDialog(QWidget *host, QStringList fields, const std::optional<DbiGlobalFilter> &editing)
    : CardDialog(host, 400, QStringLiteral("dbiGlobalFilterDialog")), m_fields(std::move(fields)) {
    const auto &c = AppTheme::colors();
    if (editing)
        _field = editing->field;
    else if (!m_fields.isEmpty())
        _field = m_fields.first();
    // A filter on a field no tile uses any more stays choosable, first.
    if (_field && !m_fields.contains(*_field)) m_fields.prepend(*_field);
    _kind = editing ? editing->kind : DbiFilterKind::inList;
    if (_kind != DbiFilterKind::inList && _kind != DbiFilterKind::dateRange) _kind = DbiFilterKind::inList;

    setTitle(QString(), editing ? QStringLiteral("Ubah filter") : QStringLiteral("Filter global"));
    content()->addWidget(dashFieldLabel(QStringLiteral("Field")));
    m_fieldBox = new QComboBox;
    m_fieldBox->setObjectName(QStringLiteral("dbiGfField"));
    m_fieldBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_fieldBox->setMinimumContentsLength(12);
    if (auto *view = qobject_cast<QListView *>(m_fieldBox->view())) view->setTextElideMode(Qt::ElideRight);
    m_fieldBox->addItems(m_fields);
    if (_field) m_fieldBox->setCurrentIndex(int(m_fields.indexOf(*_field)));
    connect(m_fieldBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < m_fields.size()) _field = m_fields[i];
    });
    content()->addWidget(m_fieldBox);

    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(8);
    m_listChip = new _FilterChip(QStringLiteral("Pilih nilai"), c.primary);
    m_listChip->setObjectName(QStringLiteral("dbiGfKindList"));
    m_rangeChip = new _FilterChip(QStringLiteral("Rentang tanggal"), c.primary);
    m_rangeChip->setObjectName(QStringLiteral("dbiGfKindRange"));
    connect(m_listChip, &QAbstractButton::clicked, this, [this] { setKind(DbiFilterKind::inList); });
    connect(m_rangeChip, &QAbstractButton::clicked, this, [this] { setKind(DbiFilterKind::dateRange); });
    kinds->addWidget(m_listChip);
    kinds->addWidget(m_rangeChip);
    kinds->addStretch(1);
    content()->addLayout(kinds);

    m_listBox = new QWidget;
    auto *listCol = new QVBoxLayout(m_listBox);
    listCol->setContentsMargins(0, 0, 0, 0);
    listCol->addWidget(dashFieldLabel(QStringLiteral("Nilai (pisahkan dengan koma)")));
    m_values = new QLineEdit(editing ? editing->values.join(QStringLiteral(", ")) : QString());
    m_values->setObjectName(QStringLiteral("dbiGfValues"));
    m_values->setPlaceholderText(QStringLiteral("mis. Jakarta, Bandung, Surabaya"));
    listCol->addWidget(m_values);
    content()->addWidget(m_listBox);

    m_rangeBox = new QWidget;
    auto *rangeCol = new QVBoxLayout(m_rangeBox);
    rangeCol->setContentsMargins(0, 0, 0, 0);
    rangeCol->addWidget(dashFieldLabel(QStringLiteral("Dari (YYYY-MM-DD)")));
    m_from = new QLineEdit(editing ? editing->dateStart.value_or(QString()) : QString());
    m_from->setObjectName(QStringLiteral("dbiGfFrom"));
    rangeCol->addWidget(m_from);
    rangeCol->addWidget(dashFieldLabel(QStringLiteral("Sampai (YYYY-MM-DD)")));
    m_to = new QLineEdit(editing ? editing->dateEnd.value_or(QString()) : QString());
    m_to->setObjectName(QStringLiteral("dbiGfTo"));
    rangeCol->addWidget(m_to);
    content()->addWidget(m_rangeBox);

    auto *apply = Kit::filledButton(c.primary, QString(), QStringLiteral("Terapkan"));
    dashActions(this, QStringLiteral("Batal"), apply, [this] {
        Q_EMIT answered(std::nullopt);
        close();
    });
    connect(apply, &QPushButton::clicked, this, [this] {
        Q_EMIT answered(_apply());
        close();
    });
    connect(this, &ModalOverlay::closed, this, [this] { Q_EMIT answered(std::nullopt); });
    showKind();
}

void _GlobalFilterDialog::setKind(DbiFilterKind kind) {
    _kind = kind == DbiFilterKind::dateRange ? DbiFilterKind::dateRange : DbiFilterKind::inList;
    showKind();
}

void _GlobalFilterDialog::showKind() {
    const bool range = _kind == DbiFilterKind::dateRange;
    m_listChip->setSelected(!range);
    m_rangeChip->setSelected(range);
    m_listBox->setVisible(!range);
    m_rangeBox->setVisible(range);
}

std::optional<DbiGlobalFilter> _GlobalFilterDialog::_apply() const {
    return filterFromDialog(_field, _kind, m_values->text(), m_from->text(), m_to->text());
}

QFuture<std::optional<DbiGlobalFilter>> _GlobalFilterDialog::ask(QWidget *host, QStringList fields,
                                                                 const std::optional<DbiGlobalFilter> &editing) {
    return dashAsk<_GlobalFilterDialog, std::optional<DbiGlobalFilter>>(new _GlobalFilterDialog(host, std::move(fields), editing));
}

} // namespace dbidash
