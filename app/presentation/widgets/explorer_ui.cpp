#include "presentation/widgets/explorer_ui.h"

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
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/locale_provider.h"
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

void setButtonIcon(QPushButton *button, const QString &icon, const QColor &color, int size) {
    button->setIcon(MaterialIcons::icon(icon, color, size));
    button->setIconSize(QSize(size, size));
}

QPushButton *pill(const QColor &color, const QString &icon, const QString &text, qreal tint, qreal border, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) setButtonIcon(b, icon, color, 13);
    QFont f = b->font();
    f.setPointSizeF(7.5);
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    b->setFont(f);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                    " padding: 3px 9px; }"
                                    "QPushButton:hover { background: %4; }")
                         .arg(css(color), css(withOpacity(color, tint)), css(withOpacity(color, border)),
                              css(withOpacity(color, tint + 0.08))));
    return b;
}

QPushButton *filledButton(const QColor &color, const QString &icon, const QString &text, QWidget *parent) {
    const bool amber = color == kAmber;
    const QColor fg = amber ? QColor(Qt::black) : QColor(Qt::white);
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) setButtonIcon(b, icon, fg, 16);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 9px;"
                                    " padding: 8px 16px; font-weight: 600; }"
                                    "QPushButton:disabled { color: %3; background: %4; }")
                         .arg(css(fg), css(color), css(withOpacity(fg, 0.6)), css(withOpacity(color, 0.35))));
    return b;
}

QPushButton *textButton(const QString &text, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 8px 14px;"
                                    " font-weight: 600; border-radius: 9px; }"
                                    "QPushButton:hover { background: %2; }"
                                    "QPushButton:disabled { color: %3; }")
                         .arg(css(c.primary), css(withOpacity(c.primary, 0.08)), css(withOpacity(c.onSurface, 0.35))));
    return b;
}

QPushButton *iconButton(const QString &icon, const QColor &color, const QString &tooltip, int size, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *b = new QPushButton(parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tooltip);
    setButtonIcon(b, icon, color, size);
    b->setFixedSize(size + 14, size + 14);
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: %1px; }"
                                    "QPushButton:hover { background: %2; }")
                         .arg((size + 14) / 2)
                         .arg(css(withOpacity(c.onSurface, 0.08))));
    return b;
}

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
        action->setText(e.label);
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
    : ModalOverlay(host), m_onChoice(std::move(onChoice)) {
    const auto &c = AppTheme::colors();
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("sheetPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#sheetPanel { background: %1; border-top-left-radius: 16px;"
                                        " border-top-right-radius: 16px; }")
                             .arg(css(c.surfaceContainerHigh)));
    auto *column = new QVBoxLayout(panel);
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
    setPanel(panel);
    setObjectName(QStringLiteral("explorerSheet"));
}

QStringList Sheet::keys() const { return m_keys; }

void Sheet::choose(const QString &key) {
    auto onChoice = m_onChoice;
    close();
    if (onChoice) onChoice(key);
}

QRect Sheet::panelGeometry(const QRect &area) const {
    const int width = qMin(area.width(), 560);
    const int height = qMin(panel() ? panel()->sizeHint().height() : 300, int(area.height() * 0.9));
    return QRect(area.left() + (area.width() - width) / 2, area.bottom() - height + 1, width, height);
}

void Sheet::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    ModalOverlay::keyPressEvent(event);
}

// --- dialog ---

Dialog::Dialog(QWidget *host, int width, const QString &objectName) : ModalOverlay(host), m_width(width) {
    const auto &c = AppTheme::colors();
    setObjectName(objectName);
    m_card = new QWidget;
    m_card->setObjectName(QStringLiteral("dialogCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(QStringLiteral("#dialogCard { background: %1; border-radius: 16px; border: 1px solid %2; }")
                              .arg(css(c.surfaceContainerHigh), css(withOpacity(c.outlineVariant, 0.5))));
    m_outer = new QVBoxLayout(m_card);
    m_outer->setContentsMargins(22, 20, 22, 16);
    m_outer->setSpacing(14);
    auto *scroll = new QScrollArea(m_card);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(12);
    bodyColumn->addLayout(m_content);
    bodyColumn->addStretch();
    scroll->setWidget(body);
    m_scroll = scroll;
    m_body = body;
    // The card follows its content: fields, previews and error boxes come and go.
    body->installEventFilter(this);
    m_outer->addWidget(scroll, 1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    m_actions->addStretch();
    m_outer->addLayout(m_actions);
    setPanel(m_card);
}

QHBoxLayout *Dialog::setTitle(const QString &icon, const QString &title, const QColor &color) {
    const auto &c = AppTheme::colors();
    const QColor col = color.isValid() ? color : c.onSurface;
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    if (!icon.isEmpty()) row->addWidget(Kit::iconLabel(icon, color.isValid() ? color : c.primary, 22, m_card));
    auto *t = Kit::label(title, col, Kit::pt(12.5), 700, m_card);
    t->setObjectName(QStringLiteral("dialogTitle"));
    t->setWordWrap(true);
    row->addWidget(t, 1);
    m_outer->insertLayout(0, row);
    return row;
}

QLabel *Dialog::addTintedBox(const QString &text, const QColor &color, const QString &icon) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("tintedBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#tintedBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(css(withOpacity(color, 0.10)), css(withOpacity(color, 0.30))));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    if (!icon.isEmpty()) row->addWidget(Kit::iconLabel(icon, color, 18, box), 0, Qt::AlignTop);
    auto *l = Kit::label(text, c.onSurface, Kit::pt(9.5), 400, box);
    l->setObjectName(QStringLiteral("dialogMessage"));
    l->setWordWrap(true);
    row->addWidget(l, 1);
    m_content->addWidget(box);
    return l;
}

QRect Dialog::panelGeometry(const QRect &area) const {
    int width = m_widthRule ? m_widthRule(area.width()) : m_width;
    width = qMin(width, area.width() - 24);
    int height;
    if (m_fixedHeightFraction > 0) {
        height = int(area.height() * m_fixedHeightFraction);
    } else {
        const int bodyWidth = width - m_outer->contentsMargins().left() - m_outer->contentsMargins().right();
        const int body = m_body->hasHeightForWidth() ? m_body->heightForWidth(bodyWidth) : m_body->sizeHint().height();
        // The scroll area's share as the card's layout counts it (its own size hint can be 0
        // while the layout reserves its minimum size).
        const QLayoutItem *scrollItem = m_outer->itemAt(m_outer->indexOf(m_scroll));
        const int chrome = m_card->sizeHint().height() - (scrollItem ? scrollItem->sizeHint().height() : 0);
        height = qMin(chrome + body + 6, int(area.height() * m_heightFraction));
    }
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height);
}

bool Dialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_body && event->type() == QEvent::LayoutRequest) QTimer::singleShot(0, this, [this] { relayout(); });
    return ModalOverlay::eventFilter(watched, event);
}

void Dialog::mousePressEvent(QMouseEvent *event) {
    if (!m_dismissible) {
        event->accept();
        return;
    }
    ModalOverlay::mousePressEvent(event);
}

void Dialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && m_dismissible) {
        close();
        return;
    }
    ModalOverlay::keyPressEvent(event);
}

} // namespace ExplorerUi
