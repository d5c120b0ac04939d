#include "presentation/screens/sql_editor/visual_explain_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "presentation/widgets/explain_plan_view.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace explain_dialog_local {

const QString kAnalyzeText = QStringLiteral("ANALYZE (menjalankan query sungguhan — hati-hati untuk perintah tulis)");

// The ANALYZE row: a tap anywhere on it toggles.
class TapRow : public QWidget {
public:
    std::function<void()> tapped;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && isEnabled() && tapped) tapped();
    }
};

QString cellText(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

} // namespace explain_dialog_local
using namespace explain_dialog_local;

VisualExplainDialog::VisualExplainDialog(QWidget *host, QString engine, Runner runner)
    : OverlayPanel(host, Placement::centred, QSize(680, 640), 0.5, 16), m_engine(std::move(engine)),
      m_runner(std::move(runner)) {
    setObjectName(QStringLiteral("cqExplainDialog"));
    const auto &c = AppTheme::colors();
    auto *layout = bodyLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget;
    auto *hr = new QHBoxLayout(header);
    hr->setContentsMargins(16, 12, 8, 10);
    hr->setSpacing(10);
    hr->addWidget(Kit::iconLabel(QStringLiteral("account_tree"), AccentColors::kViolet, 20));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(Kit::label(QStringLiteral("Visual Explain"), c.onSurface, Kit::pt(15), 700));
    auto *engineLabel = Kit::label(m_engine, c.onSurfaceVariant, Kit::pt(11));
    engineLabel->setObjectName(QStringLiteral("cqExplainEngine"));
    titles->addWidget(engineLabel);
    hr->addLayout(titles, 1);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QStringLiteral("Tutup"), 18);
    close->setObjectName(QStringLiteral("cqExplainClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    hr->addWidget(close, 0, Qt::AlignTop);
    layout->addWidget(header);

    if (ExplainPlan::isPgFamily(m_engine)) {
        auto *row = new TapRow;
        row->setObjectName(QStringLiteral("cqExplainAnalyzeRow"));
        row->setCursor(Qt::PointingHandCursor);
        row->tapped = [this] { setAnalyze(!m_analyze); };
        auto *rr = new QHBoxLayout(row);
        rr->setContentsMargins(12, 0, 16, 6);
        rr->setSpacing(6);
        m_box = new QCheckBox;
        m_box->setObjectName(QStringLiteral("cqExplainAnalyze"));
        connect(m_box, &QCheckBox::clicked, this, [this](bool on) { setAnalyze(on); });
        rr->addWidget(m_box);
        m_analyzeText = Kit::label(kAnalyzeText, c.onSurfaceVariant, Kit::pt(10));
        m_analyzeText->setWordWrap(true);
        rr->addWidget(m_analyzeText, 1);
        m_analyzeRow = row;
        layout->addWidget(row);
    }
    layout->addWidget(Kit::divider());

    auto *bodyBox = new QWidget;
    m_bodyHost = new QVBoxLayout(bodyBox);
    m_bodyHost->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bodyBox, 1);
    load();
}

void VisualExplainDialog::setAnalyze(bool on) {
    if (m_loading) {
        if (m_box) m_box->setChecked(m_analyze);
        return;
    }
    if (on == m_analyze) return;
    m_analyze = on;
    load();
}

void VisualExplainDialog::load() {
    m_loading = true;
    const quint64 serial = ++m_serial;
    refresh();
    QFuture<ExplainResult> answer;
    try {
        answer = m_runner(m_analyze);
    } catch (...) {
        answer = async::ready(ExplainResult{});
    }
    async::ended(answer).then(this, [this, answer, serial] {
        if (serial != m_serial) return;
        try {
            m_result = QFuture<ExplainResult>(answer).result();
        } catch (...) {
            ExplainResult failed;
            failed.error = ExplainPlan::cleanErr(std::current_exception());
            m_result = failed;
        }
        m_loading = false;
        refresh();
        Q_EMIT loaded();
    });
}

void VisualExplainDialog::refresh() {
    const auto &c = AppTheme::colors();
    if (m_box) {
        m_box->setChecked(m_analyze);
        m_box->setEnabled(!m_loading);
        m_analyzeRow->setEnabled(!m_loading);
        Kit::setTextColor(m_analyzeText, m_analyze ? c.error : c.onSurfaceVariant);
    }
    Kit::clearLayout(m_bodyHost);
    if (m_loading) {
        auto *box = new QWidget;
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(40, 40, 40, 40);
        auto *spinner = new BusySpinner(26, AccentColors::kViolet);
        spinner->setObjectName(QStringLiteral("cqExplainSpinner"));
        col->addWidget(spinner, 0, Qt::AlignCenter);
        m_bodyHost->addWidget(box, 1);
        return;
    }
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("cqExplainBody"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(16, 16, 16, 16);
    if (QWidget *body = buildBody()) col->addWidget(body);
    col->addStretch(1);
    scroll->setWidget(inner);
    m_bodyHost->addWidget(scroll, 1);
}

QWidget *VisualExplainDialog::buildBody() const {
    if (!m_result) return nullptr;
    if (m_result->error) return errorBox(*m_result->error);
    if (!m_result->root) return fallbackTable(*m_result);
    auto *view = new ExplainPlanView(*m_result->root, m_result->rawJson, m_engine, m_result->note);
    view->setObjectName(QStringLiteral("explainPlanView"));
    return view;
}

QWidget *VisualExplainDialog::fallbackTable(const ExplainResult &result) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    if (result.note) {
        auto *banner = new QWidget;
        banner->setObjectName(QStringLiteral("cqExplainNoteBox"));
        banner->setAttribute(Qt::WA_StyledBackground);
        banner->setStyleSheet(QStringLiteral("#cqExplainNoteBox { background: %1; border-radius: 8px; }")
                                  .arg(css(withOpacity(c.tertiaryContainer, 0.6))));
        auto *br = new QHBoxLayout(banner);
        br->setContentsMargins(10, 8, 10, 8);
        br->setSpacing(8);
        br->addWidget(Kit::iconLabel(QStringLiteral("info"), c.onTertiaryContainer, 16), 0, Qt::AlignTop);
        auto *text = Kit::paragraph(*result.note, c.onTertiaryContainer, Kit::pt(11.5));
        text->setObjectName(QStringLiteral("cqExplainNote"));
        br->addWidget(text, 1);
        col->addWidget(banner);
    }
    const QStringList columns = result.columns.value_or(QStringList());
    if (columns.isEmpty()) {
        auto *none = Kit::label(QStringLiteral("EXPLAIN tidak mengembalikan baris."), c.onSurfaceVariant, Kit::pt(11));
        none->setObjectName(QStringLiteral("cqExplainNoRows"));
        col->addWidget(none);
        return box;
    }
    const Rows rows = result.rows.value_or(Rows());
    auto *table = new QTableWidget(int(rows.size()), int(columns.size()));
    table->setObjectName(QStringLiteral("cqExplainTable"));
    table->setHorizontalHeaderLabels(columns);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont header = table->horizontalHeader()->font();
    header.setPointSizeF(11.5);
    header.setBold(true);
    table->horizontalHeader()->setFont(header);
    table->horizontalHeader()->setFixedHeight(34);
    table->verticalHeader()->setMinimumSectionSize(30);
    table->verticalHeader()->setMaximumSectionSize(46);
    const QFont mono = AppTheme::monospaceFont(11);
    for (int r = 0; r < rows.size(); ++r)
        for (int k = 0; k < columns.size(); ++k) {
            auto *item = new QTableWidgetItem(cellText(rows[r].value(columns[k])));
            item->setFont(mono);
            table->setItem(r, k, item);
        }
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    int height = 34 + 2 * table->frameWidth() + 16;
    for (int r = 0; r < rows.size(); ++r) height += table->rowHeight(r);
    table->setFixedHeight(height);
    col->addWidget(table);
    return box;
}

QWidget *VisualExplainDialog::errorBox(const QString &error) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("cqExplainError"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#cqExplainError { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(css(withOpacity(c.error, 0.10)), css(withOpacity(c.error, 0.30))));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(Kit::iconLabel(QStringLiteral("error"), c.error, 18), 0, Qt::AlignTop);
    auto *text = Kit::paragraph(QStringLiteral("EXPLAIN gagal: ") + error, c.onSurface, Kit::pt(12.5));
    text->setObjectName(QStringLiteral("cqExplainErrorText"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(text, 1);
    return box;
}
