#include "presentation/screens/explorer/explorer_ui.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"

namespace ExplorerUi {

using AppTheme::css;
using AppTheme::withOpacity;

QString localized(const QString &indonesian, const QString &english) {
    StoreRegistry *registry = StoreRegistry::current();
    if (!registry) return english;
    try {
        return registry->get<LocaleProvider>().languageCode() == QLatin1String("id") ? indonesian : english;
    } catch (const std::logic_error &) {
        return english;
    }
}

bool isStrongRed(const QColor &color) { return color.red() > 200 && color.green() < 120 && color.blue() < 120; }

QHBoxLayout *clippedRow(QWidget *parent, QWidget **holder) {
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"));
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    scroll->setMinimumWidth(0);
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch();
    scroll->setWidget(inner);
    QObject::connect(scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, scroll,
                     [scroll](int, int max) { scroll->horizontalScrollBar()->setValue(max); });
    *holder = scroll;
    return row;
}

MenuEntry popupItem(const QString &key, const QString &label, const QColor &color) {
    MenuEntry e;
    e.key = key;
    e.label = label;
    if (isStrongRed(color)) e.color = color;
    return e;
}

namespace {

// One popup row: label, optional icon and hint; 28 px high, 14 px side space.
class MenuRow : public QWidget {
public:
    MenuRow(const MenuEntry &entry, QWidget *parent) : QWidget(parent) {
        const auto &c = AppTheme::colors();
        setFixedHeight(entry.height);
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 0, 14, 0);
        row->setSpacing(8);
        const qreal dim = entry.enabled ? 1.0 : 0.3;
        const QColor text = withOpacity(entry.color.isValid() ? entry.color : c.onSurface, dim);
        if (!entry.icon.isEmpty()) {
            const QColor ic = entry.iconColor.isValid() ? entry.iconColor : text;
            row->addWidget(Kit::iconLabel(entry.icon, withOpacity(ic, dim), 15, this));
        }
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(Kit::label(entry.label, text, 13, QFont::Normal, this));
        if (!entry.subtitle.isEmpty())
            texts->addWidget(Kit::label(entry.subtitle, withOpacity(c.onSurfaceVariant, dim), 11, QFont::Normal, this));
        row->addLayout(texts, 1);
        if (!entry.hint.isEmpty())
            row->addWidget(Kit::label(entry.hint, withOpacity(c.onSurfaceVariant, 0.5), 12, QFont::Normal, this));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!isEnabled() || !underMouse()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(AppTheme::colors().onSurface, 0.08));
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 6, 6);
    }
};

} // namespace

QMenu *popupMenu(QWidget *parent, const QPoint &globalPos, const QList<MenuEntry> &entries,
                 std::function<void(const QString &)> onChoice, const QString &objectName, int minimumWidth, int radius) {
    const auto &c = AppTheme::colors();
    auto *menu = new QMenu(parent);
    menu->setObjectName(objectName);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu->setMinimumWidth(minimumWidth);
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: %3px; padding: 4px 0; }"
                                       "QMenu::separator { height: 1px; background: %2; margin: 4px 8px; }")
                            .arg(css(c.surfaceContainerHigh), css(withOpacity(c.outlineVariant, 0.6)))
                            .arg(radius));
    for (const MenuEntry &e : entries) {
        if (e.key.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        auto *action = new QWidgetAction(menu);
        action->setText(Kit::buttonText(e.label));
        action->setData(e.key);
        action->setEnabled(e.enabled);
        auto *row = new MenuRow(e, menu);
        row->setEnabled(e.enabled);
        action->setDefaultWidget(row);
        menu->addAction(action);
    }
    // The choice runs after the menu has closed, so a dialog it opens is not under the popup.
    auto chosen = std::make_shared<QString>();
    QObject::connect(menu, &QMenu::triggered, menu, [chosen](QAction *a) { *chosen = a->data().toString(); });
    QPointer<QWidget> owner(parent);
    QObject::connect(menu, &QMenu::aboutToHide, menu, [chosen, onChoice, owner] {
        QTimer::singleShot(0, [chosen, onChoice, owner] {
            if (!owner || chosen->isEmpty() || !onChoice) return;
            onChoice(*chosen);
        });
    });
    menu->popup(globalPos);
    return menu;
}

// --- sheet ---

namespace {

class SheetRow : public QPushButton {
public:
    SheetRow(const SheetEntry &e, QWidget *parent) : QPushButton(parent) {
        const auto &c = AppTheme::colors();
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setMinimumHeight(e.subtitle.isEmpty() ? 44 : 54);
        setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; text-align: left; }"
                                     "QPushButton:hover { background: %1; }")
                          .arg(css(withOpacity(c.onSurface, 0.06))));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(20, 6, 20, 6);
        row->setSpacing(14);
        row->addWidget(Kit::iconLabel(e.icon, e.iconColor.isValid() ? e.iconColor : c.onSurfaceVariant, 20, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *title =
            Kit::label(e.title, e.titleColor.isValid() ? e.titleColor : c.onSurface, Kit::pt(10.5), e.titleWeight, this);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(title);
        if (!e.subtitle.isEmpty()) {
            auto *sub =
                Kit::label(e.subtitle, e.subtitleColor.isValid() ? e.subtitleColor : c.onSurfaceVariant, Kit::pt(8.5), 400, this);
            sub->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(sub);
        }
        row->addLayout(texts, 1);
    }
};

} // namespace

Sheet::Sheet(QWidget *host, const QString &icon, const QString &title, const QList<SheetEntry> &entries,
             std::function<void(const QString &)> onChoice)
    : OverlayPanel(host, Placement::bottomSheet, QSize(560, 0), 0.9, 16), m_onChoice(std::move(onChoice)) {
    const auto &c = AppTheme::colors();
    QWidget *panel = body();
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 10, 0, 14);
    column->setSpacing(0);
    auto *handle = new QWidget(panel);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(css(withOpacity(c.onSurfaceVariant, 0.4))));
    column->addWidget(handle, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 20, 10);
    header->setSpacing(10);
    header->addWidget(Kit::iconLabel(icon, c.primary, 20, panel));
    auto *name = Kit::label(title, c.onSurface, Kit::pt(11.5), 700, panel);
    name->setObjectName(QStringLiteral("sheetTitle"));
    name->setTextInteractionFlags(Qt::NoTextInteraction);
    name->setMinimumWidth(10);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(name, 1);
    column->addLayout(header);
    const QColor rule = withOpacity(c.outlineVariant, 0.6);
    column->addWidget(Kit::divider(panel, rule));
    for (const SheetEntry &e : entries) {
        if (e.key.isEmpty()) {
            column->addWidget(Kit::divider(panel, rule));
            continue;
        }
        m_keys << e.key;
        auto *row = new SheetRow(e, panel);
        row->setObjectName(QStringLiteral("sheetEntry_") + e.key);
        const QString key = e.key;
        connect(row, &QPushButton::clicked, this, [this, key] { choose(key); });
        column->addWidget(row);
    }
    bodyLayout()->addLayout(column);
    setFitContent(true);
    setObjectName(QStringLiteral("explorerSheet"));
}

QStringList Sheet::keys() const { return m_keys; }

void Sheet::choose(const QString &key) {
    auto onChoice = m_onChoice;
    close();
    if (onChoice) onChoice(key);
}

} // namespace ExplorerUi
