#include "presentation/screens/sftp_manager/sftp_file_panel.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QPromise>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/ssh/sftp_session.h"
#include "domain/services/sftp/remote_entries.h"
#include "domain/services/sftp/sftp_transfer.h"
#include "platform/url_launcher.h"
#include "presentation/screens/sftp_manager/sftp_panel_text.h"
#include "presentation/screens/sftp_manager/sftp_drag.h"
#include "presentation/screens/sftp_manager/sftp_drop_overlay.h"
#include "presentation/screens/sftp_manager/sftp_transfers.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

using AppTheme::withOpacity;

namespace {

// Shared with the other panel, so a unity batch that holds both sees one entity of each.
using AccentColors::kAmber;
using AccentColors::kGreen;
using AccentColors::kIndigo;
using SftpPanelText::quoted;
using SftpPanelText::s;
QString textOf(const std::exception &e) {
    if (auto *app = dynamic_cast<const AppException *>(&e)) return app->toString();
    return QString::fromUtf8(e.what());
}



} // namespace

// Rows of the listing: the ".." row first away from the root, then the entries.
class RemoteRowsModel : public QAbstractListModel {
public:
    explicit RemoteRowsModel(QObject *parent) : QAbstractListModel(parent) {}
    void reset(bool parentRow, int entries) {
        beginResetModel();
        m_parent = parentRow;
        m_count = entries;
        endResetModel();
    }
    void touch() {
        if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }
    bool hasParentRow() const { return m_parent; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_count + (m_parent ? 1 : 0); }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    Qt::ItemFlags flags(const QModelIndex &) const override { return Qt::ItemIsEnabled; }

private:
    bool m_parent = false;
    int m_count = 0;
};

namespace {

class RemoteRowDelegate : public QStyledItemDelegate {
public:
    RemoteRowDelegate(const SftpFilePanel *panel, const bool *parentHover, const QString *dropFolder, QObject *parent)
        : QStyledItemDelegate(parent), m_panel(panel), m_parentHover(parentHover), m_dropFolder(dropFolder) {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, SftpFilePanel::kRowHeight}; }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const auto &c = AppTheme::colors();
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const bool parentRow = static_cast<const RemoteRowsModel *>(index.model())->hasParentRow();
        int entryIndex = index.row() - (parentRow ? 1 : 0);
        if (entryIndex < 0) {
            const bool hover = *m_parentHover;
            const QColor ink = hover ? kIndigo : c.onSurfaceVariant;
            if (hover) p->fillRect(r, withOpacity(kIndigo, 0.12));
            MaterialIcons::paint(*p, QRectF(r.left() + 10, r.center().y() - 8, 16, 16), QStringLiteral("drive_file_move"), ink);
            QFont f(AppTheme::robotoMonoFamily());
            f.setPixelSize(12);
            f.setWeight(QFont::DemiBold);
            p->setFont(f);
            p->setPen(ink);
            p->drawText(r.adjusted(34, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                        hover ? QStringLiteral("..   ") + s("sftp_drop_move_here") : QStringLiteral(".."));
            p->fillRect(QRectF(r.left(), r.bottom() - (hover ? 1.5 : 1) + 1, r.width(), hover ? 1.5 : 1),
                        hover ? withOpacity(kIndigo, 0.4) : withOpacity(c.onSurface, 0.06));
            p->restore();
            return;
        }
        const SftpEntry &e = m_panel->entries().at(entryIndex);
        const auto &sel = m_panel->selection();
        const bool selected = sel.isSelected(e.name);
        const bool focused = !selected && sel.focused() == e.name;
        const bool dropHere = e.isDirectory() && *m_dropFolder == e.name;
        if (selected) {
            p->fillRect(r, withOpacity(kGreen, 0.10));
            p->fillRect(QRect(r.left(), r.top(), 2, r.height()), kGreen);
        } else if (focused) {
            p->fillRect(r, withOpacity(c.onSurface, 0.06));
            p->fillRect(QRect(r.left(), r.top(), 2, r.height()), withOpacity(c.primary, 0.4));
        }
        if (dropHere) {
            p->setPen(QPen(withOpacity(kGreen, 0.5), 1));
            p->setBrush(withOpacity(kGreen, 0.12));
            p->drawRoundedRect(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
        }
        QString icon;
        QColor iconColor;
        if (selected) icon = QStringLiteral("check_circle"), iconColor = kGreen;
        else if (dropHere) icon = QStringLiteral("folder_open"), iconColor = kAmber;
        else if (e.isDirectory()) icon = QStringLiteral("folder"), iconColor = kAmber;
        else icon = RemotePanel::fileIcon(e.name), iconColor = c.onSurfaceVariant;
        MaterialIcons::paint(*p, QRectF(r.left() + 8, r.center().y() - 9, 18, 18), icon, iconColor);
        const QColor ink = selected ? kGreen : c.onSurface;
        QFont nameFont = Kit::bodyFont(13, e.isDirectory() ? QFont::DemiBold : QFont::Normal);
        QFont mono(AppTheme::robotoMonoFamily());
        mono.setPixelSize(10); // "2026-12-17 23:04" fits the 100-pixel column
        const int right = r.right() - 8;
        const QRect dateRect(right - 100, r.top(), 100, r.height());
        const QRect sizeRect(dateRect.left() - 12 - 70, r.top(), 70, r.height());
        QRect nameRect(r.left() + 34, r.top(), sizeRect.left() - 8 - (r.left() + 34), r.height());
        p->setFont(nameFont);
        p->setPen(ink);
        const QFontMetrics fm(nameFont);
        const bool chevron = e.isDirectory() && !selected;
        const QString shown = fm.elidedText(e.name, Qt::ElideRight, nameRect.width() - (chevron ? 18 : 0));
        p->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
        if (chevron)
            MaterialIcons::paint(*p, QRectF(nameRect.left() + fm.horizontalAdvance(shown) + 2, r.center().y() - 7, 14, 14),
                                 QStringLiteral("chevron_right"), c.onSurfaceVariant);
        p->setFont(mono);
        p->setPen(selected ? kGreen : c.onSurfaceVariant);
        p->drawText(sizeRect, Qt::AlignVCenter | Qt::AlignRight, RemotePanel::sizeColumn(e));
        p->drawText(dateRect, Qt::AlignVCenter | Qt::AlignRight, RemotePanel::dateColumn(e));
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), withOpacity(c.onSurface, 0.06));
        p->restore();
    }

private:
    const SftpFilePanel *m_panel;
    const bool *m_parentHover;
    const QString *m_dropFolder;
};

QPushButton *toolButton(const QString &icon, const QString &tooltip, QWidget *parent) {
    return Kit::iconButton(icon, AppTheme::colors().onSurfaceVariant, tooltip, 17, parent);
}

} // namespace

SftpFilePanel::SftpFilePanel(std::shared_ptr<SftpPanelData> data, SftpTransfers *transfers, std::function<void()> onClose,
                             std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), m_data(std::move(data)), m_transfers(transfers), m_onClose(std::move(onClose)),
      m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("sftpFilePanel"));
    m_elapsed.start();
    m_clock = [this] { return m_elapsed.elapsed(); };
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildToolbar();
    buildPathBar();
    auto *bar = new QProgressBar(this);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(2);
    bar->setStyleSheet(QStringLiteral("QProgressBar{border:none;background:transparent;} QProgressBar::chunk{background:#10B981;}"));
    bar->hide();
    m_progress = bar;
    root->addWidget(m_progress);

    m_area = new QStackedWidget(this);
    auto *listPage = new QWidget(m_area);
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    auto *header = new QWidget(listPage);
    header->setObjectName(QStringLiteral("sftpListHeader"));
    header->setFixedHeight(26);
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, AppTheme::colors().surfaceContainerHigh);
    header->setPalette(hp);
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(8, 0, 8, 0);
    hl->setSpacing(0);
    hl->addSpacing(26);
    const QColor muted = AppTheme::colors().onSurfaceVariant;
    hl->addWidget(Kit::label(s("sftp_col_name"), muted, 10, QFont::DemiBold), 1);
    auto *sizeHead = Kit::label(s("sftp_col_size"), muted, 10, QFont::DemiBold);
    sizeHead->setFixedWidth(70);
    sizeHead->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hl->addWidget(sizeHead);
    hl->addSpacing(12);
    auto *dateHead = Kit::label(s("sftp_col_modified"), muted, 10, QFont::DemiBold);
    dateHead->setFixedWidth(100);
    dateHead->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hl->addWidget(dateHead);
    listLayout->addWidget(header);

    m_view = new QListView(listPage);
    m_view->setObjectName(QStringLiteral("sftpRemoteList"));
    m_model = new RemoteRowsModel(this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new RemoteRowDelegate(this, &m_parentDropHover, &m_dropFolder, m_view));
    m_view->setUniformItemSizes(true);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setAcceptDrops(true);
    m_view->viewport()->setAcceptDrops(true);
    m_view->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    m_view->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    listLayout->addWidget(m_view, 1);
    m_area->addWidget(listPage);

    auto *empty = new QWidget(m_area);
    empty->setObjectName(QStringLiteral("sftpEmpty"));
    empty->setAcceptDrops(true);
    empty->installEventFilter(this);
    auto *el = new QVBoxLayout(empty);
    el->addStretch();
    auto *cloud = Kit::iconLabel(QStringLiteral("cloud_upload"), muted, 48, empty);
    el->addWidget(cloud, 0, Qt::AlignHCenter);
    auto *emptyTitle = Kit::label(s("sftp_dir_empty"), AppTheme::colors().onSurface, 14, QFont::DemiBold, empty);
    emptyTitle->setAlignment(Qt::AlignCenter);
    el->addWidget(emptyTitle);
    auto *emptySub = Kit::label(s("sftp_drag_drop_hint"), muted, 12, QFont::Normal, empty);
    emptySub->setAlignment(Qt::AlignCenter);
    emptySub->setWordWrap(true);
    el->addWidget(emptySub);
    el->addStretch();
    m_area->addWidget(empty);
    root->addWidget(m_area, 1);
    m_dropOverlay = new SftpDropOverlay(this, m_area);
    setAcceptDrops(true);
    if (m_transfers)
        connect(m_transfers, &SftpTransfers::remoteWritten, this, [this](const SftpPanelData *target) {
            if (target == m_data.get()) (void)loadDirectory(m_currentPath);
        });
    refreshView();
    (void)loadDirectory(QStringLiteral("/"));
}

SftpFilePanel::~SftpFilePanel() = default;

void SftpFilePanel::setOtherPanel(std::shared_ptr<SftpPanelData> other) { m_other = std::move(other); }

QString SftpFilePanel::pathFieldText() const { return m_pathField->text(); }

void SftpFilePanel::buildToolbar() {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("sftpToolbar"));
    auto *l = new QHBoxLayout(bar);
    l->setContentsMargins(10, 6, 8, 6);
    l->setSpacing(4);
    auto *dot = new QLabel(bar);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background:#10B981;border-radius:4px;"));
    l->addWidget(dot);
    l->addSpacing(4);
    m_title = Kit::label(m_data->alias(), AppTheme::colors().onSurface, 13, QFont::DemiBold, bar);
    m_title->setObjectName(QStringLiteral("sftpPanelTitle"));
    l->addWidget(m_title, 1);
    auto *newFolder = toolButton(QStringLiteral("create_new_folder"), s("sftp_new_folder_dialog"), bar);
    connect(newFolder, &QPushButton::clicked, this, [this] { askName(true); });
    auto *newFile = toolButton(QStringLiteral("note_add"), s("sftp_new_file_dialog"), bar);
    connect(newFile, &QPushButton::clicked, this, [this] { askName(false); });
    auto *upload = toolButton(QStringLiteral("upload"), s("sftp_upload_label"), bar);
    upload->setObjectName(QStringLiteral("sftpUploadButton"));
    connect(upload, &QPushButton::clicked, this, [this] { pickAndUpload(); });
    auto *refresh = toolButton(QStringLiteral("refresh"), s("sftp_refresh"), bar);
    connect(refresh, &QPushButton::clicked, this, [this] { (void)loadDirectory(m_currentPath); });
    for (QPushButton *b : {newFolder, newFile, upload, refresh}) l->addWidget(b);
    auto *disconnectChip = Kit::pill(AppTheme::colors().error, QStringLiteral("link_off"), s("sftp_disconnect"), 0.12, 0.3, bar);
    disconnectChip->setObjectName(QStringLiteral("sftpDisconnect"));
    connect(disconnectChip, &QPushButton::clicked, this, [this] {
        if (m_onClose) m_onClose();
    });
    l->addWidget(disconnectChip);
    layout()->addWidget(bar);
    layout()->addWidget(Kit::divider(this));
}

void SftpFilePanel::buildPathBar() {
    auto *bar = new QWidget(this);
    bar->setFixedHeight(32);
    auto *l = new QHBoxLayout(bar);
    l->setContentsMargins(6, 0, 8, 0);
    l->setSpacing(4);
    const auto &c = AppTheme::colors();
    m_back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurfaceVariant, QString(), 16, bar);
    m_back->setObjectName(QStringLiteral("sftpBack"));
    connect(m_back, &QPushButton::clicked, this, [this] { navigateUp(); });
    l->addWidget(m_back);
    auto *rootButton = Kit::iconButton(QStringLiteral("computer"), c.primary, QStringLiteral("/"), 16, bar);
    rootButton->setObjectName(QStringLiteral("sftpRoot"));
    connect(rootButton, &QPushButton::clicked, this, [this] { goRoot(); });
    l->addWidget(rootButton);
    m_pathField = new QLineEdit(QStringLiteral("/"), bar);
    m_pathField->setObjectName(QStringLiteral("sftpPathField"));
    m_pathField->setFrame(false);
    QFont mono(AppTheme::robotoMonoFamily());
    mono.setPixelSize(12);
    m_pathField->setFont(mono);
    m_pathField->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;padding:0px;}"));
    m_pathField->setMinimumHeight(22);
    connect(m_pathField, &QLineEdit::returnPressed, this, [this] { submitPath(m_pathField->text()); });
    l->addWidget(m_pathField, 2);
    auto *hint = Kit::label(s("sftp_hint_click") + QStringLiteral(" · Ctrl") + s("sftp_hint_desktop"), c.onSurfaceVariant, 9,
                            QFont::Normal, bar);
    hint->setObjectName(QStringLiteral("sftpHint"));
    hint->setMinimumWidth(0);
    hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_hint = hint;
    l->addWidget(m_hint, 3);
    m_selectBar = new QWidget(bar);
    m_selectBar->setObjectName(QStringLiteral("sftpSelectBar"));
    auto *sl = new QHBoxLayout(m_selectBar);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(4);
    sl->addWidget(Kit::iconLabel(QStringLiteral("check_circle"), kGreen, 14, m_selectBar));
    m_selectCount = Kit::label(QStringLiteral("0"), kGreen, 12, QFont::Bold, m_selectBar);
    m_selectCount->setObjectName(QStringLiteral("sftpSelectCount"));
    sl->addWidget(m_selectCount);
    auto *download = Kit::iconButton(QStringLiteral("download"), kGreen, s("sftp_download_label"), 16, m_selectBar);
    download->setObjectName(QStringLiteral("sftpDownloadSelection"));
    connect(download, &QPushButton::clicked, this, [this] { (void)downloadSelection(); });
    sl->addWidget(download);
    auto *clear = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, s("sftp_cancel_selection"), 16, m_selectBar);
    connect(clear, &QPushButton::clicked, this, [this] { clearSelection(); });
    sl->addWidget(clear);
    m_selectBar->hide();
    l->addWidget(m_selectBar);
    layout()->addWidget(bar);
    layout()->addWidget(Kit::divider(this));
}

void SftpFilePanel::refreshView() {
    m_data->currentPath = m_currentPath;
    m_back->setVisible(m_history.size() > 1);
    m_progress->setVisible(m_loading);
    const bool selecting = m_selection.isSelecting();
    m_selectBar->setVisible(selecting);
    m_hint->setVisible(!selecting);
    m_selectCount->setText(QString::number(m_selection.selected().size()));
    m_area->setCurrentIndex(!m_entries.isEmpty() || m_loading ? 0 : 1);
    m_model->touch();
    update();
}

QFuture<void> SftpFilePanel::loadDirectory(const QString &path) {
    m_loading = true;
    refreshView();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    SftpPanelDataOps::listdir(*m_data, path)
        .then(this,
              [this, path, done](const QList<SftpEntry> &list) {
                  m_entries = RemoteEntries::sorted(list);
                  m_currentPath = path;
                  m_pathField->setText(path);
                  m_loading = false;
                  QStringList names;
                  for (const SftpEntry &e : m_entries) names << e.name;
                  m_selection.setNames(names);
                  m_model->reset(m_currentPath != QLatin1String("/"), int(m_entries.size()));
                  refreshView();
                  done->finish();
              })
        .onFailed(this, [this, done](const std::exception &e) {
            m_loading = false;
            refreshView();
            showError(s("sftp_read_dir_failed") + QStringLiteral(": ") + textOf(e));
            done->finish();
        });
    return result;
}

void SftpFilePanel::navigateTo(const SftpEntry &entry) {
    if (!entry.isDirectory()) {
        showFileMenu(entry);
        return;
    }
    const QString path = fullPath(entry.name);
    m_history.append(path);
    clearSelection();
    (void)loadDirectory(path);
}

void SftpFilePanel::navigateUp() {
    if (m_history.size() <= 1) return;
    m_history.removeLast();
    clearSelection();
    (void)loadDirectory(m_history.last());
}

void SftpFilePanel::goRoot() {
    m_history = {QStringLiteral("/")};
    clearSelection();
    (void)loadDirectory(QStringLiteral("/"));
}

void SftpFilePanel::submitPath(const QString &text) {
    if (text.isEmpty() || text == m_currentPath) return;
    m_history.append(text);
    clearSelection();
    (void)loadDirectory(text);
}

void SftpFilePanel::clearSelection() {
    m_selection.clear();
    refreshView();
}

void SftpFilePanel::clickRow(int index, Qt::KeyboardModifiers modifiers) {
    int mods = RemotePanel::NoModifier;
    if (modifiers & Qt::ShiftModifier) mods |= RemotePanel::ShiftModifier;
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) mods |= RemotePanel::CommandModifier;
    m_selection.click(index, mods);
    refreshView();
}

void SftpFilePanel::doubleClickRow(int index) {
    if (index < 0 || index >= m_entries.size()) return;
    const SftpEntry entry = m_entries[index];
    clearSelection();
    navigateTo(entry);
}

void SftpFilePanel::selectAll() {
    m_selection.selectAll();
    refreshView();
}

void SftpFilePanel::typeAhead(QChar c) {
    const auto hit = m_typeAhead.type(c, m_clock(), m_selection.names());
    if (!hit) return;
    m_selection.setFocus(*hit);
    refreshView();
    const int row = *hit + (m_currentPath != QLatin1String("/") ? 1 : 0);
    QScrollBar *bar = m_view->verticalScrollBar();
    bar->setValue(RemotePanel::typeAheadOffset(row, kRowHeight, m_view->viewport()->height(), bar->maximum()));
}

void SftpFilePanel::showError(const QString &message) {
    m_lastError = message;
    FloatingMessage::show(this, message, 4000, AppTheme::colors().error);
}

void SftpFilePanel::showNotice(const QString &message, const QColor &color) {
    m_lastNotice = message;
    FloatingMessage::show(this, message, 2000, color);
}

QFuture<void> SftpFilePanel::moveToFolder(const SftpEntry &entry, const QString &folder, const QString &sourceFolder) {
    const QString oldPath = RemotePanel::fullPath(sourceFolder, entry.name);
    const QString newPath = RemotePanel::fullPath(RemotePanel::fullPath(m_currentPath, folder), entry.name);
    const QString name = entry.name;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    SftpPanelDataOps::rename(*m_data, oldPath, newPath)
        .then(this,
              [this, name, folder, done] {
                  (void)loadDirectory(m_currentPath);
                  showNotice(quoted(name) + QStringLiteral(" → ") + folder + QLatin1Char('/'), kIndigo);
                  done->finish();
              })
        .onFailed(this, [this, name, folder, done](const std::exception &e) {
            showError(s("sftp_move_failed") + QLatin1Char(' ') + quoted(name) + QStringLiteral(" → ") + folder + QStringLiteral("/: ") +
                      textOf(e));
            done->finish();
        });
    return result;
}

QFuture<void> SftpFilePanel::moveToParentDir(const SftpEntry &entry) {
    const QString parent = RemotePanel::parentOf(m_currentPath);
    const QString label = RemotePanel::parentLabel(m_currentPath);
    const QString name = entry.name;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    SftpPanelDataOps::rename(*m_data, fullPath(name), RemotePanel::fullPath(parent, name))
        .then(this,
              [this, name, label, done] {
                  (void)loadDirectory(m_currentPath);
                  showNotice(quoted(name) + QStringLiteral(" → ") + label, AppTheme::colors().surfaceContainerHigh);
                  done->finish();
              })
        .onFailed(this, [this, done](const std::exception &e) {
            showError(s("sftp_move_up_failed") + QStringLiteral(": ") + textOf(e));
            done->finish();
        });
    return result;
}

QFuture<void> SftpFilePanel::deleteItem(const SftpEntry &entry) {
    ConfirmSpec spec;
    spec.icon = QStringLiteral("delete");
    spec.iconColor = AppTheme::colors().error;
    spec.title = s("sftp_delete_confirm_title") + QLatin1Char(' ') + quoted(entry.name) + QLatin1Char('?');
    spec.text = s("sftp_delete_confirm_sub");
    spec.cancelText = s("sftp_cancel");
    spec.confirmText = s("sftp_delete_btn");
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    const QString path = fullPath(entry.name);
    const bool folder = entry.isDirectory();
    askConfirm(this, spec)
        .then(this,
              [this, path, folder, done](bool yes) {
                  if (!yes) {
                      done->finish();
                      return;
                  }
                  auto op = folder ? SftpPanelDataOps::rmdir(*m_data, path) : SftpPanelDataOps::remove(*m_data, path);
                  op.then(this,
                          [this, done] {
                              (void)loadDirectory(m_currentPath);
                              done->finish();
                          })
                      .onFailed(this, [this, done](const std::exception &e) {
                          showError(s("sftp_delete_failed") + QStringLiteral(": ") + textOf(e));
                          done->finish();
                      });
              })
        .onFailed(this, [done] { done->finish(); });
    return result;
}

QFuture<void> SftpFilePanel::createFolderNamed(const QString &rawName) {
    const QString name = rawName.trimmed();
    if (name.isEmpty()) return async::ready();
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
        showError(s("sftp_invalid_folder_name"));
        return async::ready();
    }
    const QString path = fullPath(name);
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    SftpPanelDataOps::mkdir(*m_data, path)
        .then(this,
              [this, name, done] {
                  (void)loadDirectory(m_currentPath);
                  showNotice(QStringLiteral("✅ ") + s("sftp_folder") + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') +
                                 s("sftp_created_ok"),
                             kGreen);
                  done->finish();
              })
        .onFailed(this, [this, name, path, done](const std::exception &e) {
            const auto *status = dynamic_cast<const SftpError *>(&e);
            if (status && (status->code() == 4 || status->code() == 11)) {
                const quint32 code = status->code();
                SftpPanelDataOps::listdir(*m_data, path)
                    .then(this,
                          [this, name, done](const QList<SftpEntry> &) {
                              showError(s("sftp_folder") + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') +
                                        s("sftp_already_exists_server"));
                              done->finish();
                          })
                    .onFailed(this, [this, name, code, done] {
                        showError(s("sftp_create_folder_failed") + QLatin1Char(' ') + quoted(name) + QStringLiteral(".\n") +
                                  s("sftp_create_folder_hint") + QStringLiteral("\nDetail: SftpStatusError (code %1)").arg(code));
                        done->finish();
                    });
                return;
            }
            if (status)
                showError(s("sftp_create_folder_failed") + QStringLiteral(": ") + status->serverMessage() +
                          QStringLiteral(" (code %1)").arg(status->code()));
            else showError(s("sftp_create_folder_failed") + QStringLiteral(": ") + textOf(e));
            done->finish();
        });
    return result;
}

QFuture<void> SftpFilePanel::createFileNamed(const QString &rawName) {
    const QString name = rawName.trimmed();
    if (name.isEmpty()) return async::ready();
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
        showError(s("sftp_invalid_file_name"));
        return async::ready();
    }
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    SftpPanelDataOps::createEmptyFile(*m_data, fullPath(name))
        .then(this,
              [this, name, done] {
                  (void)loadDirectory(m_currentPath);
                  showNotice(QStringLiteral("✅ ") + s("sftp_file") + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') +
                                 s("sftp_created_ok"),
                             kGreen);
                  done->finish();
              })
        .onFailed(this, [this, name, done](const std::exception &e) {
            const auto *status = dynamic_cast<const SftpError *>(&e);
            if (status && status->code() == 11)
                showError(s("sftp_file") + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') + s("sftp_already_exists_server"));
            else if (status && status->code() == 3)
                showError(s("sftp_permission_denied_file") + QLatin1Char(' ') + m_currentPath);
            else if (status)
                showError(s("sftp_create_file_failed") + QStringLiteral(": ") + status->serverMessage() +
                          QStringLiteral(" (code %1)").arg(status->code()));
            else showError(s("sftp_create_file_failed") + QStringLiteral(": ") + textOf(e));
            done->finish();
        });
    return result;
}

void SftpFilePanel::askName(bool folder) {
    auto *panel = new OverlayPanel(window(), OverlayPanel::Placement::centred, QSize(420, 320));
    panel->setFitContent(true);
    auto *l = panel->bodyLayout();
    const auto &c = AppTheme::colors();
    l->addWidget(Kit::label(s(folder ? "sftp_new_folder_dialog" : "sftp_new_file_dialog"), c.onSurface, 16, QFont::Bold));
    l->addWidget(Kit::label(s(folder ? "sftp_folder_name_label" : "sftp_file_name_label"), c.onSurfaceVariant, 12));
    auto *field = new QLineEdit(panel->body());
    field->setObjectName(QStringLiteral("sftpNameField"));
    if (!folder) field->setPlaceholderText(s("sftp_file_name_hint_remote"));
    l->addWidget(field);
    if (!folder)
        l->addWidget(Kit::label(s("sftp_empty_file_created_in") + QStringLiteral(": ") + m_currentPath, kGreen, 11));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = Kit::textButton(s("sftp_cancel"), panel->body());
    auto *create = Kit::filledButton(kGreen, folder ? QString() : QStringLiteral("note_add"), s("sftp_create"), panel->body());
    create->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    l->addLayout(buttons);
    QPointer<SftpFilePanel> self(this);
    connect(cancel, &QPushButton::clicked, panel, &QWidget::close);
    auto accept = [self, panel, field, folder] {
        const QString text = field->text();
        panel->close();
        if (!self) return;
        if (folder) (void)self->createFolderNamed(text);
        else (void)self->createFileNamed(text);
    };
    connect(create, &QPushButton::clicked, panel, accept);
    connect(field, &QLineEdit::returnPressed, panel, accept);
    panel->open();
    field->setFocus();
}

void SftpFilePanel::copyPath(const SftpEntry &entry) {
    QApplication::clipboard()->setText(fullPath(entry.name));
    showNotice(s("sftp_path_copied"), kGreen);
}

void SftpFilePanel::showFileMenu(const SftpEntry &entry) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("sftpFileMenu"));
    const auto &c = AppTheme::colors();
    auto *head = menu.addAction(MaterialIcons::icon(entry.isDirectory() ? QStringLiteral("folder") : RemotePanel::fileIcon(entry.name),
                                                    entry.isDirectory() ? kAmber : c.primary, 18),
                                entry.name);
    head->setEnabled(false);
    menu.addSeparator();
    menu.addAction(MaterialIcons::icon(QStringLiteral("content_copy"), c.onSurface, 18), s("sftp_copy"), this,
                   [this, entry] { copyToClip({entry.name}); })
        ->setObjectName("copy");
    if (!SftpClip::isEmpty())
        menu.addAction(MaterialIcons::icon(QStringLiteral("content_paste"), kGreen, 18),
                       s("sftp_paste") + QStringLiteral(" (") + QString::number(SftpClip::count()) + QLatin1Char(')'), this,
                       [this] { (void)pasteIntoRemote(); })
            ->setObjectName("paste");
    menu.addAction(MaterialIcons::icon(QStringLiteral("drive_file_move"), c.onSurface, 18), s("sftp_move_to_folder"), this,
                   [this, entry] { showMoveToDialog(entry); });
    if (!entry.isDirectory())
        menu.addAction(MaterialIcons::icon(QStringLiteral("download"), kGreen, 18), s("sftp_download_device"), this,
                       [this, entry] { (void)downloadAndShare(entry); })
            ->setObjectName("download");
    if (m_other)
        menu.addAction(MaterialIcons::icon(QStringLiteral("swap_horiz"), c.onSurface, 18),
                       s("sftp_send_to_panel") + QLatin1Char(' ') + m_other->alias(), this,
                       [this, entry, other = m_other] {
                           SftpTransfers *t = m_transfers;
                           auto run = t->copyFromPanel(m_data, fullPath(entry.name), other, other->currentPath);
                           async::ended(run).then(t, [t, other] { Q_EMIT t->remoteWritten(other.get()); });
                       })
            ->setObjectName("send");
    menu.addAction(MaterialIcons::icon(QStringLiteral("content_copy"), c.onSurface, 18), s("sftp_copy_path"), this,
                   [this, entry] { copyPath(entry); });
    menu.addAction(MaterialIcons::icon(QStringLiteral("delete"), c.error, 18), s("sftp_delete_btn"), this,
                   [this, entry] { (void)deleteItem(entry); });
    menu.exec(QCursor::pos());
}

void SftpFilePanel::showMoveToDialog(const SftpEntry &entry) {
    QList<SftpEntry> candidates;
    for (const SftpEntry &e : m_entries)
        if (e.isDirectory() && e.name != entry.name) candidates.append(e);
    if (candidates.isEmpty()) {
        showNotice(s("sftp_no_folder_here"), AppTheme::colors().surfaceContainerHigh);
        return;
    }
    auto *sheet = new OverlayPanel(window(), OverlayPanel::Placement::bottomSheet, QSize(560, 480), 0.5, 16);
    sheet->setObjectName(QStringLiteral("sftpMoveSheet"));
    sheet->setFitContent(true);
    auto *l = sheet->bodyLayout();
    const auto &c = AppTheme::colors();
    l->addWidget(Kit::label(s("sftp_move_prefix") + QLatin1Char(' ') + quoted(entry.name) + QLatin1Char(' ') + s("sftp_move_suffix"),
                            c.onSurface, 15, QFont::Bold));
    l->addWidget(Kit::divider(sheet->body()));
    QPointer<SftpFilePanel> self(this);
    for (const SftpEntry &folder : candidates) {
        auto *b = Kit::textButton(folder.name, sheet->body());
        Kit::setButtonIcon(b, QStringLiteral("folder"), kAmber, 18);
        b->setObjectName(QStringLiteral("moveTarget"));
        connect(b, &QPushButton::clicked, sheet, [self, sheet, entry, name = folder.name] {
            sheet->close();
            if (self) (void)self->moveToFolder(entry, name, self->m_currentPath);
        });
        l->addWidget(b);
    }
    sheet->open();
}

int SftpFilePanel::entryIndexAt(const QPoint &pos, bool *parentRow) const {
    const QModelIndex idx = m_view->indexAt(pos);
    if (parentRow) *parentRow = false;
    if (!idx.isValid()) return -1;
    const int row = idx.row() - (m_model->hasParentRow() ? 1 : 0);
    if (row < 0 && parentRow) *parentRow = true;
    return row;
}

void SftpFilePanel::startDrag(int index) {
    if (index < 0 || index >= m_entries.size()) return;
    auto *drag = new QDrag(this);
    drag->setMimeData(new RemoteDragMime(m_entries[index], m_data));
    QLabel tag;
    tag.setText(QStringLiteral("  ") + m_entries[index].name + QStringLiteral("  "));
    tag.setStyleSheet(QStringLiteral("background:#10B981;color:white;border-radius:6px;padding:4px;"));
    tag.adjustSize();
    drag->setPixmap(tag.grab());
    drag->exec(Qt::MoveAction | Qt::CopyAction);
}

bool SftpFilePanel::acceptsDrop(const QMimeData *mime, const QPoint &pos, int *folderIndex, bool *parentRow) const {
    *folderIndex = -1;
    *parentRow = false;
    const auto *remote = dynamic_cast<const RemoteDragMime *>(mime);
    const int index = entryIndexAt(pos, parentRow);
    if (remote) {
        const bool sameServer = remote->source && remote->source->alias() == m_data->alias();
        if (*parentRow) return sameServer;
        if (index >= 0 && index < m_entries.size() && m_entries[index].isDirectory() && sameServer &&
            m_entries[index].name != remote->item.name &&
            !(remote->source == m_data && RemotePanel::fullPath(m_currentPath, m_entries[index].name) ==
                                              RemotePanel::fullPath(remote->source->currentPath, remote->item.name))) {
            *folderIndex = index;
            return true;
        }
        *parentRow = false;
        return remote->source != m_data; // the area takes rows of the other panel only
    }
    *parentRow = false;
    return mime->hasFormat(SftpDrag::kLocalFormat) || mime->hasUrls();
}

bool SftpFilePanel::handleKey(QKeyEvent *event) {
    const auto mods = event->modifiers();
    if ((mods & (Qt::ControlModifier | Qt::MetaModifier)) && event->key() == Qt::Key_A) {
        selectAll();
        return true;
    }
    if (mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return false;
    const QString text = event->text();
    if (text.size() == 1 && text[0].unicode() < 128 && text[0].isLetterOrNumber()) {
        typeAhead(text[0]);
        return true;
    }
    return false;
}

bool SftpFilePanel::eventFilter(QObject *watched, QEvent *event) {
    const bool onViewport = watched == m_view->viewport();
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_view) return handleKey(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::MouseButtonPress:
        if (onViewport) {
            auto *me = static_cast<QMouseEvent *>(event);
            m_view->setFocus();
            bool parentRow = false;
            const int index = entryIndexAt(me->position().toPoint(), &parentRow);
            m_pressPos = me->position().toPoint();
            m_pressIndex = index;
            if (me->button() == Qt::LeftButton) {
                if (parentRow) navigateUp();
                else if (index >= 0) clickRow(index, me->modifiers());
            } else if (me->button() == Qt::RightButton && index >= 0) {
                showFileMenu(m_entries[index]);
            }
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (onViewport) {
            auto *me = static_cast<QMouseEvent *>(event);
            if ((me->buttons() & Qt::LeftButton) && m_pressIndex >= 0 &&
                (me->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
                const int index = m_pressIndex;
                m_pressIndex = -1;
                startDrag(index);
            }
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (onViewport) m_pressIndex = -1;
        break;
    case QEvent::MouseButtonDblClick:
        if (onViewport) {
            auto *me = static_cast<QMouseEvent *>(event);
            bool parentRow = false;
            const int index = entryIndexAt(me->position().toPoint(), &parentRow);
            if (index >= 0) doubleClickRow(index);
            return true;
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *de = static_cast<QDragMoveEvent *>(event);
        int folder = -1;
        bool parentRow = false;
        const QPoint pos = onViewport ? de->position().toPoint() : QPoint(-1, -1);
        const bool ok = acceptsDrop(de->mimeData(), pos, &folder, &parentRow);
        m_dropFolder = folder >= 0 ? m_entries[folder].name : QString();
        m_parentDropHover = parentRow;
        setDragOver(ok && folder < 0 && !parentRow);
        if (ok) de->acceptProposedAction();
        else de->ignore();
        m_model->touch();
        update();
        return true;
    }
    case QEvent::DragLeave:
        m_dropFolder.clear();
        m_parentDropHover = false;
        setDragOver(false);
        m_model->touch();
        update();
        return true;
    case QEvent::Drop: {
        auto *de = static_cast<QDropEvent *>(event);
        int folder = -1;
        bool parentRow = false;
        const QPoint pos = onViewport ? de->position().toPoint() : QPoint(-1, -1);
        const bool ok = acceptsDrop(de->mimeData(), pos, &folder, &parentRow);
        m_dropFolder.clear();
        m_parentDropHover = false;
        setDragOver(false);
        m_model->touch();
        update();
        if (!ok) return true;
        de->acceptProposedAction();
        if (const auto *remote = dynamic_cast<const RemoteDragMime *>(de->mimeData())) {
            if (parentRow) (void)moveToParentDir(remote->item);
            // The entry moves from the folder it lies in, which the dragging panel shows.
            else if (folder >= 0) (void)moveToFolder(remote->item, m_entries[folder].name, remote->source->currentPath);
            else (void)transferFromOtherPanel(remote->item, remote->source);
        } else {
            (void)uploadLocalPaths(SftpDrag::localPaths(de->mimeData()));
        }
        return true;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void SftpFilePanel::setDragOver(bool over) {
    m_dragOver = over;
    if (over)
        m_dropOverlay->showWith(kGreen, 0.08, QStringLiteral("file_download"), s("sftp_drop_release"),
                                QStringLiteral("→ ") + m_data->alias() + QLatin1Char(':') + m_currentPath);
    else m_dropOverlay->hideOverlay();
}

// ---- transfers ----

QFuture<void> SftpFilePanel::transferFromOtherPanel(const SftpEntry &entry, std::shared_ptr<SftpPanelData> source) {
    if (!source) return async::ready();
    // The path is fixed now, so a retry copies this very file after the source has moved on.
    const QString sourcePath = RemotePanel::fullPath(source->currentPath, entry.name);
    auto run = m_transfers->copyFromPanel(source, sourcePath, m_data, m_currentPath);
    return async::ended(run).then(this, [this] { (void)loadDirectory(m_currentPath); });
}

QFuture<void> SftpFilePanel::downloadAndShare(const SftpEntry &entry) {
    if (entry.isDirectory()) return async::ready();
    auto saved = m_transfers->downloadToDocuments(m_data, fullPath(entry.name));
    return async::ended(saved).then(this, [this, saved, name = entry.name] {
        QString path;
        try {
            path = async::take(QFuture<QString>(saved));
        } catch (...) {
            return; // the record shows the failure
        }
        // The desktop has no share sheet: a notice names the file and opens its folder.
        const QString folder = QFileInfo(path).absolutePath();
        m_lastNotice = name + QStringLiteral(" · Diunduh via Wrenfold SFTP");
        QWidget *note = FloatingMessage::show(this, m_lastNotice, 6000, kGreen);
        if (auto *row = note ? qobject_cast<QHBoxLayout *>(note->layout()) : nullptr) {
            auto *open = Kit::textButton(s("imgresize_open_folder"), note); // "Open folder"
            open->setObjectName(QStringLiteral("sftpOpenFolder"));
            connect(open, &QPushButton::clicked, note, [folder] {
                try {
                    (void)UrlLauncher::open(QUrl::fromLocalFile(folder));
                } catch (const AppException &) {
                }
            });
            row->addWidget(open);
        }
    });
}

QFuture<void> SftpFilePanel::downloadSelection() {
    QList<SftpEntry> files;
    for (const SftpEntry &e : m_entries)
        if (!e.isDirectory() && m_selection.isSelected(e.name)) files << e;
    clearSelection();
    QPointer<SftpFilePanel> self(this);
    return runInOrder(
        this, int(files.size()), [self, files](int i) { return self ? self->downloadAndShare(files.at(i)) : async::ready(); }, false);
}

QFuture<void> SftpFilePanel::uploadLocalPaths(const QStringList &paths) {
    auto run = m_transfers->uploadLocalPaths(m_data, paths, m_currentPath);
    return async::ended(run).then(this, [this] { (void)loadDirectory(m_currentPath); });
}

QFuture<void> SftpFilePanel::uploadLocalFiles(const QStringList &files) {
    auto run = runInOrder(
        m_transfers, int(files.size()),
        [t = m_transfers, data = m_data, files, folder = m_currentPath](int i) { return t->uploadLocalFile(data, files.at(i), folder); },
        false);
    return async::ended(run).then(this, [this] { (void)loadDirectory(m_currentPath); });
}

void SftpFilePanel::pickAndUpload() {
    QPointer<SftpFilePanel> self(this);
    FilePicker::openFiles(this, s("sftp_upload_label")).then(this, [self](const std::optional<QStringList> &files) {
        if (self && files && !files->isEmpty()) (void)self->uploadLocalFiles(*files);
    });
}

void SftpFilePanel::copyToClip(const QStringList &names) {
    QList<ClipEntry> entries;
    for (const QString &name : names) {
        bool dir = false;
        for (const SftpEntry &e : m_entries)
            if (e.name == name) {
                dir = e.isDirectory();
                break;
            }
        entries.append({fullPath(name), name, dir});
    }
    SftpClip::set(ClipKind::remote, entries, m_data);
    clearSelection();
    showNotice(QString::number(entries.size()) + QLatin1Char(' ') + s("sftp_copied_clip"), kGreen);
}

QFuture<void> SftpFilePanel::pasteIntoRemote() {
    if (SftpClip::isEmpty()) return async::ready();
    // A copy made while this paste runs does not change what it pastes.
    const QList<ClipEntry> entries = SftpClip::entries;
    const auto source = SftpClip::source;
    if (SftpClip::kind == ClipKind::local) {
        QStringList paths;
        for (const ClipEntry &e : entries) paths << e.path;
        return uploadLocalPaths(paths);
    }
    if (!source) return async::ready();
    const QString folder = m_currentPath;
    for (const ClipEntry &e : entries)
        if (auto refused = SftpTransfers::pasteIntoItself(source.get(), e, m_data.get(), folder)) {
            showError(*refused);
            return async::ready();
        }
    auto run = runInOrder(
        m_transfers, int(entries.size()),
        [t = m_transfers, source, entries, target = m_data, folder](int i) { return t->copyRemoteTree(source, entries.at(i), target, folder); },
        true);
    return async::ended(run).then(this, [this, run] {
        try {
            async::take(QFuture<void>(run));
        } catch (...) {
            showError(SftpTransfers::errorText(std::current_exception()));
        }
        (void)loadDirectory(m_currentPath);
    });
}
