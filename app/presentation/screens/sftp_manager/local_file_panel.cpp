#include "presentation/screens/sftp_manager/local_file_panel.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/sftp/sftp_panel_data.h"
#include "domain/services/sftp/sftp_transfer.h"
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
} // namespace

class LocalRowsModel : public QAbstractListModel {
public:
    explicit LocalRowsModel(QObject *parent) : QAbstractListModel(parent) {}
    void reset(int n) {
        beginResetModel();
        m_count = n;
        endResetModel();
    }
    void touch() {
        if (m_count > 0) Q_EMIT dataChanged(index(0), index(m_count - 1));
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    Qt::ItemFlags flags(const QModelIndex &) const override { return Qt::ItemIsEnabled; }

private:
    int m_count = 0;
};

namespace {

class LocalRowDelegate : public QStyledItemDelegate {
public:
    LocalRowDelegate(const LocalFilePanel *panel, QObject *parent) : QStyledItemDelegate(parent), m_panel(panel) {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, LocalFilePanel::kRowHeight}; }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        if (index.row() >= m_panel->entries().size()) return;
        const auto &c = AppTheme::colors();
        const LocalPanel::Entry &e = m_panel->entries().at(index.row());
        const QRect r = option.rect;
        const bool selected = m_panel->selection().isSelected(e.path);
        const bool focused = !selected && m_panel->selection().focused() == e.path;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (selected) {
            p->fillRect(r, withOpacity(kIndigo, 0.12));
            p->fillRect(QRect(r.left(), r.top(), 2, r.height()), kIndigo);
        } else if (focused) {
            p->fillRect(r, withOpacity(c.onSurface, 0.06));
            p->fillRect(QRect(r.left(), r.top(), 2, r.height()), withOpacity(c.primary, 0.4));
        }
        QString icon = selected ? QStringLiteral("check_circle") : e.isDir ? QStringLiteral("folder") : QStringLiteral("description");
        QColor iconColor = selected ? kIndigo : e.isDir ? kAmber : focused ? c.primary : c.onSurfaceVariant;
        MaterialIcons::paint(*p, QRectF(r.left() + 12, r.center().y() - 9, 18, 18), icon, iconColor);
        const QRect sizeRect(r.right() - 12 - 70, r.top(), 70, r.height());
        const QRect nameRect(r.left() + 12 + 22 + 6, r.top(), sizeRect.left() - 8 - (r.left() + 40) - (e.isDir ? 18 : 0), r.height());
        QFont nameFont = Kit::bodyFont(12, e.isDir ? QFont::DemiBold : QFont::Normal);
        p->setFont(nameFont);
        p->setPen(selected ? kIndigo : c.onSurface);
        const QFontMetrics fm(nameFont);
        const QString shown = fm.elidedText(e.name, Qt::ElideRight, nameRect.width());
        p->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
        if (e.isDir)
            MaterialIcons::paint(*p, QRectF(nameRect.left() + fm.horizontalAdvance(shown) + 2, r.center().y() - 7, 14, 14),
                                 selected ? QStringLiteral("folder_open") : QStringLiteral("chevron_right"),
                                 selected ? withOpacity(kIndigo, 0.6) : withOpacity(c.onSurfaceVariant, 0.5));
        QFont mono(AppTheme::robotoMonoFamily());
        mono.setPixelSize(10);
        p->setFont(mono);
        p->setPen(c.onSurfaceVariant);
        p->drawText(sizeRect, Qt::AlignVCenter | Qt::AlignRight, LocalPanel::sizeColumn(e));
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), withOpacity(c.onSurface, 0.06));
        p->restore();
    }

private:
    const LocalFilePanel *m_panel;
};

QString defaultRoot() {
    return LocalPanel::rootDir(qEnvironmentVariable("USER"), qEnvironmentVariable("HOME"),
                               [](const QString &p) { return QFileInfo(p).isDir(); });
}

} // namespace

LocalFilePanel::LocalFilePanel(SftpTransfers *transfers, std::function<void()> onClose, QWidget *parent, std::optional<QString> root)
    : QWidget(parent), m_transfers(transfers), m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("localFilePanel"));
    m_elapsed.start();
    m_clock = [this] { return m_elapsed.elapsed(); };
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    buildHeader();
    buildPathBar();
    auto *bar = new QProgressBar(this);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(2);
    bar->setStyleSheet(QStringLiteral("QProgressBar{border:none;background:transparent;} QProgressBar::chunk{background:#6366F1;}"));
    m_progress = bar;
    l->addWidget(bar);
    m_area = new QStackedWidget(this);
    m_view = new QListView(m_area);
    m_view->setObjectName(QStringLiteral("sftpLocalList"));
    m_model = new LocalRowsModel(this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new LocalRowDelegate(this, m_view));
    m_view->setUniformItemSizes(true);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setAcceptDrops(true);
    m_view->viewport()->setAcceptDrops(true);
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    m_view->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    m_area->addWidget(m_view);
    auto *empty = Kit::label(s("sftp_dir_empty"), AppTheme::colors().onSurfaceVariant, 13, QFont::Normal, m_area);
    empty->setAlignment(Qt::AlignCenter);
    empty->setAcceptDrops(true);
    empty->installEventFilter(this);
    m_area->addWidget(empty);
    l->addWidget(m_area, 1);
    m_dropOverlay = new SftpDropOverlay(this, m_area);
    setAcceptDrops(true);
    const QString start = root.value_or(defaultRoot());
    m_history = {start};
    loadDirectory(start);
}

void LocalFilePanel::setOtherPanel(std::shared_ptr<SftpPanelData> other) {
    m_other = std::move(other);
    refreshView();
}

QString LocalFilePanel::pathFieldText() const { return m_pathField->text(); }

void LocalFilePanel::buildHeader() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    auto *l = new QHBoxLayout(bar);
    l->setContentsMargins(10, 6, 8, 6);
    l->setSpacing(4);
    auto *dot = new QLabel(bar);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background:#6366F1;border-radius:4px;"));
    l->addWidget(dot);
    l->addWidget(Kit::iconLabel(QStringLiteral("computer"), c.onSurfaceVariant, 16, bar));
    auto *title = Kit::label(s("sftp_local_storage"), c.onSurface, 13, QFont::DemiBold, bar);
    title->setMinimumWidth(0);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->addWidget(title, 1);
    auto *refresh = Kit::iconButton(QStringLiteral("refresh"), c.onSurfaceVariant, s("sftp_refresh"), 17, bar);
    connect(refresh, &QPushButton::clicked, this, [this] {
        clearSelection();
        loadDirectory(m_currentPath);
    });
    auto *newFolder = Kit::iconButton(QStringLiteral("create_new_folder"), c.onSurfaceVariant, s("sftp_new_folder_dialog"), 17, bar);
    connect(newFolder, &QPushButton::clicked, this, [this] { askName(true); });
    auto *newFile = Kit::iconButton(QStringLiteral("note_add"), c.onSurfaceVariant, s("sftp_new_file_dialog"), 17, bar);
    connect(newFile, &QPushButton::clicked, this, [this] { askName(false); });
    auto *close = Kit::iconButton(QStringLiteral("close"), c.error, QString(), 17, bar);
    close->setObjectName(QStringLiteral("sftpLocalClose"));
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_onClose) m_onClose();
    });
    for (QPushButton *b : {refresh, newFolder, newFile, close}) l->addWidget(b);
    layout()->addWidget(bar);
    layout()->addWidget(Kit::divider(this));
}

void LocalFilePanel::buildPathBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setFixedHeight(32);
    auto *l = new QHBoxLayout(bar);
    l->setContentsMargins(6, 0, 8, 0);
    l->setSpacing(4);
    m_back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurfaceVariant, QString(), 16, bar);
    m_back->setObjectName(QStringLiteral("sftpLocalBack"));
    connect(m_back, &QPushButton::clicked, this, [this] {
        clearSelection();
        navigateUp();
    });
    l->addWidget(m_back);
    l->addWidget(Kit::iconLabel(QStringLiteral("computer"), kIndigo, 16, bar));
    m_pathField = new QLineEdit(bar);
    m_pathField->setObjectName(QStringLiteral("sftpLocalPath"));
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
    hint->setMinimumWidth(0);
    hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_hint = hint;
    l->addWidget(hint, 3);
    m_selectBar = new QWidget(bar);
    auto *sl = new QHBoxLayout(m_selectBar);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(4);
    sl->addWidget(Kit::iconLabel(QStringLiteral("check_box"), kIndigo, 14, m_selectBar));
    m_selectCount = Kit::label(QStringLiteral("0"), kIndigo, 12, QFont::Bold, m_selectBar);
    sl->addWidget(m_selectCount);
    m_uploadSelection = Kit::iconButton(QStringLiteral("upload"), kIndigo, QString(), 16, m_selectBar);
    m_uploadSelection->setObjectName(QStringLiteral("sftpLocalUploadSelection"));
    connect(m_uploadSelection, &QPushButton::clicked, this, [this] { (void)uploadSelectedToRemote(); });
    sl->addWidget(m_uploadSelection);
    auto *clear = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, s("sftp_cancel_selection"), 16, m_selectBar);
    connect(clear, &QPushButton::clicked, this, [this] { clearSelection(); });
    sl->addWidget(clear);
    l->addWidget(m_selectBar);
    layout()->addWidget(bar);
    layout()->addWidget(Kit::divider(this));
}

void LocalFilePanel::refreshView() {
    m_back->setVisible(m_history.size() > 1);
    m_progress->setVisible(m_loading);
    const bool selecting = m_selection.isSelecting();
    m_selectBar->setVisible(selecting);
    m_hint->setVisible(!selecting);
    m_selectCount->setText(QString::number(m_selection.selected().size()));
    m_uploadSelection->setVisible(m_other != nullptr);
    if (m_other) m_uploadSelection->setToolTip(s("sftp_upload_btn") + QLatin1Char(' ') + m_other->alias());
    m_area->setCurrentIndex(!m_entries.isEmpty() || m_loading ? 0 : 1);
    m_model->touch();
}

void LocalFilePanel::showError(const QString &message) {
    m_lastError = message;
    FloatingMessage::show(this, message, 4000, AppTheme::colors().error);
}

void LocalFilePanel::showNotice(const QString &message) {
    m_lastNotice = message;
    FloatingMessage::show(this, message, 2000, kIndigo);
}

void LocalFilePanel::loadDirectory(const QString &path) {
    m_loading = true;
    refreshView();
    try {
        m_entries = m_lister ? m_lister(path) : LocalPanel::list(path);
        m_currentPath = path;
        m_pathField->setText(path);
        QStringList paths;
        for (const auto &e : m_entries) paths << e.path;
        m_selection.setNames(paths);
        m_loading = false;
        m_model->reset(int(m_entries.size()));
        refreshView();
    } catch (const AppException &e) {
        m_loading = false;
        refreshView();
        if (LocalPanel::isAccessFailure(e.message())) pickRootFolderFallback();
        else showError(s("sftp_read_dir_failed") + QStringLiteral(": ") + e.message());
    }
}

void LocalFilePanel::pickRootFolderFallback() {
    auto *panel = new OverlayPanel(window(), OverlayPanel::Placement::centred, QSize(460, 360));
    panel->setObjectName(QStringLiteral("sftpFolderAccess"));
    panel->setFitContent(true);
    auto *l = panel->bodyLayout();
    const auto &c = AppTheme::colors();
    auto *title = new QHBoxLayout;
    title->addWidget(Kit::iconLabel(QStringLiteral("folder_open"), kAmber, 20, panel->body()));
    title->addWidget(Kit::label(s("sftp_folder_access_title"), c.onSurface, 16, QFont::Bold, panel->body()), 1);
    l->addLayout(title);
    auto *body = Kit::label(s("sftp_folder_access_body"), c.onSurface, 12, QFont::Normal, panel->body());
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("background:rgba(245,158,11,0.12);border-radius:8px;padding:10px;"));
    l->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = Kit::textButton(s("sftp_cancel"), panel->body());
    auto *pick = Kit::filledButton(kIndigo, QStringLiteral("folder_open"), s("sftp_pick_folder"), panel->body());
    pick->setObjectName(QStringLiteral("sftpPickFolder"));
    buttons->addWidget(cancel);
    buttons->addWidget(pick);
    l->addLayout(buttons);
    QPointer<LocalFilePanel> self(this);
    connect(cancel, &QPushButton::clicked, panel, &QWidget::close);
    connect(pick, &QPushButton::clicked, panel, [self, panel] {
        panel->close();
        if (!self) return;
        FilePicker::chooseFolder(self, s("sftp_pick_folder_browse")).then(self, [self](const std::optional<QString> &folder) {
            if (!self || !folder) return;
            self->m_history = {*folder};
            self->loadDirectory(*folder);
        });
    });
    panel->open();
}

void LocalFilePanel::navigateTo(const LocalPanel::Entry &entry) {
    if (entry.isLink) {
        const QFileInfo target(QFileInfo(entry.path).canonicalFilePath());
        if (!target.filePath().isEmpty() && target.isDir()) {
            m_history.append(target.absoluteFilePath());
            loadDirectory(target.absoluteFilePath());
        } else {
            showFileSheet(entry);
        }
        return;
    }
    if (entry.isDir) {
        m_history.append(entry.path);
        loadDirectory(entry.path);
        return;
    }
    showFileSheet(entry);
}

void LocalFilePanel::navigateUp() {
    if (m_history.size() <= 1) return;
    m_history.removeLast();
    loadDirectory(m_history.last());
}

void LocalFilePanel::submitPath(const QString &text) {
    if (text.isEmpty() || text == m_currentPath) return;
    m_history.append(text);
    loadDirectory(text);
}

void LocalFilePanel::clickRow(int index, Qt::KeyboardModifiers modifiers) {
    int m = RemotePanel::NoModifier;
    if (modifiers & Qt::ShiftModifier) m |= RemotePanel::ShiftModifier;
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) m |= RemotePanel::CommandModifier;
    m_selection.click(index, m);
    refreshView();
}

void LocalFilePanel::doubleClickRow(int index) {
    if (index < 0 || index >= m_entries.size()) return;
    const LocalPanel::Entry entry = m_entries[index];
    clearSelection();
    navigateTo(entry);
}

void LocalFilePanel::selectAll() {
    m_selection.selectAll();
    refreshView();
}

void LocalFilePanel::clearSelection() {
    m_selection.clear();
    refreshView();
}

void LocalFilePanel::typeAhead(QChar c) {
    QStringList names;
    for (const auto &e : m_entries) names << e.name;
    const auto found = m_typeAhead.type(c, m_clock(), names);
    if (!found) return;
    m_selection.setFocus(*found);
    const int offset = RemotePanel::typeAheadOffset(*found, kRowHeight, m_view->viewport()->height(),
                                                    m_view->verticalScrollBar() ? m_view->verticalScrollBar()->maximum() : 0);
    if (m_view->verticalScrollBar()) m_view->verticalScrollBar()->setValue(offset);
    refreshView();
}

QStringList LocalFilePanel::dragPaths(int index) const { return LocalPanel::dragPaths(m_entries, index, m_selection.selected()); }

// ---- coming in ----

QFuture<void> LocalFilePanel::downloadFromRemote(const SftpEntry &entry, std::shared_ptr<SftpPanelData> source) {
    if (!source) return async::ready();
    if (entry.isDirectory()) {
        showError(s("sftp_folder_download_unsupported"));
        return async::ready();
    }
    auto run = m_transfers->downloadToFolder(source, RemotePanel::fullPath(source->currentPath, entry.name), m_currentPath);
    return async::ended(run).then(this, [this, run, name = entry.name] {
        try {
            async::take(QFuture<void>(run));
        } catch (...) {
            showError(s("sftp_download_failed") + QLatin1Char(' ') + quoted(name) + QStringLiteral(": ") +
                      SftpTransfers::errorText(std::current_exception()));
        }
        loadDirectory(m_currentPath);
    });
}

void LocalFilePanel::dropDesktopFiles(const QStringList &paths) {
    for (const QString &p : paths) {
        const QString target = m_currentPath + QLatin1Char('/') + QFileInfo(p).fileName();
        // A file dropped on its own folder is left alone rather than truncated.
        if (QFileInfo(target).exists() && QFileInfo(target).canonicalFilePath() == QFileInfo(p).canonicalFilePath()) continue;
        auto copy = SftpTransfers::copyLocal(p, target);
        async::ended(copy).then(this, [this, copy] {
            if (!copy.isCanceled() && !async::errorOf(copy)) loadDirectory(m_currentPath);
        });
    }
}

void LocalFilePanel::copyToClip(const QString &path) {
    SftpClip::set(ClipKind::local, {{path, QFileInfo(path).fileName(), QFileInfo(path).isDir()}}, nullptr);
    clearSelection();
    showNotice(QString::number(SftpClip::count()) + QLatin1Char(' ') + s("sftp_copied_clip"));
}

QFuture<void> LocalFilePanel::pasteIntoLocal() {
    if (SftpClip::isEmpty()) return async::ready();
    const QList<ClipEntry> entries = SftpClip::entries;
    const auto source = SftpClip::source;
    const ClipKind kind = SftpClip::kind;
    const QString folder = m_currentPath;
    m_loading = true;
    refreshView();
    QFuture<void> run;
    if (kind == ClipKind::local) {
        run = runInOrder(
            this, int(entries.size()),
            [entries, folder](int i) {
                const ClipEntry &e = entries.at(i);
                return SftpTransfers::copyLocal(e.path, folder + QLatin1Char('/') + e.name);
            },
            true);
    } else if (source) {
        run = runInOrder(
            this, int(entries.size()), [t = m_transfers, source, entries, folder](int i) { return t->downloadTree(source, entries.at(i), folder); },
            true);
    } else {
        run = async::ready();
    }
    return async::ended(run).then(this, [this, run] {
        try {
            async::take(QFuture<void>(run));
        } catch (...) {
            showError(QStringLiteral("Paste: ") + SftpTransfers::errorText(std::current_exception()));
        }
        loadDirectory(m_currentPath);
    });
}

void LocalFilePanel::copyPath(const QString &path) {
    QApplication::clipboard()->setText(path);
    showNotice(s("sftp_path_copied"));
}

void LocalFilePanel::createNamed(const QString &rawName, bool folder) {
    if (m_currentPath.isEmpty()) return;
    const QString name = rawName.trimmed();
    if (name.isEmpty()) return;
    if (LocalPanel::invalidName(name)) {
        showError(s(folder ? "sftp_invalid_folder_name" : "sftp_invalid_file_name"));
        return;
    }
    const QString target = m_currentPath + QLatin1Char('/') + name;
    const QFileInfo info(target);
    const QString kind = s(folder ? "sftp_folder" : "sftp_file");
    if (folder ? info.isDir() : (info.exists() && !info.isDir())) {
        showError(kind + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') + s("sftp_already_exists"));
        return;
    }
    QString failure;
    if (folder) {
        if (!QDir().mkdir(target)) failure = QStringLiteral("mkdir %1").arg(target);
    } else {
        QFile f(target);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) failure = f.errorString();
    }
    if (!failure.isEmpty()) {
        showError(s(folder ? "sftp_create_folder_failed" : "sftp_create_file_failed") + QStringLiteral(": ") + failure);
        return;
    }
    loadDirectory(m_currentPath);
    showNotice(QStringLiteral("✅ ") + kind + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') + s("sftp_created_ok"));
}

QFuture<void> LocalFilePanel::uploadToRemote(const QString &file) {
    if (!m_other) {
        showError(s("sftp_other_not_connected"));
        return async::ready();
    }
    return m_transfers->uploadLocalFile(m_other, file, m_other->currentPath);
}

QFuture<void> LocalFilePanel::uploadSelectedToRemote() {
    if (!m_other) {
        showError(s("sftp_other_not_connected"));
        return async::ready();
    }
    // The client, folder and label are taken once, here.
    const QStringList paths = m_selection.selected();
    clearSelection();
    auto run = m_transfers->uploadLocalPaths(m_other, paths, m_other->currentPath);
    return run;
}

// ---- menus and dialogs ----

void LocalFilePanel::showItemMenu(int index) {
    if (index < 0 || index >= m_entries.size()) return;
    const LocalPanel::Entry e = m_entries[index];
    const auto &c = AppTheme::colors();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("sftpLocalItemMenu"));
    auto *head = menu.addAction(MaterialIcons::icon(e.isDir ? QStringLiteral("folder") : QStringLiteral("description"),
                                                    e.isDir ? kAmber : c.primary, 18),
                                e.name);
    head->setEnabled(false);
    menu.addSeparator();
    menu.addAction(MaterialIcons::icon(QStringLiteral("content_copy"), c.onSurface, 18), s("sftp_copy"), this,
                   [this, e] { copyToClip(e.path); });
    if (!SftpClip::isEmpty())
        menu.addAction(MaterialIcons::icon(QStringLiteral("content_paste"), kGreen, 18),
                       s("sftp_paste") + QStringLiteral(" (") + QString::number(SftpClip::count()) + QLatin1Char(')'), this,
                       [this] { (void)pasteIntoLocal(); });
    menu.addAction(MaterialIcons::icon(QStringLiteral("content_copy"), c.onSurfaceVariant, 18), s("sftp_copy_path"), this,
                   [this, e] { copyPath(e.path); });
    menu.exec(QCursor::pos());
}

void LocalFilePanel::showFileSheet(const LocalPanel::Entry &entry) {
    const auto &c = AppTheme::colors();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("sftpLocalFileSheet"));
    menu.addAction(MaterialIcons::icon(QStringLiteral("description"), c.primary, 18), entry.name)->setEnabled(false);
    menu.addSeparator();
    if (m_other)
        menu.addAction(MaterialIcons::icon(QStringLiteral("upload"), kIndigo, 18), s("sftp_upload_btn") + QLatin1Char(' ') + m_other->alias(),
                       this, [this, entry] { (void)uploadToRemote(entry.path); });
    menu.addAction(MaterialIcons::icon(QStringLiteral("content_copy"), c.onSurfaceVariant, 18), s("sftp_copy_path"), this,
                   [this, entry] { copyPath(entry.path); });
    menu.exec(QCursor::pos());
}

void LocalFilePanel::askName(bool folder) {
    if (m_currentPath.isEmpty()) return;
    auto *panel = new OverlayPanel(window(), OverlayPanel::Placement::centred, QSize(420, 300));
    panel->setFitContent(true);
    auto *l = panel->bodyLayout();
    const auto &c = AppTheme::colors();
    l->addWidget(Kit::label(s(folder ? "sftp_new_folder_dialog" : "sftp_new_file_dialog"), c.onSurface, 16, QFont::Bold));
    l->addWidget(Kit::label(s(folder ? "sftp_folder_name_label" : "sftp_file_name_label"), c.onSurfaceVariant, 12));
    auto *field = new QLineEdit(panel->body());
    field->setPlaceholderText(s(folder ? "sftp_folder_name_hint" : "sftp_file_name_hint"));
    l->addWidget(field);
    if (!folder) l->addWidget(Kit::label(s("sftp_file_empty_note"), c.onSurfaceVariant, 11));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = Kit::textButton(s("sftp_cancel"), panel->body());
    auto *create = Kit::filledButton(kIndigo, QString(), s("sftp_create"), panel->body());
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    l->addLayout(buttons);
    QPointer<LocalFilePanel> self(this);
    connect(cancel, &QPushButton::clicked, panel, &QWidget::close);
    auto accept = [self, panel, field, folder] {
        const QString text = field->text();
        panel->close();
        if (self) self->createNamed(text, folder);
    };
    connect(create, &QPushButton::clicked, panel, accept);
    connect(field, &QLineEdit::returnPressed, panel, accept);
    panel->open();
    field->setFocus();
}

// ---- pointer, keys, drags ----

int LocalFilePanel::rowAt(const QPoint &pos) const {
    const QModelIndex idx = m_view->indexAt(pos);
    return idx.isValid() ? idx.row() : -1;
}

void LocalFilePanel::startDrag(int index) {
    if (index < 0 || index >= m_entries.size()) return;
    if (!m_selection.isSelected(m_entries[index].path)) clearSelection();
    const QStringList paths = dragPaths(index);
    auto *drag = new QDrag(this);
    drag->setMimeData(SftpDrag::localMime(paths));
    QLabel tag;
    tag.setText(QStringLiteral("  ") +
                (paths.size() >= 2 ? QString::number(paths.size()) + QLatin1Char(' ') + s("sftp_items") : m_entries[index].name) +
                QStringLiteral("  "));
    tag.setStyleSheet(QStringLiteral("background:rgba(99,102,241,0.9);color:white;border-radius:8px;padding:4px;"));
    tag.adjustSize();
    drag->setPixmap(tag.grab());
    drag->exec(Qt::CopyAction);
}

bool LocalFilePanel::eventFilter(QObject *watched, QEvent *event) {
    const bool onViewport = watched == m_view->viewport();
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_view) {
            auto *ke = static_cast<QKeyEvent *>(event);
            const auto mods = ke->modifiers();
            if ((mods & (Qt::ControlModifier | Qt::MetaModifier)) && ke->key() == Qt::Key_A) {
                selectAll();
                return true;
            }
            if (mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return false;
            const QString text = ke->text();
            if (text.size() == 1 && text[0].unicode() < 128 && text[0].isLetterOrNumber()) {
                typeAhead(text[0]);
                return true;
            }
        }
        break;
    case QEvent::MouseButtonPress:
        if (onViewport) {
            auto *me = static_cast<QMouseEvent *>(event);
            m_view->setFocus();
            const int row = rowAt(me->position().toPoint());
            m_pressPos = me->position().toPoint();
            m_pressIndex = row;
            if (me->button() == Qt::LeftButton && row >= 0) clickRow(row, me->modifiers());
            else if (me->button() == Qt::RightButton && row >= 0) showItemMenu(row);
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (onViewport) {
            auto *me = static_cast<QMouseEvent *>(event);
            if ((me->buttons() & Qt::LeftButton) && m_pressIndex >= 0 &&
                (me->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
                const int row = m_pressIndex;
                m_pressIndex = -1;
                startDrag(row);
            }
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (onViewport) {
            doubleClickRow(rowAt(static_cast<QMouseEvent *>(event)->position().toPoint()));
            return true;
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *de = static_cast<QDragMoveEvent *>(event);
        const QMimeData *mime = de->mimeData();
        if (dynamic_cast<const RemoteDragMime *>(mime)) {
            m_dropOverlay->showWith(kIndigo, 0.08, QStringLiteral("download"), s("sftp_drop_to_download"),
                                    QStringLiteral("→ ") + m_currentPath);
            de->acceptProposedAction();
        } else if (!mime->hasFormat(SftpDrag::kLocalFormat) && mime->hasUrls()) {
            m_dropOverlay->showWith(kIndigo, 0.10, QStringLiteral("drive_file_move"), s("sftp_drop_to_copy_local"),
                                    QStringLiteral("→ ") + m_currentPath);
            de->acceptProposedAction();
        } else {
            de->ignore(); // the panel's own rows
        }
        return true;
    }
    case QEvent::DragLeave:
        m_dropOverlay->hideOverlay();
        return true;
    case QEvent::Drop: {
        auto *de = static_cast<QDropEvent *>(event);
        m_dropOverlay->hideOverlay();
        const QMimeData *mime = de->mimeData();
        if (const auto *remote = dynamic_cast<const RemoteDragMime *>(mime)) {
            de->acceptProposedAction();
            (void)downloadFromRemote(remote->item, remote->source);
        } else if (!mime->hasFormat(SftpDrag::kLocalFormat) && mime->hasUrls()) {
            de->acceptProposedAction();
            dropDesktopFiles(SftpDrag::localPaths(mime));
        }
        return true;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}
