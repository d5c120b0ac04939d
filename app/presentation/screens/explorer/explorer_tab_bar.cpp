#include "presentation/screens/explorer/explorer_tab_bar.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/explorer/explorer_ui.h"
#include "presentation/screens/explorer/explorer_workspace.h"
#include "presentation/widgets/kit/label.h"

const char *const ExplorerTabBar::kMimeType = "application/x-wrenfold-explorer-tab";

namespace {

struct Kind {
    QString icon;
    QColor color;
};

Kind kindOf(const ExplorerWorkspace::Tab &tab) {
    if (tab.isQuery) return {QStringLiteral("terminal"), ExplorerUi::kAmber};
    if (tab.isObjects) return {QStringLiteral("account_tree"), ExplorerUi::kCyan};
    return {QStringLiteral("table_rows"), AppTheme::colors().primary};
}

class TabItem : public QWidget {
public:
    TabItem(ExplorerWorkspace *screen, int position, const ExplorerWorkspace::Tab &tab, bool active, QWidget *parent)
        : QWidget(parent), m_screen(screen), m_position(position), m_active(active) {
        setObjectName(QStringLiteral("explorerTab"));
        setProperty("position", position);
        setProperty("title", tab.title());
        setAcceptDrops(true);
        setCursor(Qt::PointingHandCursor);
        const auto &c = AppTheme::colors();
        m_kind = kindOf(tab);
        setFixedHeight(ExplorerTabBar::kHeight);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 6, 0);
        row->setSpacing(6);
        const qreal dim = active ? 1.0 : 0.6;
        row->addWidget(Kit::iconLabel(m_kind.icon, AppTheme::withOpacity(m_kind.color, dim), 15, this), 0, Qt::AlignVCenter);
        auto *title = Kit::label(tab.title(), AppTheme::withOpacity(c.onSurface, active ? 1.0 : 0.65), Kit::pt(9),
                                 active ? 700 : 500, this);
        title->setMaximumWidth(200);
        row->addWidget(title, 0, Qt::AlignVCenter);
        m_close = new QPushButton(this);
        m_close->setObjectName(QStringLiteral("explorerTabClose"));
        m_close->setFixedSize(18, 18);
        m_close->setCursor(Qt::PointingHandCursor);
        m_close->setIcon(MaterialIcons::icon(QStringLiteral("close"), AppTheme::withOpacity(c.onSurfaceVariant, dim), 13));
        m_close->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; border-radius: 9px; }"
                                              "QPushButton:hover { background: %1; }")
                                   .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.1))));
        QObject::connect(m_close, &QPushButton::clicked, screen, [screen, position] { screen->closeTab(position); });
        row->addWidget(m_close, 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        if (m_active) p.fillRect(rect(), c.surface);
        if (m_active) p.fillRect(QRect(0, height() - 2, width(), 2), m_kind.color);
        if (m_dropHover) p.fillRect(QRect(0, 0, 2, height()), c.primary);
        p.fillRect(QRect(width() - 1, 8, 1, height() - 16), AppTheme::withOpacity(c.outlineVariant, 0.5));
    }
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton) m_pressPos = event->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        if (!(event->buttons() & Qt::LeftButton) || m_pressPos.isNull()) return;
        if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) return;
        m_pressPos = QPoint();
        startDrag();
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && !m_pressPos.isNull()) {
            m_pressPos = QPoint();
            m_screen->chooseTab(m_position);
        }
    }
    void contextMenuEvent(QContextMenuEvent *event) override { m_screen->showTabMenu(event->globalPos(), m_position); }
    void dragEnterEvent(QDragEnterEvent *event) override {
        if (!event->mimeData()->hasFormat(ExplorerTabBar::kMimeType)) return;
        if (event->mimeData()->data(ExplorerTabBar::kMimeType).toInt() == m_position) return;
        m_dropHover = true;
        update();
        event->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override {
        m_dropHover = false;
        update();
    }
    void dropEvent(QDropEvent *event) override {
        m_dropHover = false;
        const int dragged = event->mimeData()->data(ExplorerTabBar::kMimeType).toInt();
        event->acceptProposedAction();
        m_screen->reorderTab(dragged, m_position);
    }

private:
    void startDrag() {
        auto *mime = new QMimeData;
        mime->setData(ExplorerTabBar::kMimeType, QByteArray::number(m_position));
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        m_close->hide();
        QPixmap image = grab();
        m_close->show();
        drag->setPixmap(image);
        // The dragged tab shows faded in its place while the drag runs.
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.35);
        setGraphicsEffect(fade);
        QPointer<QWidget> self(this);
        drag->exec(Qt::MoveAction);
        if (self) setGraphicsEffect(nullptr);
    }

    ExplorerWorkspace *m_screen;
    int m_position;
    bool m_active;
    Kind m_kind;
    QPushButton *m_close;
    QPoint m_pressPos;
    bool m_dropHover = false;
};

} // namespace

ExplorerTabBar::ExplorerTabBar(ExplorerWorkspace *screen, QWidget *parent) : QScrollArea(parent), m_screen(screen) {
    setObjectName(QStringLiteral("explorerTabBar"));
    setFixedHeight(kHeight);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("explorerTabRow"));
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch();
    setWidget(m_row);
    connect(screen, &ExplorerWorkspace::stateChanged, this, &ExplorerTabBar::refresh);
    refresh();
}

QWidget *ExplorerTabBar::tabAt(int position) const {
    for (QWidget *w : m_row->findChildren<QWidget *>(QStringLiteral("explorerTab"), Qt::FindDirectChildrenOnly))
        if (w->property("position").toInt() == position) return w;
    return nullptr;
}

void ExplorerTabBar::refresh() {
    const auto &c = AppTheme::colors();
    QString signature = QString::number(m_screen->activeTabIndex()) + (c.dark ? QLatin1Char('d') : QLatin1Char('l'));
    for (const auto &t : m_screen->tabs()) signature += QLatin1Char('|') + QString::number(t.key) + t.title();
    if (signature == m_signature) return;
    m_signature = signature;
    setStyleSheet(QStringLiteral("#explorerTabBar, #explorerTabRow { background: %1; border-bottom: 1px solid %2; }")
                      .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.5))));
    while (m_layout->count() > 1) {
        QLayoutItem *item = m_layout->takeAt(0);
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const auto &tabs = m_screen->tabs();
    const int shown = tabs.isEmpty() ? -1 : qBound(0, m_screen->activeTabIndex(), int(tabs.size()) - 1);
    QWidget *active = nullptr;
    for (int i = 0; i < tabs.size(); ++i) {
        auto *item = new TabItem(m_screen, i, tabs[i], i == shown, m_row);
        if (i == shown) active = item;
        m_layout->insertWidget(i, item);
    }
    // Keep the shown tab in view when the row is wider than the bar.
    if (active)
        QTimer::singleShot(0, this, [this, guard = QPointer<QWidget>(active)] {
            if (guard) ensureWidgetVisible(guard, 24, 0);
        });
}
