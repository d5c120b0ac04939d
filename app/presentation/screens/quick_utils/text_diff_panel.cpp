#include "presentation/screens/quick_utils/text_diff_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/quick_utils/quick_panel_parts.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"

namespace QuickUtils {

void DiffRowsModel::setRows(QList<TextDiff::DiffRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QVariant DiffRowsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const TextDiff::DiffRow &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return QString(r.op) + QLatin1Char(' ') + r.line;
    case Qt::ForegroundRole:
        if (r.op == QLatin1Char('+')) return QColor(kDiffAdded);
        if (r.op == QLatin1Char('-')) return QColor(kDiffRemoved);
        return AppTheme::colors().secondaryText;
    case Qt::BackgroundRole:
        if (r.op == QLatin1Char('+')) return AppTheme::withAlpha(QColor(kDiffAdded), 0.12);
        if (r.op == QLatin1Char('-')) return AppTheme::withAlpha(QColor(kDiffRemoved), 0.12);
        return {};
    default: return {};
    }
}

namespace {

// Paints a row's tint and text itself: the application's style sheet would drop the tint.
class DiffRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QVariant bg = index.data(Qt::BackgroundRole);
        if (bg.isValid()) p->fillRect(option.rect, bg.value<QColor>());
        p->save();
        p->setFont(option.font);
        p->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        p->drawText(option.rect.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        return {QFontMetrics(option.font).horizontalAdvance(index.data().toString()) + 12, QFontMetrics(option.font).height() + 6};
    }
};

} // namespace

TextDiffPanel::TextDiffPanel(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *body = panelColumn(this, QStringLiteral("textDiffPanel"), QStringLiteral("Text Diff"), tr_("qu_diff_subtitle"));
    const auto &c = AppTheme::colors();
    auto *inputs = new QHBoxLayout;
    auto side = [&](const char *key, const char *name, QPlainTextEdit **edit) {
        auto *col = new QVBoxLayout;
        col->addWidget(Kit::label(tr_(key), c.secondaryText, 12, QFont::DemiBold));
        *edit = panelInput(QString::fromLatin1(name), QString(), 8);
        (*edit)->setLineWrapMode(QPlainTextEdit::NoWrap);
        col->addWidget(*edit);
        inputs->addLayout(col, 1);
    };
    side("qu_diff_text_a", "diffTextA", &m_a);
    side("qu_diff_text_b", "diffTextB", &m_b);
    body->addLayout(inputs);

    auto *buttonRow = new QHBoxLayout;
    auto *cmp = Kit::filledButton(QColor(kDiffRemoved), QStringLiteral("difference"), tr_("qu_compare"));
    cmp->setObjectName(QStringLiteral("diffCompare"));
    connect(cmp, &QPushButton::clicked, this, &TextDiffPanel::compare);
    buttonRow->addWidget(cmp, 1);
    m_busy = new BusySpinner(18, QColor(kDiffRemoved));
    m_busy->setObjectName(QStringLiteral("diffBusy"));
    m_busy->setToolTip(tr_("qu_diff_comparing"));
    m_busy->hide();
    buttonRow->addWidget(m_busy);
    body->addLayout(buttonRow);

    m_summary = new QWidget;
    auto *sum = new QHBoxLayout(m_summary);
    sum->setContentsMargins(0, 0, 0, 0);
    QFont bold = panelMonoFont(14);
    bold.setBold(true);
    m_plus = new QLabel;
    m_plus->setObjectName(QStringLiteral("diffPlus"));
    m_plus->setFont(bold);
    Kit::setTextColor(m_plus, QColor(kDiffAdded));
    m_minus = new QLabel;
    m_minus->setObjectName(QStringLiteral("diffMinus"));
    m_minus->setFont(bold);
    Kit::setTextColor(m_minus, QColor(kDiffRemoved));
    m_identical = Kit::label(QStringLiteral("✓ ") + tr_("qu_diff_identical"), QColor(kDiffAdded), 13, QFont::DemiBold);
    m_identical->setObjectName(QStringLiteral("diffIdentical"));
    sum->addWidget(m_plus);
    sum->addSpacing(12);
    sum->addWidget(m_minus);
    sum->addStretch();
    sum->addWidget(m_identical);
    m_summary->hide();
    body->addWidget(m_summary);

    m_tooDifferent = Kit::paragraph(tr_("qu_diff_too_different"), c.secondaryText, 13);
    m_tooDifferent->setObjectName(QStringLiteral("diffTooDifferent"));
    m_tooDifferent->hide();
    body->addWidget(m_tooDifferent);

    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("diffRows"));
    m_model = new DiffRowsModel(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DiffRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setFont(panelMonoFont());
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    // In a bordered box rather than styled itself: a style sheet on the view would drop the
    // rows' tints.
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_list->setMinimumHeight(260);
    QVBoxLayout *inner = nullptr;
    m_rowsBox = panelBox(QStringLiteral("diffRowsBox"), &inner);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->addWidget(m_list);
    m_rowsBox->hide();
    body->addWidget(m_rowsBox, 1);
}

TextDiffPanel::~TextDiffPanel() { cancelRunning(); }

void TextDiffPanel::cancelRunning() {
    if (m_running) m_running->store(true);
    m_running.reset();
    m_busy->hide();
}

void TextDiffPanel::compare() {
    cancelRunning();
    auto flag = std::make_shared<std::atomic_bool>(false);
    m_running = flag;
    m_busy->show();
    const QString a = m_a->toPlainText();
    const QString b = m_b->toPlainText();
    const TextDiff::DiffLimits limits = m_limits;
    QtConcurrent::run([a, b, flag, limits] { return TextDiff::diffTexts(a, b, flag.get(), limits); })
        .then(this, [this, flag](TextDiff::DiffResult r) {
            if (m_running != flag || flag->load() || r.cancelled || !isVisible()) return;
            m_running.reset();
            m_busy->hide();
            land(std::move(r));
        });
}

void TextDiffPanel::land(TextDiff::DiffResult result) {
    m_result = std::move(result);
    m_shown = true;
    m_plus->setText(QStringLiteral("+") + QString::number(m_result.added));
    m_minus->setText(QStringLiteral("-") + QString::number(m_result.removed));
    m_identical->setVisible(!m_result.tooDifferent && m_result.added == 0 && m_result.removed == 0);
    m_summary->setVisible(!m_result.tooDifferent);
    m_tooDifferent->setVisible(m_result.tooDifferent);
    m_model->setRows(m_result.rows);
    m_rowsBox->setVisible(!m_result.tooDifferent);
    Q_EMIT compared();
}

void TextDiffPanel::hideEvent(QHideEvent *event) {
    cancelRunning();
    QWidget::hideEvent(event);
}

} // namespace QuickUtils
