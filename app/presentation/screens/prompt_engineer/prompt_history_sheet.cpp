#include "presentation/screens/prompt_engineer/prompt_history_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/prompt_engineer/prompt_wizard_host.h"
#include "presentation/screens/prompt_engineer/prompt_history.h"
#include "presentation/screens/prompt_engineer/prompt_ui.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

// The text laid out in at most two lines of `width`, the second cut with an ellipsis.
QString twoLines(const QString &text, const QFont &font, int width) {
    if (width <= 0) return text;
    const QString flat = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(flat, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return flat;
    }
    first.setLineWidth(width);
    const int rest = first.textStart() + first.textLength();
    layout.endLayout();
    if (rest >= flat.size()) return flat;
    const QString second = QFontMetrics(font).elidedText(flat.mid(rest), Qt::ElideRight, width);
    return flat.left(rest) + QLatin1Char('\n') + second;
}

// Keeps a preview label at two lines of its current width.
class TwoLineFit : public QObject {
public:
    TwoLineFit(QLabel *label, QString text) : QObject(label), m_label(label), m_text(std::move(text)) {
        label->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_label && event->type() == QEvent::Resize)
            m_label->setText(twoLines(m_text, m_label->font(), m_label->contentsRect().width()));
        return false;
    }

private:
    QLabel *m_label;
    QString m_text;
};

// A row that opens its prompt when pressed anywhere but on its buttons.
class HistoryRow : public QWidget {
public:
    HistoryRow(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

PromptHistorySheet::PromptHistorySheet(PromptWizardHost &screen, QWidget *host)
    : OverlayPanel(host, Placement::bottomSheet, QSize(PromptWizardHost::kBodyWidth, 4000), kHeight), m_screen(screen) {
    setObjectName(QStringLiteral("peHistorySheet"));
    const auto &c = AppTheme::colors();
    QVBoxLayout *col = bodyLayout();
    col->setContentsMargins(20, 16, 20, 12);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(Kit::iconLabel(QStringLiteral("history"), PromptUi::accent(), 22, body()));
    head->addWidget(Kit::label(tr_("pe_history"), c.onSurface, Kit::labelFont(17, QFont::Bold), body()), 1);
    col->addLayout(head);

    auto *scroll = new QScrollArea(body());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows sit on the sheet's own colour.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    col->addWidget(scroll, 1);

    connect(&screen.history(), &PromptHistory::changed, this, &PromptHistorySheet::fill);
    fill();
}

QList<QWidget *> PromptHistorySheet::rows() const {
    QList<QWidget *> out;
    for (int i = 0; i < m_list->count(); ++i)
        if (QWidget *w = m_list->itemAt(i)->widget(); w && w->objectName() == QLatin1String("peHistoryRow") && !w->isHidden())
            out << w;
    return out;
}

void PromptHistorySheet::fill() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_list);
    QWidget *list = m_list->parentWidget();
    const QList<SavedPrompt> &prompts = m_screen.history().prompts();
    if (prompts.isEmpty()) {
        auto *empty = Kit::label(tr_("pe_no_history"), c.onSurfaceVariant, 14, QFont::Normal, list);
        empty->setObjectName(QStringLiteral("peNoHistory"));
        empty->setAlignment(Qt::AlignCenter);
        m_list->addSpacing(40);
        m_list->addWidget(empty);
        m_list->addStretch(1);
        return;
    }
    for (qsizetype i = 0; i < prompts.size(); ++i) {
        const SavedPrompt p = prompts[i];
        if (i > 0) m_list->addWidget(Kit::divider(list));
        auto *row = new HistoryRow(
            [this, p] {
                m_screen.openSaved(p);
                close();
            },
            list);
        row->setObjectName(QStringLiteral("peHistoryRow"));
        row->setProperty("promptId", p.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 10, 0, 10);
        line->setSpacing(6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto *title = Kit::styled(new ElidedLabel(p.title.isEmpty() ? p.goal : p.title, row), c.onSurface, 14, QFont::DemiBold);
        title->setObjectName(QStringLiteral("peHistoryTitle"));
        texts->addWidget(title);
        auto *preview = Kit::paragraph(p.prompt, c.onSurfaceVariant, 12, QFont::Normal, row);
        preview->setObjectName(QStringLiteral("peHistoryPreview"));
        preview->setMinimumWidth(1);
        preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        new TwoLineFit(preview, p.prompt);
        texts->addWidget(preview);
        line->addLayout(texts, 1);
        auto *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, tr_("pe_copy"), 18, row);
        copy->setObjectName(QStringLiteral("peHistoryCopy"));
        connect(copy, &QPushButton::clicked, this, [this, text = p.prompt] { m_screen._copy(text, tr_("pe_copied")); });
        line->addWidget(copy);
        auto *remove = Kit::iconButton(QStringLiteral("delete_outline"), c.error, QString(), 18, row);
        remove->setObjectName(QStringLiteral("peHistoryDelete"));
        connect(remove, &QPushButton::clicked, this, [this, id = p.id] { m_screen._deleteSaved(id); });
        line->addWidget(remove);
        m_list->addWidget(row);
    }
    m_list->addStretch(1);
}
