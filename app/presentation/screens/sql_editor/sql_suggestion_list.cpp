#include "presentation/screens/sql_editor/sql_suggestion_list.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "domain/services/sql_editor/sql_assist.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

class SuggestionRow : public QWidget {
public:
    SuggestionRow(SqlSuggestionList *list, int index) : m_list(list), m_index(index) {
        setObjectName(QStringLiteral("cqSuggestion"));
        setProperty("index", index);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton) Q_EMIT m_list->chosen(m_index);
    }

private:
    SqlSuggestionList *m_list;
    int m_index;
};

} // namespace

SqlSuggestionList::SqlSuggestionList(QWidget *window) : QFrame(window) {
    setObjectName(QStringLiteral("cqSuggestions"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_StyledBackground);
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#cqSuggestions { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(css(c.surfaceContainerHigh), css(c.outlineVariant)));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 4, 1, 4);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_inner = new QWidget;
    m_rows = new QVBoxLayout(m_inner);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    scroll->setWidget(m_inner);
    outer->addWidget(scroll);
    hide();
}

QRect SqlSuggestionList::placement(QPoint caretPoint, QSize window, int count, int listHeight) {
    const int estimate = qBound(0, kRowEstimate * count, kMaxHeight);
    const bool upwards = caretPoint.y() + estimate > window.height() - 60;
    // A window narrower than the list: it starts at the left margin.
    const int left = qMax(8, qMin(caretPoint.x(), window.width() - kWidth - 8));
    const int height = qMin(listHeight, kMaxHeight);
    const int top = upwards ? caretPoint.y() - 4 - height : caretPoint.y();
    return {left, top, kWidth, height};
}

void SqlSuggestionList::showAt(const QStringList &suggestions, int highlighted, QPoint caretPoint) {
    m_items = suggestions;
    m_highlighted = highlighted;
    rebuild();
    m_inner->adjustSize();
    const int contentHeight = m_inner->sizeHint().height() + 8 + 2;
    setGeometry(placement(caretPoint, parentWidget()->size(), int(m_items.size()), contentHeight));
    show();
    raise();
}

void SqlSuggestionList::rebuild() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_rows);
    for (int i = 0; i < m_items.size(); ++i) {
        if (i > 0) {
            auto *line = new QFrame;
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: %1;").arg(css(withOpacity(c.outlineVariant, 0.5))));
            m_rows->addWidget(line);
        }
        const QString &s = m_items[i];
        const bool keyword = SqlAssist::isKeyword(s);
        const bool lit = i == m_highlighted;
        auto *row = new SuggestionRow(this, i);
        row->setFixedHeight(36);
        row->setStyleSheet(lit ? QStringLiteral("background: %1;").arg(css(withOpacity(c.primary, 0.14)))
                               : QStringLiteral("background: transparent;"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(10, 0, 10, 0);
        h->setSpacing(8);
        h->addWidget(Kit::iconTile(keyword ? QStringLiteral("code") : QStringLiteral("table_chart"),
                                   keyword ? c.primary : c.secondary, 13, 20, 5));
        QFont mono(AppTheme::robotoMonoFamily(), 12);
        mono.setBold(keyword || lit);
        auto *text = Kit::label(s, keyword || lit ? c.primary : c.onSurface, mono);
        text->setObjectName(QStringLiteral("cqSuggestionText"));
        h->addWidget(text, 1);
        h->addWidget(Kit::label(keyword ? QStringLiteral("keyword") : QStringLiteral("table"), c.onSurfaceVariant, Kit::pt(8)));
        m_rows->addWidget(row);
        row->show(); // at once: a click may come before the next turn of the loop
    }
}
