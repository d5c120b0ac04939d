#include "presentation/screens/rest_client/rest_collections_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/store.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/rest_client/rest_tree_host.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/screens/rest_client/rest_folder_name_dialog.h"
#include "presentation/screens/rest_client/rest_import_by_url_dialog.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/overlay_panel.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

class SortOptionTile : public QWidget {
public:
    SortOptionTile(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

RestCollectionsPage::RestCollectionsPage(ApiWorkspaceProvider &store, RestTreeHost *screen, RestCollectionTile::Memory &memory,
                                         QWidget *parent)
    : QWidget(parent), m_store(store), m_screen(screen), m_memory(memory) {
    setObjectName(QStringLiteral("restCollectionsPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    connect(&m_store, &Store::changed, this, &RestCollectionsPage::scheduleRebuild);
    rebuild();
}

void RestCollectionsPage::scheduleRebuild() {
    if (m_queued) return;
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        rebuild();
    });
}

void RestCollectionsPage::buildFrame() {
    const auto &c = AppTheme::colors();
    auto *col = static_cast<QVBoxLayout *>(layout());
    auto *head = new QWidget(this);
    head->setFixedHeight(36);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(12, 0, 6, 0);
    h->setSpacing(2);
    h->addWidget(Kit::caption(QStringLiteral("COLLECTIONS"), c.onSurfaceVariant, 10, QFont::Bold, 1.2), 1);
    m_sortButton = Kit::iconButton(QStringLiteral("drag_handle"), c.onSurfaceVariant, tr_("rest_sort"), 16, head);
    m_sortButton->setObjectName(QStringLiteral("restSortButton"));
    connect(m_sortButton, &QPushButton::clicked, this, [this] { showCollectionSortSheet(); });
    h->addWidget(m_sortButton);
    auto *byUrl = Kit::iconButton(QStringLiteral("link"), RestStyle::kGreen, tr_("rest_import_by_url"), 16, head);
    byUrl->setObjectName(QStringLiteral("restImportByUrlButton"));
    connect(byUrl, &QPushButton::clicked, this, [this] { (new RestImportByUrlDialog(this, m_store))->open(); });
    h->addWidget(byUrl);
    auto *add = Kit::iconButton(QStringLiteral("add"), c.onSurfaceVariant, tr_("rest_new_collection"), 18, head);
    add->setObjectName(QStringLiteral("restNewCollectionButton"));
    connect(add, &QPushButton::clicked, this, &RestCollectionsPage::showCreateCollectionDialog);
    h->addWidget(add);
    col->addWidget(head);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("restCollectionsEmpty"));
    auto *e = new QVBoxLayout(m_empty);
    e->addStretch(1);
    e->addWidget(Kit::iconLabel(QStringLiteral("folder_open"), withOpacity(c.onSurfaceVariant, 0.3), 48), 0, Qt::AlignHCenter);
    e->addWidget(Kit::label(tr_("rest_no_collections"), withOpacity(c.onSurfaceVariant, 0.8), 13), 0, Qt::AlignHCenter);
    e->addWidget(Kit::label(tr_("rest_click_plus_import"), withOpacity(c.onSurfaceVariant, 0.55), 11), 0, Qt::AlignHCenter);
    e->addStretch(2);
    col->addWidget(m_empty, 1);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("restCollectionsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("restCollectionsList"));
    inner->setStyleSheet(QStringLiteral("#restCollectionsList { background: transparent; }"));
    m_list = new QVBoxLayout(inner);
    m_list->setContentsMargins(0, 0, 0, 8);
    m_list->setSpacing(0);
    m_list->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);
    m_scroll = scroll;
}

void RestCollectionsPage::rebuild() {
    const auto &c = AppTheme::colors();
    if (!m_list) buildFrame();
    const bool byName = m_store.collectionSortMode() == CollectionSortMode::byName;
    const QString sortIcon = byName ? QStringLiteral("sort_by_alpha") : QStringLiteral("drag_handle");
    Kit::setButtonIcon(m_sortButton, sortIcon, byName ? RestStyle::kAccent : c.onSurfaceVariant, 16);
    m_sortButton->setProperty("sortIcon", sortIcon);

    const QList<ApiCollection> collections = m_store.collections();
    m_empty->setVisible(collections.isEmpty());
    m_scroll->setVisible(!collections.isEmpty());
    QSet<QString> listed;
    int at = 0;
    for (const ApiCollection &collection : collections) {
        listed.insert(collection.id);
        RestCollectionTile *t = m_tiles.value(collection.id);
        if (t) {
            m_list->removeWidget(t);
            t->setCollection(collection);
        } else {
            t = new RestCollectionTile(collection, m_store, m_screen, m_memory, m_list->parentWidget());
            m_tiles.insert(collection.id, t);
        }
        m_list->insertWidget(at++, t);
        t->show();
    }
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->hide();
        it.value()->deleteLater();
        it = m_tiles.erase(it);
    }
}

RestCollectionTile *RestCollectionsPage::tile(const QString &collectionId) const {
    return m_tiles.value(collectionId);
}

QList<RestCollectionTile *> RestCollectionsPage::tiles() const {
    QList<RestCollectionTile *> out;
    for (int i = 0; i < m_list->count(); ++i)
        if (auto *t = qobject_cast<RestCollectionTile *>(m_list->itemAt(i)->widget())) out << t;
    return out;
}

void RestCollectionsPage::showCreateCollectionDialog() {
    ApiWorkspaceProvider *store = &m_store;
    auto *d = new RestFolderNameDialog(this, tr_("rest_new_collection_title"), tr_("rest_create"), QString(), tr_("rest_collection_name"),
                                       [store](const QString &name) { store->createCollection(name); });
    d->setObjectName(QStringLiteral("restCreateCollectionDialog"));
    d->open();
}

OverlayPanel *RestCollectionsPage::showCollectionSortSheet() {
    auto *sheet = new OverlayPanel(this, OverlayPanel::Placement::bottomSheet, QSize(520, 400), 0.4, 20);
    sheet->setObjectName(QStringLiteral("restSortSheet"));
    sheet->setFitContent(true);
    fillSortSheet(sheet);
    sheet->open();
    return sheet;
}

void RestCollectionsPage::fillSortSheet(OverlayPanel *sheet) {
    const auto &c = AppTheme::colors();
    QVBoxLayout *box = sheet->bodyLayout();
    Kit::clearLayout(box, Kit::ClearMode::Detach);
    box->setContentsMargins(20, 8, 20, 20);
    box->setSpacing(10);
    box->addWidget(new SheetHandle(sheet, 0.25, 0.6), 0, Qt::AlignHCenter);
    box->addWidget(Kit::label(tr_("rest_sort_collections"), c.onSurface, 15, QFont::Bold));
    const CollectionSortMode current = m_store.collectionSortMode();
    const auto option = [&](CollectionSortMode mode, const QString &icon, const QString &title, const QString &desc) {
        const bool on = mode == current;
        QPointer<OverlayPanel> guard(sheet);
        auto *tile = new SortOptionTile(
            [this, guard, mode] {
                m_store.setCollectionSortMode(mode).then(this, [this, guard] {
                    // The sheet stays open; its mark follows the store.
                    if (guard) fillSortSheet(guard);
                });
            },
            sheet->body());
        const QString name = QStringLiteral("restSortOption_") + collectionSortModeName(mode);
        tile->setObjectName(name);
        tile->setProperty("selected", on);
        tile->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1.5px solid %3; border-radius: 10px; }")
                                .arg(name, css(on ? withOpacity(RestStyle::kAccent, 0.08) : QColor(Qt::transparent)),
                                     css(on ? RestStyle::kAccent : withOpacity(c.outlineVariant, 0.6))));
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        row->addWidget(Kit::iconLabel(icon, on ? RestStyle::kAccent : c.onSurfaceVariant, 20));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Kit::label(title, on ? RestStyle::kAccent : c.onSurface, 13, QFont::DemiBold));
        texts->addWidget(Kit::label(desc, c.onSurfaceVariant, 11));
        row->addLayout(texts, 1);
        if (on) row->addWidget(Kit::iconLabel(QStringLiteral("check_circle"), RestStyle::kAccent, 18));
        box->addWidget(tile);
    };
    option(CollectionSortMode::manual, QStringLiteral("drag_handle"), tr_("rest_sort_custom"), tr_("rest_sort_custom_desc"));
    option(CollectionSortMode::byName, QStringLiteral("sort_by_alpha"), tr_("rest_sort_name"), tr_("rest_sort_name_desc"));
}
