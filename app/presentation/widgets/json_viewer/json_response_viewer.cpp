#include "presentation/widgets/json_viewer/json_response_viewer.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <functional>

#include "core/theme/app_theme.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/json_viewer/json_text_view.h"
#include "presentation/widgets/json_viewer/json_tree_view.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

// "Tree", "Pretty", "Raw": the chosen segment carries a tint of the primary colour that slides
// to a newly chosen one in 140 ms.
class JsonModeSegments : public QWidget {
public:
    explicit JsonModeSegments(std::function<void(JsonViewMode)> onPick, QWidget *parent = nullptr)
        : QWidget(parent), m_onPick(std::move(onPick)) {
        setObjectName(QStringLiteral("jsonModeSegments"));
        setCursor(Qt::PointingHandCursor);
        m_font = Kit::labelFont(11, QFont::Medium);
        m_bold = Kit::labelFont(11, QFont::Bold);
        const QFontMetrics fm(m_bold);
        m_segment = 0;
        for (const QString &l : labels()) m_segment = std::max(m_segment, fm.horizontalAdvance(l) + 18);
        setFixedSize(m_segment * 3 + 4, 26);
        m_slide.setDuration(140);
        connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_x = v.toReal();
            update();
        });
    }
    void setMode(JsonViewMode mode) {
        const int index = int(mode);
        if (index == m_index) return;
        const qreal from = m_x;
        m_index = index;
        if (isVisible()) {
            m_slide.stop();
            m_slide.setStartValue(from);
            m_slide.setEndValue(qreal(index * m_segment));
            m_slide.start();
        } else {
            m_x = index * m_segment;
        }
        update();
    }
    static QStringList labels() { return {QStringLiteral("Tree"), QStringLiteral("Pretty"), QStringLiteral("Raw")}; }
    // The centre of a segment (tests click there).
    QPoint centreOf(JsonViewMode mode) const { return QPoint(2 + int(mode) * m_segment + m_segment / 2, height() / 2); }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.outlineVariant, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(c.primary, 0.12));
        p.drawRoundedRect(QRectF(2 + m_x, 2, m_segment, height() - 4), 5, 5);
        const QStringList l = labels();
        for (int i = 0; i < 3; ++i) {
            const bool on = i == m_index;
            p.setFont(on ? m_bold : m_font);
            p.setPen(on ? c.primary : c.onSurfaceVariant);
            p.drawText(QRect(2 + i * m_segment, 0, m_segment, height()), Qt::AlignCenter, l[i]);
        }
    }
    void mousePressEvent(QMouseEvent *event) override {
        const int i = std::clamp(int((event->position().x() - 2) / m_segment), 0, 2);
        m_onPick(JsonViewMode(i));
    }

private:
    std::function<void(JsonViewMode)> m_onPick;
    QFont m_font, m_bold;
    int m_segment = 56;
    int m_index = 0;
    qreal m_x = 0;
    QVariantAnimation m_slide;
};

JsonResponseViewer::JsonResponseViewer(const QString &body, QWidget *trailing, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("jsonResponseViewer"));
    const auto &c = AppTheme::colors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("jsonToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);

    m_toolbarModes = new QWidget(bar);
    auto *modes = new QHBoxLayout(m_toolbarModes);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(2);
    m_segments = new JsonModeSegments([this](JsonViewMode m) { setMode(m); }, m_toolbarModes);
    modes->addWidget(m_segments);
    modes->addSpacing(4);
    m_expandAll =
        Kit::iconButton(QStringLiteral("unfold_more"), c.onSurfaceVariant, QStringLiteral("Expand all"), 16, m_toolbarModes);
    m_expandAll->setObjectName(QStringLiteral("jsonExpandAll"));
    m_collapseAll =
        Kit::iconButton(QStringLiteral("unfold_less"), c.onSurfaceVariant, QStringLiteral("Collapse all"), 16, m_toolbarModes);
    m_collapseAll->setObjectName(QStringLiteral("jsonCollapseAll"));
    connect(m_expandAll, &QPushButton::clicked, this, &JsonResponseViewer::expandAll);
    connect(m_collapseAll, &QPushButton::clicked, this, &JsonResponseViewer::collapseAll);
    modes->addWidget(m_expandAll);
    modes->addWidget(m_collapseAll);
    row->addWidget(m_toolbarModes);

    m_notJson = Kit::badge(QStringLiteral("Bukan JSON"), c.onSurfaceVariant, 11, QFont::DemiBold, {.radius = 6, .padY = 2}, bar);
    m_notJson->setObjectName(QStringLiteral("jsonNotJsonBadge"));
    row->addWidget(m_notJson);

    m_searchButton = Kit::iconButton(QStringLiteral("search"), c.onSurfaceVariant, QStringLiteral("Cari di response"), 16, bar);
    m_searchButton->setObjectName(QStringLiteral("jsonSearchButton"));
    connect(m_searchButton, &QPushButton::clicked, this, [this] { setSearchOpen(!m_searchOpen); });
    row->addWidget(m_searchButton);

    m_searchField = new QLineEdit(bar);
    m_searchField->setObjectName(QStringLiteral("jsonSearchField"));
    m_searchField->setFixedSize(190, 28);
    QFont mono = AppTheme::monospaceFont();
    mono.setPixelSize(12);
    m_searchField->setFont(mono);
    m_searchField->setPlaceholderText(QStringLiteral("key atau value…"));
    m_searchField->setFrame(false);
    m_searchField->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: %1; border-radius: 6px; padding: 0 8px; color: %2; }")
            .arg(css(withOpacity(c.onSurface, 0.05)), css(c.onSurface)));
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model.runSearch(text);
        rebuild();
    });
    row->addWidget(m_searchField);
    m_matchCount = Kit::label(QString(), c.onSurfaceVariant, 11, QFont::Medium, bar);
    m_matchCount->setObjectName(QStringLiteral("jsonMatchCount"));
    row->addSpacing(4);
    row->addWidget(m_matchCount);

    row->addStretch(1);
    m_largeIcon = Kit::iconLabel(QStringLiteral("speed"), QColor::fromRgba(0xFFF59E0B), 16, bar);
    m_largeIcon->setObjectName(QStringLiteral("jsonLargeIcon"));
    m_largeIcon->setToolTip(QStringLiteral("Response besar — node ditutup dulu supaya ringan"));
    row->addWidget(m_largeIcon);
    if (trailing) {
        trailing->setParent(bar);
        row->addWidget(trailing);
    }
    column->addWidget(bar);
    column->addWidget(Kit::divider(this));

    m_stack = new QStackedWidget(this);
    m_tree = new JsonTreeView(m_stack);
    m_text = new JsonTextView(m_stack);
    m_empty = Kit::label(QStringLiteral("(body kosong)"), c.onSurfaceVariant, 12, QFont::Normal, m_stack);
    m_empty->setObjectName(QStringLiteral("jsonEmptyBody"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_tree);
    m_stack->addWidget(m_text);
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);

    connect(m_tree, &JsonTreeView::toggleRequested, this, &JsonResponseViewer::toggleRow);
    connect(m_tree, &JsonTreeView::copyValueRequested, this, &JsonResponseViewer::copyValue);
    connect(m_tree, &JsonTreeView::copyPathRequested, this, &JsonResponseViewer::copyPath);

    m_model.setBody(body);
    rebuild();
}

void JsonResponseViewer::setBody(const QString &body) {
    if (!m_model.setBody(body)) return;
    {
        const QSignalBlocker quiet(m_searchField);
        m_searchField->clear();
    }
    rebuild();
}

void JsonResponseViewer::setMode(JsonViewMode mode) {
    if (!m_model.isJson()) return; // no mode can be chosen for a body that is not JSON
    m_model.setMode(mode);
    rebuild();
}

void JsonResponseViewer::expandAll() {
    m_model.expandAll();
    rebuild();
}

void JsonResponseViewer::collapseAll() {
    m_model.collapseAll();
    rebuild();
}

void JsonResponseViewer::setSearchOpen(bool open) {
    if (open == m_searchOpen) return;
    m_searchOpen = open;
    if (open) {
        rebuild();
        QTimer::singleShot(0, m_searchField, [field = m_searchField] { field->setFocus(); });
        return;
    }
    {
        const QSignalBlocker quiet(m_searchField);
        m_searchField->clear();
    }
    m_model.runSearch(QString());
    rebuild();
}

void JsonResponseViewer::toggleRow(int row) {
    const auto &rows = m_tree->rows();
    if (row < 0 || row >= rows.size() || !rows[row].isOpening()) return;
    m_model.toggle(rows[row].path);
    refreshTree();
}

void JsonResponseViewer::copyPath(int row) {
    const auto &rows = m_tree->rows();
    if (row < 0 || row >= rows.size()) return;
    QApplication::clipboard()->setText(rows[row].path);
    toast(QStringLiteral("Path disalin: ") + rows[row].path);
}

void JsonResponseViewer::copyValue(int row) {
    const auto &rows = m_tree->rows();
    if (row < 0 || row >= rows.size()) return;
    QApplication::clipboard()->setText(m_model.copyValueText(rows[row].path));
    toast(QStringLiteral("Value disalin"));
}

QString JsonResponseViewer::matchText() const { return m_matchCount->text(); }

void JsonResponseViewer::toast(const QString &message) { FloatingMessage::show(this, message, 1200); }

void JsonResponseViewer::refreshTree() { m_tree->setRows(m_model.buildRows(), m_model.query()); }

void JsonResponseViewer::rebuild() {
    const auto &c = AppTheme::colors();
    const bool json = m_model.isJson();
    const bool tree = json && m_model.mode() == JsonViewMode::tree;
    m_toolbarModes->setVisible(json);
    m_segments->setMode(m_model.mode());
    m_expandAll->setVisible(tree);
    m_collapseAll->setVisible(tree);
    m_notJson->setVisible(!json);
    m_searchButton->setVisible(tree);
    Kit::setButtonIcon(m_searchButton, QStringLiteral("search"), m_searchOpen ? c.primary : c.onSurfaceVariant, 16);
    m_searchField->setVisible(tree && m_searchOpen);
    const bool counting = tree && m_searchOpen && !m_model.query().isEmpty();
    m_matchCount->setVisible(counting);
    m_matchCount->setText(counting ? QString::number(m_model.matchCount()) + QStringLiteral(" cocok") : QString());
    Kit::setTextColor(m_matchCount, m_model.matchCount() == 0 ? c.error : c.onSurfaceVariant);
    m_largeIcon->setVisible(m_model.large() && tree);

    if (tree) {
        refreshTree();
        m_stack->setCurrentWidget(m_tree);
        return;
    }
    const bool raw = m_model.mode() == JsonViewMode::raw;
    const QString &text = raw ? m_model.body() : m_model.prettyText();
    if (text.isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    m_text->showText(text, !raw && json);
    m_stack->setCurrentWidget(m_text);
}
