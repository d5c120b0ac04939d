#include "presentation/screens/rest_client/rest_collection_tile.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/async.h"
#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/api_workspace/saved_response_storage.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/rest_client/rest_add_request_dialog.h"
#include "presentation/screens/rest_client/rest_tree_host.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/screens/rest_client/rest_collection_exchange.h"
#include "presentation/screens/rest_client/rest_folder_name_dialog.h"
#include "presentation/screens/rest_client/rest_request_row.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

using AppTheme::css;
using AppTheme::withOpacity;

const char *const RestCollectionTile::kRequestMime = kRestRequestMime;
const char *const RestCollectionTile::kFolderMime = kRestFolderMime;

namespace {

const char *const kFolderIdProperty = "restFolderId";

// A row that runs an action when clicked and can start a drag.
class TreeClickRow : public QWidget {
public:
    explicit TreeClickRow(QWidget *parent = nullptr) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }
    std::function<void()> onClick;
    std::function<void()> onDrag;

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton) m_press = event->position().toPoint();
        m_pressed = event->button() == Qt::LeftButton;
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        if (!m_pressed || !onDrag) return;
        if ((event->position().toPoint() - m_press).manhattanLength() < QApplication::startDragDistance()) return;
        m_pressed = false;
        onDrag();
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        m_pressed = false;
        if (click && onClick) onClick();
    }

private:
    QPoint m_press;
    bool m_pressed = false;
};

QString boxStyle(const QString &name, const QColor &fill, const QColor &border, int radius, qreal borderWidth = 1.5) {
    return QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: %5px; }")
        .arg(name, css(fill), QString::number(borderWidth), css(border), QString::number(radius));
}

QPushButton *menuButton(QWidget *parent, int size) {
    auto *b = Kit::iconButton(QStringLiteral("more_vert"), AppTheme::colors().onSurfaceVariant, QString(), size, parent);
    b->setFixedSize(size + 10, size + 10);
    return b;
}

// The card that follows the pointer: an icon and a name on the surface, bordered in the colour.
QPixmap dragCard(QWidget *source, const QString &lead, const QColor &leadColor, const QString &name, bool leadIsIcon) {
    const auto &c = AppTheme::colors();
    const qreal dpr = source->devicePixelRatioF();
    QPixmap pm(QSize(200, 36) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(leadColor, 0.6), 1.5));
    p.setBrush(c.surface);
    p.drawRoundedRect(QRectF(1, 1, 198, 34), 8, 8);
    int x = 10;
    if (leadIsIcon) {
        p.drawPixmap(x, 9, MaterialIcons::pixmap(lead, leadColor, 18, dpr));
        x += 26;
    } else {
        QFont f = Kit::labelFont(11, QFont::Bold);
        p.setFont(f);
        p.setPen(leadColor);
        const int w = QFontMetrics(f).horizontalAdvance(lead);
        p.drawText(QRect(x, 0, w, 36), Qt::AlignVCenter, lead);
        x += w + 8;
    }
    QFont f = Kit::bodyFont(12);
    p.setFont(f);
    p.setPen(c.onSurface);
    p.drawText(QRect(x, 0, 200 - x - 10, 36), Qt::AlignVCenter, QFontMetrics(f).elidedText(name, Qt::ElideRight, 200 - x - 10));
    return pm;
}

// Runs a drag of the mime data from the widget, drawn at 30 % while it lasts. The drag is owned
// by the window, so a tree rebuilt meanwhile does not take it along.
void runDrag(QWidget *source, QMimeData *data, const QPixmap &card, QPoint grab) {
    QPointer<QWidget> guard(source);
    auto *fade = new QGraphicsOpacityEffect(source);
    fade->setOpacity(0.3);
    source->setGraphicsEffect(fade);
    auto *drag = new QDrag(source->window());
    drag->setMimeData(data);
    drag->setPixmap(card);
    drag->setHotSpot(QPoint(qBound(0, grab.x(), 199), qBound(0, grab.y(), 35)));
    drag->exec(Qt::MoveAction);
    if (guard) guard->setGraphicsEffect(nullptr);
}

} // namespace

RestCollectionTile::RestCollectionTile(const ApiCollection &collection, ApiWorkspaceProvider &store, RestTreeHost *screen,
                                       Memory &memory, QWidget *parent)
    : QWidget(parent), m_collection(collection), m_store(store), m_screen(screen), m_memory(memory) {
    setObjectName(QStringLiteral("restCollectionTile_") + collection.id);
    setAcceptDrops(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    rebuild();
}

bool RestCollectionTile::isExpanded() const { return m_memory.expandedCollections.contains(m_collection.id); }

void RestCollectionTile::setExpanded(bool expanded) {
    if (expanded)
        m_memory.expandedCollections.insert(m_collection.id);
    else
        m_memory.expandedCollections.remove(m_collection.id);
    rebuild();
}

void RestCollectionTile::setFolderExpanded(const QString &folderId, bool expanded) {
    if (expanded)
        m_memory.expandedFolders.insert(folderId);
    else
        m_memory.expandedFolders.remove(folderId);
    rebuild();
}

QString RestCollectionTile::deleteCountText(int requestCount) {
    if (requestCount == 0) return tr_("rest_empty_collection_deleted");
    return tr_("rest_all") + QLatin1Char(' ') + trCount_(requestCount, "rest_requests_will_be_deleted");
}

QColor RestCollectionTile::exampleColor(int statusCode) {
    return statusCode >= 200 && statusCode <= 299 ? QColor(0x0C, 0xBB, 0x52) : AppTheme::colors().error;
}

// ---- building ----

void RestCollectionTile::setCollection(const ApiCollection &collection) {
    m_collection = collection;
    rebuild();
}

void RestCollectionTile::rebuild() {
    if (m_frame) {
        m_frame->hide();
        m_frame->deleteLater();
    }
    m_rootStrip = nullptr;
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("restTileFrame"));
    m_frame->setAttribute(Qt::WA_StyledBackground);
    layout()->addWidget(m_frame);
    auto *col = new QVBoxLayout(m_frame);
    col->setContentsMargins(0, 0, 0, 4);
    col->setSpacing(0);
    col->addWidget(buildHeader());
    if (isExpanded()) {
        m_rootStrip = buildRootStrip();
        col->addWidget(m_rootStrip);
        for (const ApiRequest &r : m_store.requestsOf(m_collection.id)) addRequestWithExamples(col, r, 40);
        for (const ApiFolder &f : m_store.foldersOf(m_collection.id)) col->addWidget(buildFolderTile(f, 0));
    }
    restyle();
}

QWidget *RestCollectionTile::buildHeader() {
    const auto &c = AppTheme::colors();
    auto *row = new TreeClickRow(m_frame);
    row->setObjectName(QStringLiteral("restTileHeader"));
    row->setFixedHeight(38);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(8, 0, 2, 0);
    h->setSpacing(8);
    h->addWidget(Kit::iconLabel(isExpanded() ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), c.onSurfaceVariant, 16));
    auto *icon = Kit::iconLabel(QStringLiteral("folder"), c.primary, 18);
    icon->setObjectName(QStringLiteral("restTileIcon"));
    h->addWidget(icon);
    auto *name = Kit::label(m_collection.name, c.onSurface, 13, QFont::Bold);
    name->setObjectName(QStringLiteral("restTileName"));
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(name, 1);
    auto *more = menuButton(row, 16);
    more->setObjectName(QStringLiteral("restTileMenu"));
    connect(more, &QPushButton::clicked, this, [this, more] {
        const auto &c = AppTheme::colors();
        QMenu menu(more);
        const auto entry = [&](const QString &value, const QString &icon, const QString &label, const QColor &color) {
            QAction *a = menu.addAction(MaterialIcons::icon(icon, color.isValid() ? color : c.onSurfaceVariant, 18), label);
            a->setData(value);
        };
        entry("new_req", "add_circle_outline", tr_("rest_new_request"), QColor());
        entry("folder", "create_new_folder", tr_("rest_add_folder"), QColor());
        entry("export", "upload_file", QStringLiteral("Export Postman JSON"), QColor());
        entry("export_doc", "description", tr_("rest_export_html_doc"), QColor(0x63, 0x66, 0xF1));
        entry("export_md", "article", tr_("rest_export_md_doc"), QColor(0x0E, 0xA5, 0xE9));
        entry("export_apidoc", "schema", QStringLiteral("Export API Docs…"), QColor(0xFF, 0x6C, 0x37));
        entry("mock_server", "dns", QStringLiteral("Mock Server"), QColor(0x10, 0xB9, 0x81));
        menu.addSeparator();
        entry("share", "share", QStringLiteral("Share via URL"), QColor(0x10, 0xB9, 0x81));
        entry("delete", "delete", tr_("rest_delete_collection"), c.error);
        if (QAction *chosen = menu.exec(more->mapToGlobal(QPoint(0, more->height())))) {
            const QString value = chosen->data().toString();
            // After the menu has closed, and only while the tile is still there.
            QTimer::singleShot(0, this, [this, value] { runCollectionAction(value); });
        }
    });
    h->addWidget(more);
    row->onClick = [this] {
        const bool open = !isExpanded();
        QTimer::singleShot(0, this, [this, open] { setExpanded(open); });
    };
    return row;
}

QWidget *RestCollectionTile::buildRootStrip() {
    auto *strip = new QWidget(m_frame);
    strip->setObjectName(QStringLiteral("restRootStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setFixedHeight(28);
    auto *wrap = new QHBoxLayout(strip);
    wrap->setContentsMargins(10, 0, 10, 0);
    wrap->setSpacing(6);
    auto *icon = Kit::iconLabel(QStringLiteral("drive_file_move_outline"), AppTheme::colors().onSurfaceVariant, 14);
    icon->setObjectName(QStringLiteral("restRootStripIcon"));
    wrap->addWidget(icon);
    auto *text = Kit::label(QString(), AppTheme::colors().onSurfaceVariant, 11);
    text->setObjectName(QStringLiteral("restRootStripText"));
    wrap->addWidget(text, 1);
    // Inset 10 at the sides and 3 above and below.
    auto *holder = new QWidget(m_frame);
    auto *hl = new QVBoxLayout(holder);
    hl->setContentsMargins(10, 3, 10, 3);
    hl->addWidget(strip);
    holder->setObjectName(QStringLiteral("restRootStripHolder"));
    return holder;
}

void RestCollectionTile::addRequestWithExamples(QVBoxLayout *into, const ApiRequest &request, int indent) {
    auto *row = new RestRequestRow(request, m_store, m_screen, m_frame);
    into->addWidget(row);
    if (!m_screen) return;
    for (const SavedResponse &example : m_screen->state().savedResponses) {
        if (example.requestId != request.id) continue;
        const QColor color = exampleColor(example.statusCode);
        auto *line = new TreeClickRow(m_frame);
        line->setObjectName(QStringLiteral("restExampleRow_") + example.id);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(indent, 5, 10, 5);
        h->setSpacing(6);
        h->addWidget(Kit::iconLabel(QStringLiteral("bookmark"), withOpacity(color, 0.75), 14));
        auto *name = Kit::label(example.name, AppTheme::colors().onSurface, 12);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(name, 1);
        Kit::BadgeLook look;
        look.tint = 0.12;
        auto *chip = Kit::badge(QString::number(example.statusCode), color, 10, QFont::Bold, look);
        chip->setObjectName(QStringLiteral("restExampleChip"));
        h->addWidget(chip, 0, Qt::AlignVCenter);
        auto *remove = Kit::iconButton(QStringLiteral("close"), AppTheme::colors().onSurfaceVariant, QString(), 12, line);
        remove->setObjectName(QStringLiteral("restExampleRemove"));
        const QString id = example.id;
        RestHostRef screen(m_screen);
        connect(remove, &QPushButton::clicked, this, [id, screen] {
            // At once, without asking.
            SavedResponseStorage::remove(id).then(qApp, [screen] {
                if (screen) screen->reloadSavedResponses();
            });
        });
        h->addWidget(remove);
        line->onClick = [screen, request, example] {
            if (screen) screen->loadExampleResponse(request, example);
        };
        into->addWidget(line);
    }
}

QWidget *RestCollectionTile::buildFolderTile(const ApiFolder &folder, int depth) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget(m_frame);
    box->setObjectName(QStringLiteral("restFolder_") + folder.id);
    box->setProperty(kFolderIdProperty, folder.id);
    box->setAttribute(Qt::WA_StyledBackground);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(depth * 10, 0, 0, 0);
    col->setSpacing(0);
    const bool open = m_memory.expandedFolders.contains(folder.id);

    auto *head = new TreeClickRow(box);
    head->setObjectName(QStringLiteral("restFolderHeader"));
    head->setFixedHeight(34);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(14, 0, 2, 0);
    h->setSpacing(6);
    h->addWidget(Kit::iconLabel(open ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), c.onSurfaceVariant, 14));
    auto *icon = Kit::iconLabel(QStringLiteral("folder_open"), c.onSurfaceVariant, 16);
    icon->setObjectName(QStringLiteral("restFolderIcon"));
    h->addWidget(icon);
    auto *name = Kit::label(folder.name, c.onSurface, 12, QFont::DemiBold);
    name->setObjectName(QStringLiteral("restFolderName"));
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(name, 1);
    auto *more = menuButton(head, 14);
    more->setObjectName(QStringLiteral("restFolderMenu"));
    const QString id = folder.id;
    connect(more, &QPushButton::clicked, this, [this, more, id] {
        const auto &c = AppTheme::colors();
        QMenu menu(more);
        menu.setMinimumWidth(160);
        menu.addAction(MaterialIcons::icon("note_add", c.onSurfaceVariant, 18), tr_("rest_new_request_here"))->setData("new_request");
        menu.addAction(MaterialIcons::icon("create_new_folder", c.onSurfaceVariant, 18), tr_("rest_add_subfolder"))->setData("subfolder");
        menu.addAction(MaterialIcons::icon("edit", c.onSurfaceVariant, 18), QStringLiteral("Rename"))->setData("rename");
        menu.addSeparator();
        menu.addAction(MaterialIcons::icon("delete", c.error, 18), tr_("rest_delete_folder"))->setData("delete");
        if (QAction *chosen = menu.exec(more->mapToGlobal(QPoint(0, more->height())))) {
            const QString value = chosen->data().toString();
            QTimer::singleShot(0, this, [this, value, id] { runFolderAction(value, id); });
        }
    });
    h->addWidget(more);
    head->onClick = [this, id, open] { QTimer::singleShot(0, this, [this, id, open] { setFolderExpanded(id, !open); }); };
    const QString folderName = folder.name;
    head->onDrag = [box, id, folderName, head] {
        auto *data = new QMimeData;
        data->setData(kFolderMime, id.toUtf8());
        runDrag(box, data, dragCard(box, QStringLiteral("folder"), AppTheme::colors().tertiary, folderName, true),
                head->mapFromGlobal(QCursor::pos()));
    };
    col->addWidget(head);

    if (open) {
        const QList<ApiRequest> requests = m_store.requestsOf(m_collection.id, folder.id);
        const QList<ApiFolder> subs = m_store.subFoldersOf(folder.id);
        for (const ApiRequest &r : requests) addRequestWithExamples(col, r, 52);
        for (const ApiFolder &sub : subs) col->addWidget(buildFolderTile(sub, depth + 1));
        if (requests.isEmpty() && subs.isEmpty()) {
            auto *hint = new QLabel(box);
            hint->setObjectName(QStringLiteral("restEmptyFolderHint"));
            hint->setAlignment(Qt::AlignCenter);
            QFont f = Kit::bodyFont(11);
            f.setItalic(true);
            hint->setFont(f);
            hint->setFixedHeight(26);
            auto *wrap = new QWidget(box);
            auto *wl = new QHBoxLayout(wrap);
            wl->setContentsMargins(36, 2, 12, 4);
            wl->addWidget(hint);
            col->addWidget(wrap);
        }
    }
    return box;
}

void RestCollectionTile::restyle() {
    if (!m_frame) return;
    const auto &c = AppTheme::colors();
    m_frame->setStyleSheet(m_dragOver ? boxStyle(QStringLiteral("restTileFrame"), withOpacity(c.primaryContainer, 0.2),
                                                 withOpacity(c.primary, 0.5), 8)
                                      : QStringLiteral("#restTileFrame { background: transparent; border: 1.5px solid transparent; }"));
    if (auto *icon = m_frame->findChild<QLabel *>(QStringLiteral("restTileIcon")))
        Kit::setIcon(icon, m_dragOver ? QStringLiteral("folder_special") : QStringLiteral("folder"), c.primary, 18);
    if (auto *name = m_frame->findChild<QLabel *>(QStringLiteral("restTileName")))
        Kit::setTextColor(name, m_dragOver ? c.primary : c.onSurface);
    if (m_rootStrip) {
        auto *strip = m_rootStrip->findChild<QWidget *>(QStringLiteral("restRootStrip"));
        auto *icon = m_rootStrip->findChild<QLabel *>(QStringLiteral("restRootStripIcon"));
        auto *text = m_rootStrip->findChild<QLabel *>(QStringLiteral("restRootStripText"));
        if (m_rootDragOver) {
            strip->setStyleSheet(boxStyle(QStringLiteral("restRootStrip"), withOpacity(c.primary, 0.15), withOpacity(c.primary, 0.8), 6));
            Kit::setIcon(icon, QStringLiteral("drive_file_move"), c.primary, 14);
            text->setText(tr_("rest_release_to_root"));
            text->setFont(Kit::bodyFont(11, QFont::Bold));
            Kit::setTextColor(text, c.primary);
        } else {
            strip->setStyleSheet(boxStyle(QStringLiteral("restRootStrip"), withOpacity(c.surfaceContainerHighest, 0.5),
                                          withOpacity(c.outlineVariant, 0.6), 6, 1));
            Kit::setIcon(icon, QStringLiteral("drive_file_move_outline"), withOpacity(c.onSurfaceVariant, 0.7), 14);
            text->setText(QStringLiteral("↑  ") + tr_("rest_drop_to_root"));
            text->setFont(Kit::bodyFont(11));
            Kit::setTextColor(text, withOpacity(c.onSurfaceVariant, 0.7));
        }
    }
    for (QWidget *box : m_frame->findChildren<QWidget *>()) {
        const QVariant idValue = box->property(kFolderIdProperty);
        if (!idValue.isValid()) continue;
        const QString id = idValue.toString();
        const bool folderOver = m_folderOverFolderId == id;
        const bool requestOver = m_requestOverFolderId == id;
        const QString name = box->objectName();
        if (folderOver)
            box->setStyleSheet(boxStyle(name, withOpacity(c.tertiaryContainer, 0.3), withOpacity(c.tertiary, 0.5), 8));
        else if (requestOver)
            box->setStyleSheet(boxStyle(name, withOpacity(c.primaryContainer, 0.25), withOpacity(c.primary, 0.5), 8));
        else
            box->setStyleSheet(QStringLiteral("#%1 { background: transparent; border: 1.5px solid transparent; }").arg(name));
        const bool lit = folderOver || requestOver;
        // Only this folder's own header and hint, not those of its sub-folders.
        for (QLabel *label : box->findChildren<QLabel *>()) {
            QWidget *owner = label->parentWidget();
            while (owner && !owner->property(kFolderIdProperty).isValid()) owner = owner->parentWidget();
            if (owner != box) continue;
            if (label->objectName() == QLatin1String("restFolderIcon"))
                Kit::setIcon(label, lit ? QStringLiteral("folder_special") : QStringLiteral("folder_open"),
                             lit ? c.primary : c.onSurfaceVariant, 16);
            else if (label->objectName() == QLatin1String("restFolderName"))
                Kit::setTextColor(label, lit ? c.primary : c.onSurface);
            else if (label->objectName() == QLatin1String("restEmptyFolderHint")) {
                label->setText(lit ? tr_("rest_release_here") : tr_("rest_empty_folder"));
                label->setStyleSheet(lit ? QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; }")
                                               .arg(css(RestStyle::kAccent), css(withOpacity(RestStyle::kAccent, 0.10)),
                                                    css(withOpacity(RestStyle::kAccent, 0.6)))
                                         : QStringLiteral("QLabel { color: %1; background: transparent; border: 1px solid %2; border-radius: 6px; }")
                                               .arg(css(withOpacity(c.onSurfaceVariant, 0.7)), css(withOpacity(c.outlineVariant, 0.5))));
            }
        }
    }
}

// ---- drag and drop ----

std::optional<ApiRequest> RestCollectionTile::requestById(const QString &id) const {
    for (const ApiRequest &r : m_store.requests())
        if (r.id == id) return r;
    return std::nullopt;
}

void RestCollectionTile::setFields(std::optional<QString> requestOver, std::optional<QString> folderOver, bool root, bool tile) {
    if (requestOver == m_requestOverFolderId && folderOver == m_folderOverFolderId && root == m_rootDragOver && tile == m_dragOver) return;
    m_requestOverFolderId = std::move(requestOver);
    m_folderOverFolderId = std::move(folderOver);
    m_rootDragOver = root;
    m_dragOver = tile;
    restyle();
}

bool RestCollectionTile::acceptsRequest(const ApiRequest &request, const Target &target) const {
    if (request.collectionId != m_collection.id) return false;
    if (target.kind == Target::Kind::folder) return !target.folderChain.isEmpty();
    return request.folderId.has_value();
}

void RestCollectionTile::hoverRequest(const QString &requestId, const Target &target) {
    const auto request = requestById(requestId);
    if (!request || request->collectionId != m_collection.id) return leave();
    const bool inFolder = target.kind == Target::Kind::folder && !target.folderChain.isEmpty();
    setFields(inFolder ? std::optional<QString>(target.folderChain.first()) : std::nullopt, std::nullopt,
              target.kind == Target::Kind::rootStrip, request->folderId.has_value());
}

void RestCollectionTile::hoverFolder(const QString &folderId, const Target &target) {
    const auto folder = m_store.folderById(folderId);
    if (!folder || folder->collectionId != m_collection.id || target.kind != Target::Kind::folder || target.folderChain.isEmpty())
        return setFields(std::nullopt, std::nullopt, false, false);
    setFields(std::nullopt, target.folderChain.first(), false, false);
}

void RestCollectionTile::leave() { setFields(std::nullopt, std::nullopt, false, false); }

QFuture<void> RestCollectionTile::dropRequest(const QString &requestId, const Target &target) {
    leave();
    const auto request = requestById(requestId);
    if (!request || !acceptsRequest(*request, target)) return async::ready();
    if (target.kind == Target::Kind::folder) return m_store.moveRequestToFolder(requestId, target.folderChain.first());
    return m_store.moveRequestToFolder(requestId, std::nullopt);
}

QFuture<void> RestCollectionTile::dropFolder(const QString &folderId, const Target &target) {
    leave();
    const auto folder = m_store.folderById(folderId);
    if (!folder || folder->collectionId != m_collection.id || target.kind != Target::Kind::folder)
        return async::ready();
    // The innermost folder under the pointer that is not the dragged one takes it.
    for (const QString &id : target.folderChain)
        if (id != folderId) return m_store.moveFolderToParent(folderId, id);
    return async::ready();
}

RestCollectionTile::Target RestCollectionTile::targetAt(const QPoint &pos) const {
    Target target;
    QWidget *w = childAt(pos);
    while (w && w != this) {
        const QVariant id = w->property(kFolderIdProperty);
        if (id.isValid()) target.folderChain << id.toString();
        if (w == m_rootStrip && target.folderChain.isEmpty()) target.kind = Target::Kind::rootStrip;
        w = w->parentWidget();
    }
    if (!target.folderChain.isEmpty()) target.kind = Target::Kind::folder;
    return target;
}

void RestCollectionTile::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasFormat(kRequestMime) || event->mimeData()->hasFormat(kFolderMime)) {
        event->acceptProposedAction();
        dragMoveEvent(event);
    }
}

void RestCollectionTile::dragMoveEvent(QDragMoveEvent *event) {
    const QMimeData *data = event->mimeData();
    const Target target = targetAt(event->position().toPoint());
    bool accepts = false;
    if (data->hasFormat(kRequestMime)) {
        const QString id = QString::fromUtf8(data->data(kRequestMime));
        hoverRequest(id, target);
        const auto request = requestById(id);
        accepts = request && acceptsRequest(*request, target);
    } else if (data->hasFormat(kFolderMime)) {
        const QString id = QString::fromUtf8(data->data(kFolderMime));
        hoverFolder(id, target);
        accepts = m_folderOverFolderId.has_value() && !(target.folderChain.size() == 1 && target.folderChain.first() == id);
    }
    // Keep receiving moves; a refused place shows the no-drop cursor.
    event->accept();
    event->setDropAction(accepts ? Qt::MoveAction : Qt::IgnoreAction);
}

void RestCollectionTile::dragLeaveEvent(QDragLeaveEvent *) { leave(); }

void RestCollectionTile::dropEvent(QDropEvent *event) {
    const QMimeData *data = event->mimeData();
    const Target target = targetAt(event->position().toPoint());
    if (data->hasFormat(kRequestMime))
        dropRequest(QString::fromUtf8(data->data(kRequestMime)), target);
    else if (data->hasFormat(kFolderMime))
        dropFolder(QString::fromUtf8(data->data(kFolderMime)), target);
    event->acceptProposedAction();
}

// ---- menus ----

void RestCollectionTile::runCollectionAction(const QString &value) {
    if (value == QLatin1String("new_req"))
        showAddRequestDialog();
    else if (value == QLatin1String("folder"))
        createFolder(std::nullopt);
    else if (value == QLatin1String("delete"))
        confirmDelete();
    else if (value == QLatin1String("export"))
        RestCollectionExchange::exportPostman(this, m_store, m_collection);
    else if (value == QLatin1String("export_doc"))
        RestCollectionExchange::exportDocumentation(this, m_store, m_collection, true);
    else if (value == QLatin1String("export_md"))
        RestCollectionExchange::exportDocumentation(this, m_store, m_collection, false);
    else if (value == QLatin1String("export_apidoc"))
        RestCollectionExchange::exportApiDocs(this, m_store, m_collection);
    else if (value == QLatin1String("mock_server"))
        RestCollectionExchange::openMockServer(this, m_store, m_collection);
    else if (value == QLatin1String("share"))
        RestCollectionExchange::share(this, m_store, m_collection);
}

void RestCollectionTile::runFolderAction(const QString &value, const QString &folderId) {
    const auto folder = m_store.folderById(folderId);
    if (!folder) return;
    if (value == QLatin1String("new_request")) {
        ApiWorkspaceProvider::SaveRequestArgs args;
        args.collectionId = m_collection.id;
        args.name = QStringLiteral("New Request");
        args.method = QStringLiteral("GET");
        args.folderId = folderId;
        RestHostRef screen(m_screen);
        m_store.saveRequest(args).then(qApp, [screen](const ApiRequest &r) {
            if (screen) screen->loadSavedRequest(r);
        });
    } else if (value == QLatin1String("subfolder")) {
        createFolder(folderId);
    } else if (value == QLatin1String("rename")) {
        renameFolder(*folder);
    } else if (value == QLatin1String("delete")) {
        m_store.deleteFolder(folderId);
    }
}

void RestCollectionTile::createFolder(const std::optional<QString> &parentFolderId) {
    ApiWorkspaceProvider *store = &m_store;
    const QString collectionId = m_collection.id;
    auto *d = new RestFolderNameDialog(this, parentFolderId ? tr_("rest_new_subfolder") : tr_("rest_new_folder"), tr_("rest_create"),
                                       QString(), QString(), [store, collectionId, parentFolderId](const QString &name) {
                                           store->createFolder(collectionId, name, parentFolderId);
                                       });
    d->open();
}

void RestCollectionTile::renameFolder(const ApiFolder &folder) {
    ApiWorkspaceProvider *store = &m_store;
    const QString id = folder.id;
    auto *d = new RestFolderNameDialog(this, tr_("rest_rename_folder"), tr_("rest_save"), folder.name, QString(),
                                       [store, id](const QString &name) { store->renameFolder(id, name); });
    d->open();
}

void RestCollectionTile::showAddRequestDialog() {
    (new RestAddRequestDialog(this, m_store, m_collection.id))->open();
}

QFuture<void> RestCollectionTile::confirmDelete() {
    const auto &c = AppTheme::colors();
    int count = 0;
    for (const ApiRequest &r : m_store.requests())
        if (r.collectionId == m_collection.id) ++count;
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(Kit::iconLabel(QStringLiteral("delete_forever"), c.error, 48), 0, Qt::AlignHCenter);
    auto *text = new QLabel;
    text->setObjectName(QStringLiteral("restDeleteCollectionText"));
    text->setTextFormat(Qt::RichText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setText(tr_("rest_you_will_delete_collection").toHtmlEscaped() + QStringLiteral("<br><b style=\"color:%1\">\"%2\"</b><br><br>")
                                                                            .arg(css(c.error), m_collection.name.toHtmlEscaped()) +
                  deleteCountText(count).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    col->addWidget(text);
    auto *warn = new QWidget;
    warn->setObjectName(QStringLiteral("restDeleteWarn"));
    warn->setAttribute(Qt::WA_StyledBackground);
    warn->setStyleSheet(boxStyle(QStringLiteral("restDeleteWarn"), withOpacity(c.error, 0.08), withOpacity(c.error, 0.3), 8, 1));
    auto *wl = new QHBoxLayout(warn);
    wl->addWidget(Kit::iconLabel(QStringLiteral("warning_amber"), c.error, 16));
    wl->addWidget(Kit::label(tr_("rest_action_irreversible"), c.error, 12), 1);
    col->addWidget(warn);
    ConfirmSpec spec;
    spec.title = tr_("rest_delete_collection_q");
    spec.bodyWidget = body;
    spec.cancelText = tr_("rest_cancel");
    spec.confirmText = tr_("rest_delete");
    QPointer<RestCollectionTile> self(this);
    ApiWorkspaceProvider *store = &m_store;
    const QString id = m_collection.id;
    return askConfirm(this, spec).then(qApp, [self, store, id](bool yes) {
        if (yes && self) store->deleteCollection(id);
    });
}
