#include "presentation/screens/rest_client/rest_request_row.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/rest_client/rest_tree_host.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::withOpacity;

RestRequestRow::RestRequestRow(const ApiRequest &request, ApiWorkspaceProvider &store, RestTreeHost *screen, QWidget *parent)
    : QWidget(parent), m_request(request), m_store(store), m_screen(screen) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("restRequestRow_") + request.id);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(42);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(request.folderId ? 30 : 18, 2, 2, 2);
    row->setSpacing(8);
    const QColor color = QColor::fromRgba(ApiRequest::methodColor(request.method));
    Kit::BadgeLook look;
    look.tint = 0.14;
    auto *badge = Kit::badge(badgeText(request.method), color, 9, QFont::Bold, look, this);
    badge->setObjectName(QStringLiteral("restRequestBadge"));
    badge->setFixedSize(44, 20);
    badge->setAlignment(Qt::AlignCenter);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *name = Kit::label(request.name, c.onSurface, 12, QFont::DemiBold, this);
    name->setObjectName(QStringLiteral("restRequestName"));
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name);
    auto *url = Kit::label(request.url, c.onSurfaceVariant, AppTheme::monospaceFont(8.5), this);
    url->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(url);
    row->addLayout(texts, 1);
    auto *more = Kit::iconButton(QStringLiteral("more_horiz"), withOpacity(c.onSurfaceVariant, 0.6), QString(), 14, this);
    more->setObjectName(QStringLiteral("restRequestMenu"));
    connect(more, &QPushButton::clicked, this, [this, more] {
        const auto &c = AppTheme::colors();
        QMenu menu(more);
        menu.setMinimumWidth(160);
        for (const auto &[value, label] : menuEntries(m_request, m_store)) {
            QString icon = QStringLiteral("drive_file_move");
            QColor color = c.onSurfaceVariant;
            if (value == QLatin1String("add_example")) {
                icon = QStringLiteral("bookmark_add");
                color = RestStyle::kAccent;
            } else if (value == QLatin1String("move_root")) {
                icon = QStringLiteral("vertical_align_top");
            } else if (value == QLatin1String("delete")) {
                icon = QStringLiteral("delete");
                color = c.error;
            }
            QAction *a = menu.addAction(MaterialIcons::icon(icon, color, 18), label);
            a->setData(value);
            if (value == QLatin1String("add_example")) menu.addSeparator();
        }
        if (QAction *chosen = menu.exec(more->mapToGlobal(QPoint(0, more->height())))) {
            const QString value = chosen->data().toString();
            QTimer::singleShot(0, this, [this, value] { runMenuAction(value); });
        }
    });
    row->addWidget(more);
}

QString RestRequestRow::badgeText(const QString &method) {
    return method.size() > 4 ? method.left(4) : method;
}

QList<QPair<QString, QString>> RestRequestRow::menuEntries(const ApiRequest &request, const ApiWorkspaceProvider &store) {
    QList<QPair<QString, QString>> out;
    out.append({QStringLiteral("add_example"), tr_("rest_add_example")});
    if (request.folderId) {
        const auto folder = store.folderById(*request.folderId);
        if (folder && folder->parentFolderId) {
            const auto parent = store.folderById(*folder->parentFolderId);
            out.append({QStringLiteral("move_parent"), tr_("rest_to_folder") + QStringLiteral(": ") + (parent ? parent->name : tr_("rest_parent"))});
        }
        out.append({QStringLiteral("move_root"), tr_("rest_move_to_root")});
    }
    out.append({QStringLiteral("delete"), tr_("rest_delete_request")});
    return out;
}

void RestRequestRow::runMenuAction(const QString &value) {
    if (value == QLatin1String("add_example")) {
        if (m_screen) m_screen->addExampleFromTree(m_request);
    } else if (value == QLatin1String("move_parent") && m_request.folderId) {
        const auto folder = m_store.folderById(*m_request.folderId);
        m_store.moveRequestToFolder(m_request.id, folder ? folder->parentFolderId : std::nullopt);
    } else if (value == QLatin1String("move_root")) {
        m_store.moveRequestToFolder(m_request.id, std::nullopt);
    } else if (value == QLatin1String("delete")) {
        m_store.deleteRequest(m_request.id);
    }
}

void RestRequestRow::mousePressEvent(QMouseEvent *event) {
    m_pressed = event->button() == Qt::LeftButton;
    m_press = event->position().toPoint();
}

void RestRequestRow::mouseMoveEvent(QMouseEvent *event) {
    if (!m_pressed || (event->position().toPoint() - m_press).manhattanLength() < QApplication::startDragDistance()) return;
    m_pressed = false;
    startDrag();
}

void RestRequestRow::mouseReleaseEvent(QMouseEvent *event) {
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click && m_screen) {
        RestHostRef screen(m_screen);
        const ApiRequest request = m_request;
        QTimer::singleShot(0, screen.widget(), [screen, request] {
            if (screen) screen->loadSavedRequest(request);
        });
    }
}

void RestRequestRow::startDrag() {
    const auto &c = AppTheme::colors();
    const QColor color = RestStyle::methodColor(m_request.method);
    const qreal dpr = devicePixelRatioF();
    QPixmap card(QSize(200, 36) * dpr);
    card.setDevicePixelRatio(dpr);
    card.fill(Qt::transparent);
    {
        QPainter p(&card);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withOpacity(color, 0.6), 1.5));
        p.setBrush(c.surface);
        p.drawRoundedRect(QRectF(1, 1, 198, 34), 8, 8);
        QFont bold = Kit::labelFont(11, QFont::Bold);
        p.setFont(bold);
        p.setPen(color);
        const int w = QFontMetrics(bold).horizontalAdvance(m_request.method);
        p.drawText(QRect(10, 0, w, 36), Qt::AlignVCenter, m_request.method);
        QFont body = Kit::bodyFont(12);
        p.setFont(body);
        p.setPen(c.onSurface);
        const int x = 18 + w;
        p.drawText(QRect(x, 0, 190 - x, 36), Qt::AlignVCenter, QFontMetrics(body).elidedText(m_request.name, Qt::ElideRight, 190 - x));
    }
    QPointer<RestRequestRow> self(this);
    auto *fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0.3);
    setGraphicsEffect(fade);
    auto *data = new QMimeData;
    data->setData(kRestRequestMime, m_request.id.toUtf8());
    // Owned by the window: a tree rebuilt during the drag does not take it along.
    auto *drag = new QDrag(window());
    drag->setMimeData(data);
    drag->setPixmap(card);
    drag->setHotSpot(QPoint(qBound(0, m_press.x(), 199), qBound(0, m_press.y(), 35)));
    drag->exec(Qt::MoveAction);
    if (self) self->setGraphicsEffect(nullptr);
}
