#include "presentation/screens/shell/topbar/topbar_capsule.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"

void addTopbarPopupHeader(QVBoxLayout *column, QLabel *icon, QLabel *title, const QString &fullViewName, const QString &tooltip,
                          std::function<void()> onFullView) {
    QWidget *popup = column->parentWidget();
    auto *header = new QHBoxLayout;
    header->addWidget(icon);
    header->addWidget(title, 1);
    auto *full = new QToolButton(popup);
    full->setObjectName(fullViewName);
    full->setAutoRaise(true);
    full->setToolTip(tooltip);
    full->setIcon(MaterialIcons::icon(QStringLiteral("open_in_new"), AppTheme::colors().onSurfaceVariant, 16));
    QObject::connect(full, &QToolButton::clicked, popup, [onFullView = std::move(onFullView)] { onFullView(); });
    header->addWidget(full);
    column->addLayout(header);
    column->addWidget(Kit::divider(popup));
}

QFont tabularFont(QFont font) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    font.setFeature(QFont::Tag("tnum"), 1);
#endif
    return font;
}

TopbarCapsule::TopbarCapsule(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(9, 4, 10, 4);
    row->setSpacing(5);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(14, 14);
    row->addWidget(m_icon);
    m_text = Kit::label(QString(), Qt::black, Kit::pt(11.5 * 0.75), 700, this);
    m_text->setObjectName(QStringLiteral("capsuleText"));
    m_text->setFont(tabularFont(m_text->font()));
    row->addWidget(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TopbarCapsule::setLook(const Look &look) {
    m_look = look;
    m_icon->setPixmap(MaterialIcons::pixmap(look.icon, look.iconColor, 14, devicePixelRatioF()));
    m_text->setText(look.text);
    Kit::setTextColor(m_text, look.textColor);
    update();
}

QString TopbarCapsule::text() const { return m_text->text(); }

void TopbarCapsule::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, m_look.fill);
    p.setPen(QPen(m_look.border, 1));
    p.drawPath(path);
}

void TopbarCapsule::mousePressEvent(QMouseEvent *e) { e->accept(); }

void TopbarCapsule::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT clicked();
}

TopbarPopupFrame::TopbarPopupFrame(QWidget *anchor, int width)
    : QFrame(anchor, Qt::Popup | Qt::FramelessWindowHint), m_anchor(anchor) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(width);
}

void TopbarPopupFrame::showUnderAnchor() {
    adjustSize();
    QPoint at = m_anchor->mapToGlobal(QPoint(0, m_anchor->height() + 6));
    if (QScreen *screen = m_anchor->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
}

TopbarPopupFrame *TopbarPopupFrame::open(QWidget *anchor, int width, const QString &objectName, std::function<void()> onFullView,
                                         const Builder &build) {
    auto *frame = new TopbarPopupFrame(anchor, width);
    frame->setObjectName(objectName);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<TopbarPopupFrame> guard = frame;
    layout->addWidget(build(
        [guard, onFullView = std::move(onFullView)] {
            if (guard) guard->close();
            if (onFullView) onFullView();
        },
        frame));
    frame->showUnderAnchor();
    return frame;
}

void TopbarPopupFrame::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    p.fillPath(path, c.surface);
    p.setPen(QPen(c.outlineVariant, 1));
    p.drawPath(path);
}
