#include "presentation/widgets/file_panel.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/utf8.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

// Rows of the listing: the ".." row first when the look has one away from the root, then the
// entries.
class FilePanelRows : public QAbstractListModel {
public:
    explicit FilePanelRows(QObject *parent) : QAbstractListModel(parent) {}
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

using AppTheme::withOpacity;

class FilePanelRowDelegate : public QStyledItemDelegate {
public:
    FilePanelRowDelegate(const FilePanel *panel, QObject *parent) : QStyledItemDelegate(parent), m_panel(panel) {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, m_panel->look().rowHeight}; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const bool parentRow = static_cast<const FilePanelRows *>(index.model())->hasParentRow();
        const int entryIndex = index.row() - (parentRow ? 1 : 0);
        if (entryIndex >= m_panel->entries().size()) return;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (entryIndex < 0)
            paintParentRow(p, option.rect);
        else
            paintEntry(p, option.rect, m_panel->entries().at(entryIndex));
        p->restore();
    }

private:
    void paintParentRow(QPainter *p, const QRect &r) const {
        const auto &c = AppTheme::colors();
        const FilePanel::Look &look = m_panel->look();
        const bool hover = m_panel->parentDropHover();
        const QColor ink = hover ? look.parentHoverInk : c.onSurfaceVariant;
        if (hover) p->fillRect(r, withOpacity(look.parentHoverInk, 0.12));
        MaterialIcons::paint(*p, QRectF(r.left() + 10, r.center().y() - 8, 16, 16), QStringLiteral("drive_file_move"), ink);
        QFont f(AppTheme::robotoMonoFamily());
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->setPen(ink);
        p->drawText(r.adjusted(34, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    hover ? QStringLiteral("..   ") + look.parentDropText : QStringLiteral(".."));
        p->fillRect(QRectF(r.left(), r.bottom() - (hover ? 1.5 : 1) + 1, r.width(), hover ? 1.5 : 1),
                    hover ? withOpacity(look.parentHoverInk, 0.4) : withOpacity(c.onSurface, 0.06));
    }

    void paintEntry(QPainter *p, const QRect &r, const FileEntry &e) const {
        const auto &c = AppTheme::colors();
        const FilePanel::Look &look = m_panel->look();
        const auto &sel = m_panel->selection();
        const QString key = look.selectByPath ? e.path : e.name;
        const bool selected = sel.isSelected(key);
        const bool focused = !selected && sel.focused() == key;
        const bool dropHere = e.isDir && !m_panel->dropFolder().isEmpty() && m_panel->dropFolder() == e.name;
        if (selected) {
            p->fillRect(r, withOpacity(look.accent, look.selectedFill));
            p->fillRect(QRect(r.left(), r.top(), 2, r.height()), look.accent);
        } else if (focused) {
            p->fillRect(r, withOpacity(c.onSurface, 0.06));
            p->fillRect(QRect(r.left(), r.top(), 2, r.height()), withOpacity(c.primary, 0.4));
        }
        if (dropHere) {
            p->setPen(QPen(withOpacity(look.accent, 0.5), 1));
            p->setBrush(withOpacity(look.accent, 0.12));
            p->drawRoundedRect(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
        }
        QString icon;
        QColor iconColor;
        if (selected)
            icon = QStringLiteral("check_circle"), iconColor = look.accent;
        else if (dropHere)
            icon = QStringLiteral("folder_open"), iconColor = AccentColors::kAmber;
        else if (e.isDir)
            icon = QStringLiteral("folder"), iconColor = AccentColors::kAmber;
        else
            icon = look.fileIcon(e.name), iconColor = focused && look.focusTintsFileIcon ? c.primary : c.onSurfaceVariant;
        MaterialIcons::paint(*p, QRectF(r.left() + look.iconLeft, r.center().y() - 9, 18, 18), icon, iconColor);

        const int right = r.right() - look.rightMargin;
        const QRect dateRect(right - 100, r.top(), 100, r.height());
        const QRect sizeRect(look.dateColumn ? dateRect.left() - 12 - 70 : right - 70, r.top(), 70, r.height());
        const QRect nameRect(r.left() + look.nameLeft, r.top(), sizeRect.left() - 8 - (r.left() + look.nameLeft), r.height());
        const QFont nameFont = Kit::bodyFont(look.nameSize, e.isDir ? QFont::DemiBold : QFont::Normal);
        p->setFont(nameFont);
        p->setPen(selected ? look.accent : c.onSurface);
        const QFontMetrics fm(nameFont);
        const bool mark = e.isDir && (!selected || look.openMarkWhenSelected);
        const QString shown = fm.elidedText(utf8::shownName(e.name), Qt::ElideRight, nameRect.width() - (mark ? 18 : 0));
        p->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
        if (mark) {
            const QColor muted =
                look.chevronOpacity < 1 ? withOpacity(c.onSurfaceVariant, look.chevronOpacity) : c.onSurfaceVariant;
            MaterialIcons::paint(*p, QRectF(nameRect.left() + fm.horizontalAdvance(shown) + 2, r.center().y() - 7, 14, 14),
                                 selected ? QStringLiteral("folder_open") : QStringLiteral("chevron_right"),
                                 selected ? withOpacity(look.accent, 0.6) : muted);
        }
        QFont mono(AppTheme::robotoMonoFamily());
        mono.setPixelSize(10); // "2026-12-17 23:04" fits the 100-pixel column
        p->setFont(mono);
        p->setPen(selected && look.inkSizeWhenSelected ? look.accent : c.onSurfaceVariant);
        p->drawText(sizeRect, Qt::AlignVCenter | Qt::AlignRight, FilePanelModel::sizeColumn(e));
        if (look.dateColumn) p->drawText(dateRect, Qt::AlignVCenter | Qt::AlignRight, FilePanelModel::dateColumn(e));
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), withOpacity(c.onSurface, 0.06));
    }

    const FilePanel *m_panel;
};

void nameIfSet(QWidget *w, const QString &name) {
    if (!name.isEmpty()) w->setObjectName(name);
}

} // namespace

FilePanel::FilePanel(std::shared_ptr<FileEntrySource> source, Look look, QWidget *parent)
    : QWidget(parent), m_source(std::move(source)), m_look(std::move(look)) {
    if (!m_look.fileIcon) m_look.fileIcon = [](const QString &) { return QStringLiteral("description"); };
    m_elapsed.start();
    m_clock = [this] { return m_elapsed.elapsed(); };
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildHeader();
    buildPathBar();
    auto *bar = new QProgressBar(this);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(2);
    bar->setStyleSheet(QStringLiteral("QProgressBar{border:none;background:transparent;} QProgressBar::chunk{background:%1;}")
                           .arg(m_look.busy.name()));
    bar->hide();
    m_progress = bar;
    root->addWidget(bar);
    buildArea();
    setAcceptDrops(true);
}

FilePanel::~FilePanel() = default;

QString FilePanel::pathFieldText() const { return m_pathField->text(); }

bool FilePanel::parentRowShown() const { return m_look.parentRow && m_currentPath != m_source->pathRule().root; }

void FilePanel::buildHeader() {
    m_header = new QWidget(this);
    m_headerRow = new QHBoxLayout(m_header);
    m_headerRow->setContentsMargins(10, 6, 8, 6);
    m_headerRow->setSpacing(4);
    auto *dot = new QLabel(m_header);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(m_look.dot.name()));
    m_headerRow->addWidget(dot);
    layout()->addWidget(m_header);
    layout()->addWidget(Kit::divider(this));
}

void FilePanel::buildPathBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setFixedHeight(32);
    m_pathRow = new QHBoxLayout(bar);
    m_pathRow->setContentsMargins(6, 0, 8, 0);
    m_pathRow->setSpacing(4);
    m_back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurfaceVariant, QString(), 16, bar);
    nameIfSet(m_back, m_look.backName);
    connect(m_back, &QPushButton::clicked, this, [this] {
        clearSelection();
        navigateUp();
    });
    m_pathRow->addWidget(m_back);
    m_pathField = new QLineEdit(bar);
    nameIfSet(m_pathField, m_look.pathName);
    m_pathField->setFrame(false);
    QFont mono(AppTheme::robotoMonoFamily());
    mono.setPixelSize(12);
    m_pathField->setFont(mono);
    m_pathField->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;padding:0px;}"));
    m_pathField->setMinimumHeight(22);
    connect(m_pathField, &QLineEdit::returnPressed, this, [this] { submitPath(m_pathField->text()); });
    m_pathRow->addWidget(m_pathField, 2);
    auto *hint = Kit::label(m_look.hint, c.onSurfaceVariant, 9, QFont::Normal, bar);
    nameIfSet(hint, m_look.hintName);
    hint->setMinimumWidth(0);
    hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_hint = hint;
    m_pathRow->addWidget(hint, 3);
    m_selectBar = new QWidget(bar);
    nameIfSet(m_selectBar, m_look.selectBarName);
    m_selectRow = new QHBoxLayout(m_selectBar);
    m_selectRow->setContentsMargins(0, 0, 0, 0);
    m_selectRow->setSpacing(4);
    m_selectRow->addWidget(Kit::iconLabel(m_look.selectIcon, m_look.accent, 14, m_selectBar));
    m_selectCount = Kit::label(QStringLiteral("0"), m_look.accent, 12, QFont::Bold, m_selectBar);
    nameIfSet(m_selectCount, m_look.selectCountName);
    m_selectRow->addWidget(m_selectCount);
    auto *clear = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, m_look.clearSelectionTip, 16, m_selectBar);
    connect(clear, &QPushButton::clicked, this, [this] { clearSelection(); });
    m_selectRow->addWidget(clear);
    m_selectBar->hide();
    m_pathRow->addWidget(m_selectBar);
    layout()->addWidget(bar);
    layout()->addWidget(Kit::divider(this));
}

void FilePanel::buildArea() {
    m_area = new QStackedWidget(this);
    auto *listPage = new QWidget(m_area);
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    if (m_look.columns.size() == 3) {
        auto *header = new QWidget(listPage);
        header->setObjectName(QStringLiteral("fileListHeader"));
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
        hl->addWidget(Kit::label(m_look.columns[0], muted, 10, QFont::DemiBold), 1);
        auto *sizeHead = Kit::label(m_look.columns[1], muted, 10, QFont::DemiBold);
        sizeHead->setFixedWidth(70);
        sizeHead->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        hl->addWidget(sizeHead);
        hl->addSpacing(12);
        auto *dateHead = Kit::label(m_look.columns[2], muted, 10, QFont::DemiBold);
        dateHead->setFixedWidth(100);
        dateHead->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        hl->addWidget(dateHead);
        listLayout->addWidget(header);
    }
    m_view = new QListView(listPage);
    nameIfSet(m_view, m_look.listName);
    m_rows = new FilePanelRows(this);
    m_view->setModel(m_rows);
    m_view->setItemDelegate(new FilePanelRowDelegate(this, m_view));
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
    layout()->addWidget(m_area);
    static_cast<QVBoxLayout *>(layout())->setStretchFactor(m_area, 1);
}

void FilePanel::setEmptyPage(QWidget *page) {
    page->setAcceptDrops(true);
    page->installEventFilter(this);
    m_area->addWidget(page);
}

void FilePanel::refreshView() {
    m_back->setVisible(m_history.size() > 1);
    m_progress->setVisible(m_loading);
    const bool selecting = m_selection.isSelecting();
    m_selectBar->setVisible(selecting);
    m_hint->setVisible(!selecting);
    m_selectCount->setText(QString::number(m_selection.selected().size()));
    m_area->setCurrentIndex(!m_entries.isEmpty() || m_loading ? 0 : 1);
    refreshed();
    m_rows->touch();
    update();
}

void FilePanel::setLoading(bool loading) {
    m_loading = loading;
    refreshView();
}

void FilePanel::showError(const QString &message) {
    m_lastError = message;
    FloatingMessage::show(this, message, 4000, AppTheme::colors().error);
}

void FilePanel::showNotice(const QString &message, const QColor &color) {
    m_lastNotice = message;
    FloatingMessage::show(this, message, 2000, color);
}

QFuture<void> FilePanel::loadDirectory(const QString &path) {
    const quint64 number = ++m_listing;
    m_loading = true;
    refreshView();
    auto done = async::startedPromise<void>();
    QFuture<void> result = done->future();
    const QFuture<QList<FileEntry>> listing = m_source->list(path);
    auto show = [this, path, number, listing, done] {
        if (number != m_listing) { // a newer listing decides what is shown
            done->finish();
            return;
        }
        m_loading = false;
        QList<FileEntry> entries;
        try {
            QFuture<QList<FileEntry>> ended(listing);
            ended.waitForFinished();
            if (ended.resultCount() == 0) { // cancelled: the folder on screen stays
                refreshView();
                done->finish();
                return;
            }
            entries = ended.result();
        } catch (...) {
            refreshView();
            listingFailed(std::current_exception());
            done->finish();
            return;
        }
        m_entries = FilePanelModel::sorted(std::move(entries), m_look.order);
        m_currentPath = path;
        m_pathField->setText(path);
        QStringList keys;
        for (const FileEntry &e : m_entries) keys << keyOf(e);
        m_selection.setNames(keys);
        m_rows->reset(parentRowShown(), int(m_entries.size()));
        refreshView();
        done->finish();
    };
    if (listing.isFinished())
        show();
    else
        async::ended(listing).then(this, show);
    return result;
}

void FilePanel::navigateTo(const FileEntry &entry) {
    if (entry.isDir) openFolder(entry.path);
}

void FilePanel::openFolder(const QString &path) {
    m_history.append(path);
    if (m_look.clearOnNavigate) clearSelection();
    (void)loadDirectory(path);
}

void FilePanel::restartAt(const QString &path, bool assumeShown) {
    m_history = {path};
    if (assumeShown) {
        m_currentPath = path;
        m_pathField->setText(path);
    }
    if (m_look.clearOnNavigate) clearSelection();
    (void)loadDirectory(path);
}

void FilePanel::navigateUp() {
    if (m_history.size() <= 1) return;
    m_history.removeLast();
    if (m_look.clearOnNavigate) clearSelection();
    (void)loadDirectory(m_history.last());
}

void FilePanel::submitPath(const QString &text) {
    if (text.isEmpty() || text == m_currentPath) return;
    m_history.append(text);
    if (m_look.clearOnNavigate) clearSelection();
    (void)loadDirectory(text);
}

void FilePanel::clickRow(int index, Qt::KeyboardModifiers modifiers) {
    int mods = FilePanelModel::NoModifier;
    if (modifiers & Qt::ShiftModifier) mods |= FilePanelModel::ShiftModifier;
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) mods |= FilePanelModel::CommandModifier;
    m_selection.click(index, mods);
    refreshView();
}

void FilePanel::doubleClickRow(int index) {
    if (index < 0 || index >= m_entries.size()) return;
    const FileEntry entry = m_entries[index];
    clearSelection();
    navigateTo(entry);
}

void FilePanel::selectAll() {
    m_selection.selectAll();
    refreshView();
}

void FilePanel::clearSelection() {
    m_selection.clear();
    refreshView();
}

void FilePanel::typeAhead(QChar c) {
    QStringList names;
    for (const FileEntry &e : m_entries) names << e.name;
    const auto hit = m_typeAhead.type(c, m_clock(), names);
    if (!hit) return;
    m_selection.setFocus(*hit);
    refreshView();
    const int row = *hit + (parentRowShown() ? 1 : 0);
    QScrollBar *bar = m_view->verticalScrollBar();
    bar->setValue(FilePanelModel::typeAheadOffset(row, m_look.rowHeight, m_view->viewport()->height(), bar->maximum()));
}

int FilePanel::entryIndexAt(const QPoint &pos, bool *parentRow) const {
    const QModelIndex idx = m_view->indexAt(pos);
    if (parentRow) *parentRow = false;
    if (!idx.isValid()) return -1;
    const int row = idx.row() - (m_rows->hasParentRow() ? 1 : 0);
    if (row < 0 && parentRow) *parentRow = true;
    return row;
}

void FilePanel::setDropTarget(const QString &folder, bool parentHover) {
    m_dropFolder = folder;
    m_parentDropHover = parentHover;
    m_rows->touch();
    update();
}

QPixmap FilePanel::dragTag(const QString &text, const QString &styleSheet) {
    QLabel tag;
    tag.setText(text);
    tag.setStyleSheet(styleSheet);
    tag.adjustSize();
    return tag.grab();
}

void FilePanel::askName(const NameDialog &dialog, std::function<void(const QString &)> accepted) {
    auto *panel = new OverlayPanel(window(), OverlayPanel::Placement::centred, dialog.size);
    panel->setFitContent(true);
    auto *l = panel->bodyLayout();
    const auto &c = AppTheme::colors();
    l->addWidget(Kit::label(dialog.title, c.onSurface, 16, QFont::Bold));
    l->addWidget(Kit::label(dialog.label, c.onSurfaceVariant, 12));
    auto *field = new QLineEdit(panel->body());
    nameIfSet(field, dialog.fieldName);
    if (!dialog.placeholder.isEmpty()) field->setPlaceholderText(dialog.placeholder);
    l->addWidget(field);
    if (!dialog.note.isEmpty()) l->addWidget(Kit::label(dialog.note, dialog.noteColor, 11));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = Kit::textButton(dialog.cancelText, panel->body());
    auto *create = Kit::filledButton(dialog.accent, dialog.createIcon, dialog.createText, panel->body());
    if (dialog.createIsDefault) create->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    l->addLayout(buttons);
    QPointer<FilePanel> self(this);
    connect(cancel, &QPushButton::clicked, panel, &QWidget::close);
    auto accept = [self, panel, field, accepted = std::move(accepted)] {
        const QString text = field->text();
        panel->close();
        if (self) accepted(text);
    };
    connect(create, &QPushButton::clicked, panel, accept);
    connect(field, &QLineEdit::returnPressed, panel, accept);
    panel->open();
    field->setFocus();
}

bool FilePanel::handleKey(QKeyEvent *event) {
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

bool FilePanel::eventFilter(QObject *watched, QEvent *event) {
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
                if (parentRow)
                    navigateUp();
                else if (index >= 0)
                    clickRow(index, me->modifiers());
            } else if (me->button() == Qt::RightButton && index >= 0) {
                rowMenu(index);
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
            const int index = entryIndexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (index >= 0) doubleClickRow(index);
            return true;
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        if (dragEvent(event, onViewport)) return true;
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}
