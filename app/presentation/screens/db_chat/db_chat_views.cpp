#include "presentation/screens/db_chat/db_chat_views.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "domain/services/db_chat/db_chat_pipeline.h"
#include "domain/services/db_chat/db_chat_rules.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"

namespace {

constexpr int kDbChatUserWidth = 520;
constexpr int kDbChatAssistantWidth = 640;
constexpr int kDbChatTableMaxHeight = 320;
constexpr int kDbChatCopiedMs = 1200;

QFont dbChatMono() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(9);
    return f;
}

// A small spinner and the stage's text.
QWidget *dbChatStepLoader(const QString &text, const QColor &accent, const char *name) {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    auto *w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 2, 0, 2);
    l->setSpacing(8);
    l->addWidget(new BusySpinner(14, accent));
    l->addWidget(Kit::label(text, c.onSurfaceVariant, Kit::pt(9.5)));
    l->addStretch();
    return w;
}

// The header row of the SQL block takes the taps that toggle it.
class DbChatSqlHeader : public QWidget {
public:
    explicit DbChatSqlHeader(std::function<void()> onTap) : m_onTap(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

DbChatCollapsibleSql::DbChatCollapsibleSql(const QString &sql, const QColor &accent, QWidget *parent)
    : QFrame(parent), m_sql(sql), m_accent(accent) {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    setObjectName(QStringLiteral("dbChatSql"));
    setStyleSheet(QStringLiteral("#dbChatSql{border:1px solid %1;border-radius:8px;background:%2;}")
                      .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.surfaceContainerLow)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *header = new DbChatSqlHeader([this] { toggle(); });
    header->setObjectName(QStringLiteral("dbChatSqlHeader"));
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(8, 4, 4, 4);
    hl->setSpacing(6);
    m_arrow = Kit::iconLabel(QStringLiteral("chevron_right"), accent, 18);
    m_arrow->setObjectName(QStringLiteral("dbChatSqlArrow"));
    hl->addWidget(m_arrow);
    hl->addWidget(Kit::iconLabel(QStringLiteral("code"), accent, 16));
    hl->addWidget(Kit::label(QStringLiteral("Generated SQL"), c.onSurface, Kit::pt(9.5), QFont::DemiBold));
    hl->addStretch();
    QPushButton *copyButton = Kit::iconButton(QStringLiteral("content_copy"), accent, QStringLiteral("Copy"), 16);
    copyButton->setObjectName(QStringLiteral("dbChatSqlCopy"));
    connect(copyButton, &QPushButton::clicked, this, &DbChatCollapsibleSql::copy);
    hl->addWidget(copyButton);
    outer->addWidget(header);
    m_code = new QLabel(sql);
    m_code->setObjectName(QStringLiteral("dbChatSqlText"));
    m_code->setFont(dbChatMono());
    m_code->setWordWrap(true);
    m_code->setTextFormat(Qt::PlainText);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_code->setContentsMargins(10, 4, 10, 8);
    Kit::setTextColor(m_code, c.onSurface);
    outer->addWidget(m_code);
    sync();
}

void DbChatCollapsibleSql::setSql(const QString &sql) {
    m_sql = sql;
    m_code->setText(sql);
}

void DbChatCollapsibleSql::toggle() {
    m_expanded = !m_expanded;
    sync();
}

void DbChatCollapsibleSql::copy() {
    QApplication::clipboard()->setText(m_sql);
    FloatingMessage::show(this, QStringLiteral("SQL disalin"), kDbChatCopiedMs);
}

void DbChatCollapsibleSql::sync() {
    Kit::setIcon(m_arrow, m_expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), m_accent, 18);
    m_code->setVisible(m_expanded);
}

DbChatTurnView::DbChatTurnView(std::shared_ptr<DbChatTurn> turn, const QColor &accent, QWidget *parent)
    : QWidget(parent), m_turn(std::move(turn)), m_accent(accent) {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    setObjectName(QStringLiteral("dbChatTurn"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);

    // The question, on the right.
    auto *userRow = new QHBoxLayout;
    userRow->addStretch();
    auto *user = new QLabel(m_turn->question);
    user->setObjectName(QStringLiteral("dbChatUserBubble"));
    user->setTextFormat(Qt::PlainText);
    user->setWordWrap(true);
    user->setMaximumWidth(kDbChatUserWidth);
    user->setTextInteractionFlags(Qt::TextSelectableByMouse);
    user->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:12px;padding:8px 12px;}")
                            .arg(AppTheme::css(c.primary), AppTheme::css(c.onPrimary)));
    user->setFont(Kit::bodyFont(Kit::pt(10)));
    // A short question stays on one line instead of wrapping at the label's own guess.
    user->setMinimumWidth(qMin(QFontMetrics(user->font()).horizontalAdvance(m_turn->question) + 30, kDbChatUserWidth));
    userRow->addWidget(user);
    outer->addLayout(userRow);

    // The answer, on the left.
    auto *assistantRow = new QHBoxLayout;
    auto *bubble = new QFrame;
    bubble->setObjectName(QStringLiteral("dbChatAssistantBubble"));
    bubble->setMaximumWidth(kDbChatAssistantWidth);
    bubble->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bubble->setStyleSheet(QStringLiteral("#dbChatAssistantBubble{background:%1;border:1px solid %2;border-radius:12px;}")
                              .arg(AppTheme::css(c.surfaceContainerHigh), AppTheme::css(c.outlineVariant)));
    m_content = new QVBoxLayout(bubble);
    m_content->setContentsMargins(12, 10, 12, 10);
    m_content->setSpacing(8);
    assistantRow->addWidget(bubble, 1);
    assistantRow->addStretch(0);
    outer->addLayout(assistantRow);

    m_writing = dbChatStepLoader(QStringLiteral("Menulis query\u2026"), accent, "dbChatWriting");
    m_content->addWidget(m_writing);
    m_explain = Kit::paragraph(QString(), c.onSurfaceVariant, Kit::pt(9));
    m_explain->setObjectName(QStringLiteral("dbChatExplain"));
    QFont italic = m_explain->font();
    italic.setItalic(true);
    m_explain->setFont(italic);
    m_content->addWidget(m_explain);
    // The SQL block goes here (index 2) once the turn has a query.
    m_running = dbChatStepLoader(QStringLiteral("Menjalankan\u2026"), accent, "dbChatRunning");
    m_content->addWidget(m_running);
    // The result table goes here (index 4).
    m_noRows = Kit::label(QStringLiteral("0 baris."), c.onSurfaceVariant, Kit::pt(9.5));
    m_noRows->setObjectName(QStringLiteral("dbChatNoRows"));
    m_content->addWidget(m_noRows);
    m_summarizing = dbChatStepLoader(QStringLiteral("Merangkum\u2026"), accent, "dbChatSummarizing");
    m_content->addWidget(m_summarizing);

    m_summary = new QFrame;
    m_summary->setObjectName(QStringLiteral("dbChatSummary"));
    m_summary->setStyleSheet(QStringLiteral("#dbChatSummary{background:%1;border:1px solid %2;border-radius:8px;}")
                                 .arg(AppTheme::css(AppTheme::withOpacity(accent, 0.08)),
                                      AppTheme::css(AppTheme::withOpacity(accent, 0.30))));
    auto *sl = new QHBoxLayout(m_summary);
    sl->setContentsMargins(10, 8, 10, 8);
    sl->setSpacing(8);
    sl->addWidget(Kit::iconLabel(QStringLiteral("auto_awesome"), accent, 16), 0, Qt::AlignTop);
    m_summaryText = Kit::paragraph(QString(), c.onSurface, Kit::pt(10));
    m_summaryText->setObjectName(QStringLiteral("dbChatSummaryText"));
    m_summaryText->setTextFormat(Qt::PlainText);
    m_summaryText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sl->addWidget(m_summaryText, 1);
    m_content->addWidget(m_summary);

    m_errorRow = new QWidget;
    m_errorRow->setObjectName(QStringLiteral("dbChatErrorRow"));
    auto *el = new QHBoxLayout(m_errorRow);
    el->setContentsMargins(0, 0, 0, 0);
    el->setSpacing(8);
    el->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 18), 0, Qt::AlignTop);
    m_errorText = Kit::paragraph(QString(), c.error, Kit::pt(9.5));
    m_errorText->setObjectName(QStringLiteral("dbChatErrorText"));
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    el->addWidget(m_errorText, 1);
    m_content->addWidget(m_errorRow);
    m_retry = Kit::textButton(QStringLiteral("Coba lagi"));
    Kit::setButtonIcon(m_retry, QStringLiteral("refresh"), c.primary);
    m_retry->setObjectName(QStringLiteral("dbChatRetry"));
    connect(m_retry, &QPushButton::clicked, this, &DbChatTurnView::retryRequested);
    m_content->addWidget(m_retry, 0, Qt::AlignLeft);
    refresh(false);
}

void DbChatTurnView::refresh(bool busy) {
    const DbChatTurn &t = *m_turn;
    const bool hasSql = t.sql && !t.sql->isEmpty();
    if (hasSql && !m_sql) {
        m_sql = new DbChatCollapsibleSql(*t.sql, m_accent);
        m_content->insertWidget(2, m_sql);
    } else if (hasSql && m_sql->sql() != *t.sql) {
        m_sql->setSql(*t.sql);
    }
    if (!t.columns.isEmpty() && !m_table) {
        m_table = new QTableWidget(int(t.rows.size()), int(t.columns.size()));
        m_table->setObjectName(QStringLiteral("dbChatResult"));
        m_table->setHorizontalHeaderLabels(t.columns);
        QFont bold = m_table->horizontalHeader()->font();
        bold.setBold(true);
        m_table->horizontalHeader()->setFont(bold);
        m_table->verticalHeader()->hide();
        m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_table->setFont(dbChatMono());
        m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        for (int r = 0; r < t.rows.size(); ++r)
            for (int col = 0; col < t.columns.size(); ++col)
                m_table->setItem(r, col, new QTableWidgetItem(DbChatRules::fmtCell(t.rows.at(r).value(t.columns.at(col)))));
        m_table->resizeColumnsToContents();
        m_table->resizeRowsToContents();
        // As tall as its rows up to the limit, then it scrolls down too.
        int height = m_table->horizontalHeader()->sizeHint().height() + 2 * m_table->frameWidth();
        for (int r = 0; r < m_table->rowCount(); ++r) height += m_table->rowHeight(r);
        height += m_table->horizontalScrollBar()->sizeHint().height();
        m_table->setFixedHeight(qMin(height, kDbChatTableMaxHeight));
        // No wider than its columns; wider ones scroll sideways.
        int width = 2 * m_table->frameWidth() + m_table->verticalScrollBar()->sizeHint().width();
        for (int col = 0; col < m_table->columnCount(); ++col) width += m_table->columnWidth(col);
        m_table->setMaximumWidth(width);
        m_content->insertWidget(m_content->indexOf(m_noRows), m_table);
    }
    const DbChatStep s = t.step;
    const bool failed = s == DbChatStep::error;
    const bool past = s == DbChatStep::summarizing || s == DbChatStep::done;
    m_writing->setVisible(s == DbChatStep::writing);
    m_explain->setText(t.explain.value_or(QString()));
    m_explain->setVisible(!failed && s != DbChatStep::writing && !m_explain->text().isEmpty());
    if (m_sql) m_sql->setVisible(hasSql && s != DbChatStep::writing);
    m_running->setVisible(s == DbChatStep::running);
    if (m_table) m_table->setVisible(past);
    m_noRows->setVisible(past && t.columns.isEmpty());
    m_summarizing->setVisible(s == DbChatStep::summarizing);
    m_summaryText->setText(t.summary.value_or(QString()));
    m_summary->setVisible(s == DbChatStep::done && t.summary && !t.summary->isEmpty());
    m_errorText->setText(t.error.value_or(QStringLiteral("Terjadi kesalahan.")));
    m_errorRow->setVisible(failed);
    m_retry->setVisible(failed);
    m_retry->setEnabled(!busy);
}
