#include "presentation/screens/local_terminal/local_terminal_palette.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/local_terminal/local_terminal_dialogs.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace lterm {

namespace palette_detail {

// One 44-pixel row; a click takes its entry.
class PaletteRow : public QWidget {
public:
    PaletteRow(const PaletteItem &item, std::function<void()> onClick, QWidget *parent)
        : QWidget(parent), m_onClick(std::move(onClick)) {
        setObjectName(QStringLiteral("ltermPaletteRow"));
        setFixedHeight(PaletteDialog::kRowHeight);
        setCursor(Qt::PointingHandCursor);
        const auto &c = AppTheme::colors();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 0, 14, 0);
        row->setSpacing(12);
        row->addWidget(Kit::iconLabel(item.icon, item.color.isValid() ? item.color : c.onSurfaceVariant, 18, this));
        m_label = new ElidedLabel(item.label, this);
        m_label->setObjectName(QStringLiteral("ltermPaletteLabel"));
        Kit::applyStyle(m_label, c.onSurface, 13);
        row->addWidget(m_label, 1);
        if (!item.group.isEmpty()) {
            auto *group = Kit::label(item.group, c.onSurfaceVariant, 10, QFont::Normal, this);
            group->setObjectName(QStringLiteral("ltermPaletteGroup"));
            row->addWidget(group);
        }
    }
    void setHighlighted(bool on) {
        m_highlighted = on;
        QFont f = m_label->font();
        f.setBold(on);
        m_label->setFont(f);
        update();
    }
    bool highlighted() const { return m_highlighted; }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!m_highlighted) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::withOpacity(AppTheme::colors().primary, 0.12));
        p.drawRoundedRect(QRectF(rect()).adjusted(6, 2, -6, -2), 8, 8);
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onClick) m_onClick();
    }

private:
    std::function<void()> m_onClick;
    ElidedLabel *m_label = nullptr;
    bool m_highlighted = false;
};

} // namespace palette_detail
using namespace palette_detail;

QString PaletteItem::searchText() const { return (label + QLatin1Char(' ') + group + QLatin1Char(' ') + keywords).toLower(); }

QList<PaletteItem> filterPalette(const QList<PaletteItem> &all, const QString &query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return all;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList terms = q.split(blanks, Qt::SkipEmptyParts);
    QList<PaletteItem> out;
    for (const PaletteItem &item : all) {
        const QString text = item.searchText();
        if (std::all_of(terms.begin(), terms.end(), [&](const QString &t) { return text.contains(t); })) out << item;
    }
    return out;
}

PaletteDialog::PaletteDialog(QWidget *host, QList<PaletteItem> items, QFuture<QList<PaletteItem>> moreItems)
    : OverlayPanel(host, Placement::centred, QSize(560, 460), 0.5, 16), m_all(std::move(items)) {
    setObjectName(QStringLiteral("ltermPalette"));
    setEnterConfirms(false);
    const auto &c = AppTheme::colors();
    auto *content = new QWidget(body());
    content->setObjectName(QStringLiteral("ltermPaletteContent"));
    content->setFixedSize(560, 460);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);

    m_field = new QLineEdit(content);
    m_field->setObjectName(QStringLiteral("ltermPaletteField"));
    m_field->setPlaceholderText(tr_("lterm_palette_hint"));
    m_field->addAction(MaterialIcons::icon(QStringLiteral("bolt"), c.primary, 18), QLineEdit::LeadingPosition);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { border: none; padding: 8px 10px; font-size: 14px; color: %1; background: transparent; }")
                               .arg(AppTheme::css(c.onSurface)));
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        m_selected = 0;
        rebuildRows();
    });
    connect(m_field, &QLineEdit::returnPressed, this, &PaletteDialog::accept);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(8, 0, 8, 6);
    fieldRow->addWidget(m_field);
    column->addLayout(fieldRow);
    column->addWidget(Kit::divider(content));

    m_scroll = new QScrollArea(content);
    m_scroll->setObjectName(QStringLiteral("ltermPaletteList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_rows = new QWidget;
    m_rows->setAutoFillBackground(false);
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 4, 0, 4);
    m_rowLayout->setSpacing(0);
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(m_rows);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    m_empty = Kit::label(tr_("lterm_palette_empty"), c.onSurfaceVariant, 13, QFont::Normal, content);
    m_empty->setObjectName(QStringLiteral("ltermPaletteEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty, 1);

    column->addWidget(Kit::divider(content));
    QFont mono = AppTheme::monospaceFont(9);
    auto *keys = Kit::label(QStringLiteral("↑↓ · Enter · Esc"), c.onSurfaceVariant, mono, content);
    keys->setObjectName(QStringLiteral("ltermPaletteKeys"));
    keys->setContentsMargins(16, 6, 16, 0);
    column->addWidget(keys);
    bodyLayout()->addWidget(content);

    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(120);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_scroll->verticalScrollBar()->setValue(v.toInt()); });

    rebuildRows();
    // Late entries join the list as it stands: neither the query nor the highlight moves.
    moreItems.then(this, [this](const QList<PaletteItem> &more) {
        if (more.isEmpty()) return;
        m_all = m_all + more;
        rebuildRows();
    });
    QTimer::singleShot(0, m_field, [f = m_field] { f->setFocus(Qt::OtherFocusReason); });
}

void PaletteDialog::rebuildRows() {
    for (QWidget *w : m_rowWidgets) {
        w->hide();
        w->deleteLater(); // a row's own click may have started this
    }
    m_rowWidgets.clear();
    const QList<PaletteItem> shown = filtered();
    for (int i = 0; i < shown.size(); ++i) {
        auto *row = new PaletteRow(shown[i], [this, i] { choose(i); }, m_rows);
        m_rowLayout->insertWidget(i, row);
        m_rowWidgets << row;
    }
    m_scroll->setVisible(!shown.isEmpty());
    m_empty->setVisible(shown.isEmpty());
    restyleRows();
}

void PaletteDialog::restyleRows() {
    for (int i = 0; i < m_rowWidgets.size(); ++i) static_cast<PaletteRow *>(m_rowWidgets[i])->setHighlighted(i == m_selected);
}

void PaletteDialog::move(int step) {
    const int n = int(filtered().size());
    if (n == 0) return;
    m_selected = ((m_selected + step) % n + n) % n;
    restyleRows();
    if (!m_scroll->isVisible()) return;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int target = std::clamp(m_selected * kRowHeight - 2 * kRowHeight, 0, bar->maximum());
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

void PaletteDialog::accept() {
    const QList<PaletteItem> shown = filtered();
    if (m_selected >= 0 && m_selected < shown.size()) choose(m_selected);
}

void PaletteDialog::choose(int index) {
    const QList<PaletteItem> shown = filtered();
    if (index < 0 || index >= shown.size()) return;
    emit chosen(shown[index]);
    close();
}

bool PaletteDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Down: move(+1); return true;
        case Qt::Key_Up: move(-1); return true;
        default: break;
        }
    }
    return OverlayPanel::eventFilter(watched, event);
}

QFuture<std::optional<PaletteItem>> PaletteDialog::ask(QWidget *host, QList<PaletteItem> items, QFuture<QList<PaletteItem>> moreItems) {
    DialogAnswer<PaletteItem> answer;
    auto *dialog = new PaletteDialog(host, std::move(items), std::move(moreItems));
    connect(dialog, &PaletteDialog::chosen, dialog, [answer](const PaletteItem &item) { answer(item); });
    connect(dialog, &ModalOverlay::closed, dialog, [answer] { answer(std::nullopt); });
    dialog->open();
    return answer.promise->future();
}

} // namespace lterm
