#include "presentation/screens/object_storage/object_storage_screen.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/s3_profile_provider.h"
#include "presentation/screens/object_storage/object_storage_actions.h"
#include "presentation/screens/object_storage/object_storage_browser.h"
#include "presentation/screens/object_storage/object_storage_profile_dialog.h"
#include "presentation/screens/object_storage/object_storage_rows.h"
#include "presentation/screens/object_storage/object_storage_transfer_bar.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

using namespace ObjectStorage;

namespace {
const QColor kOsFolderAmber(0xEAB308);

} // namespace

ObjectStorageScreen::ObjectStorageScreen(QWidget *parent)
    : QWidget(parent), m_browser(new ObjectStorageBrowser(this)), m_store(stores<S3ProfileProvider>()) {
    setObjectName(QStringLiteral("objectStorageScreen"));
    m_shownDark = AppTheme::isDark();
    m_actions = new ObjectStorageActions(this, this);
    uploadPaths = [this](const QStringList &paths) { m_actions->uploadPaths(paths); };
    pickAndUpload = [this] { m_actions->pickAndUpload(); };
    downloadSelected = [this] { m_actions->downloadSelected(); };
    deleteSelectedRemote = [this] { m_actions->deleteSelectedRemote(); };
    newRemoteFolder = [this] { m_actions->newRemoteFolder(); };
    newBucket = [this] { m_actions->newBucket(); };
    remoteContextMenu = [this](const QPoint &at) { m_actions->remoteContextMenu(at); };
    build();
    connect(m_browser, &ObjectStorageBrowser::changed, this, [this] { rebuild(); });
    connect(&m_store, &Store::changed, this, [this] { rebuild(); });
    m_localPath = defaultLocalPath();
    loadLocal();
    // After the first frame, as the store holds its accounts at that moment.
    QTimer::singleShot(0, this, [this] { autoSelectProfile(); });
}

// The actions go first: an answer still in flight reaches them only while the screen they
// call back into is whole (as a child they would outlive this destructor's body). The browser
// closes its client.
ObjectStorageScreen::~ObjectStorageScreen() {
    delete m_actions;
    m_actions = nullptr;
}

ObjectStorageProfileDialog *ObjectStorageScreen::profileDialog() const { return m_dialog; }

// ---- accounts ----------------------------------------------------------------------------

QFuture<void> ObjectStorageScreen::connectTo(const S3Profile &profile) { return m_browser->connectTo(profile); }

void ObjectStorageScreen::autoSelectProfile() {
    const QList<S3Profile> all = m_store.profiles();
    if (!all.isEmpty() && !m_browser->profile()) connectTo(all.first());
}

void ObjectStorageScreen::editProfile(const std::optional<S3Profile> &profile) {
    if (m_dialog) return;
    auto *dialog = new ObjectStorageProfileDialog(profile ? std::optional(profile->copy()) : std::nullopt, this);
    m_dialog = dialog;
    const bool isNew = !profile;
    QPointer<ObjectStorageScreen> self(this);
    dialog->finishedWith = [self, isNew](std::optional<S3Profile> result) {
        if (self) self->m_dialog = nullptr; // the dialog deletes itself later
        if (!self || !result) return;
        const S3Profile saved = *result;
        QFuture<void> write = isNew ? self->m_store.add(saved) : self->m_store.update(saved);
        async::ended(write).then(self.data(), [self, write, saved, isNew] {
            if (const auto e = async::errorOf(write)) return self->toast(displayMessage(e), true);
            const bool selected = self->m_browser->profile() && self->m_browser->profile()->id == saved.id;
            if (isNew || selected) self->connectTo(saved);
        });
    };
    dialog->open();
}

void ObjectStorageScreen::deleteProfile(const S3Profile &profile) {
    const QString message = tr_("os_delete_account_confirm") + QStringLiteral(" \"") + profile.label + QStringLiteral("\"?");
    QPointer<ObjectStorageScreen> self(this);
    confirm(tr_("os_delete_account"), message, [self, profile](bool yes) {
        if (!self || !yes) return;
        QFuture<void> removed = self->m_store.remove(profile.id);
        async::ended(removed).then(self.data(), [self, removed, profile] {
            if (const auto e = async::errorOf(removed)) self->toast(displayMessage(e), true);
            if (self->m_browser->profile() && self->m_browser->profile()->id == profile.id) {
                self->m_browser->forget();
                self->autoSelectProfile();
            }
        });
    });
}

// ---- local panel -------------------------------------------------------------------------

void ObjectStorageScreen::loadLocal() {
    try {
        m_localEntries = readLocal(m_localPath);
        m_localSelection.clear();
    } catch (...) {
        toast(tr_("os_local_read_failed"), true);
    }
    rebuild();
}

void ObjectStorageScreen::openLocal(const QString &path) {
    m_localPath = path;
    loadLocal();
}

void ObjectStorageScreen::localUp() {
    const QString parent = QFileInfo(m_localPath).dir().absolutePath();
    if (QDir::cleanPath(parent) != QDir::cleanPath(m_localPath) && !QDir(m_localPath).isRoot()) openLocal(parent);
}

void ObjectStorageScreen::newLocalFolder() {
    QPointer<ObjectStorageScreen> self(this);
    prompt(tr_("os_new_folder"), tr_("os_folder_name"), [self](std::optional<QString> name) {
        if (!self || !name) return;
        try {
            if (ObjectStorage::newLocalFolder(self->m_localPath, *name)) self->loadLocal();
        } catch (...) {
            self->toast(displayMessage(std::current_exception()), true);
        }
    });
}

void ObjectStorageScreen::deleteSelectedLocal() {
    if (m_localSelection.isEmpty()) return;
    QPointer<ObjectStorageScreen> self(this);
    const QStringList paths = m_localSelection;
    confirm(tr_("os_delete_title"), deleteQuestion(int(paths.size())), [self, paths](bool yes) {
        if (!self || !yes) return;
        deleteLocal(paths);
        self->loadLocal();
    });
}

void ObjectStorageScreen::toggleLocal(const QString &path) {
    if (!m_localSelection.removeOne(path)) m_localSelection.append(path);
    rebuild();
}

void ObjectStorageScreen::setLocalSort(SortBy by, bool ascending) {
    m_localSortBy = by;
    m_localAscending = ascending;
    rebuild();
}

QList<LocalEntry> ObjectStorageScreen::shownLocalEntries() const {
    return shownLocal(m_localEntries, m_localFilter ? m_localFilter->text() : QString(), m_localSortBy, m_localAscending);
}

// ---- remote panel ------------------------------------------------------------------------

void ObjectStorageScreen::setRemoteSort(SortBy by, bool ascending) {
    m_remoteSortBy = by;
    m_remoteAscending = ascending;
    rebuild();
}

QList<S3Entry> ObjectStorageScreen::shownRemoteEntries() const {
    return shownRemote(m_browser->entries(), m_browser->prefix(), m_remoteFilter ? m_remoteFilter->text() : QString(),
                       m_remoteSortBy, m_remoteAscending);
}

QList<S3Bucket> ObjectStorageScreen::shownBucketList() const {
    return shownBuckets(m_browser->buckets(), m_remoteFilter ? m_remoteFilter->text() : QString());
}

QString ObjectStorageScreen::remoteMessage() const {
    if (!m_browser->profile()) return tr_("os_pick_account");
    if (!m_browser->error().isEmpty()) return m_browser->error();
    if (!m_browser->bucketName().isEmpty())
        return shownRemoteEntries().isEmpty() && !m_browser->loading() ? tr_("os_folder_empty") : QString();
    return m_browser->buckets().isEmpty() && !m_browser->loading() ? tr_("os_no_bucket") : QString();
}

// ---- small dialogs -----------------------------------------------------------------------

void ObjectStorageScreen::prompt(const QString &title, const QString &label, std::function<void(std::optional<QString>)> answered,
                                 const QString &initial) {
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("osPrompt"));
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *v = new QVBoxLayout(dialog);
    const auto &cs = AppTheme::colors();
    v->addWidget(Kit::label(title, cs.onSurface, Kit::pt(13), QFont::Bold));
    v->addWidget(Kit::label(label, cs.onSurfaceVariant, Kit::pt(9)));
    auto *field = new QLineEdit(initial, dialog);
    field->setObjectName(QStringLiteral("osPromptField"));
    v->addWidget(field);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *cancel = Kit::textButton(tr_("btn_cancel"), dialog);
    auto *ok = Kit::filledButton(cs.primary, QString(), tr_("os_ok"), dialog);
    ok->setObjectName(QStringLiteral("osPromptOk"));
    row->addWidget(cancel);
    row->addWidget(ok);
    v->addLayout(row);
    auto result = std::make_shared<std::optional<QString>>();
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto take = [dialog, field, result] {
        *result = field->text();
        dialog->accept();
    };
    connect(ok, &QPushButton::clicked, dialog, take);
    connect(field, &QLineEdit::returnPressed, dialog, take);
    connect(dialog, &QDialog::finished, this, [answered, result](int) { answered(*result); });
    dialog->open();
    field->setFocus();
}

void ObjectStorageScreen::confirm(const QString &title, const QString &message, std::function<void(bool)> answered) {
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("osConfirm"));
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const auto &cs = AppTheme::colors();
    auto *v = new QVBoxLayout(dialog);
    v->addWidget(Kit::label(title, cs.onSurface, Kit::pt(13), QFont::Bold));
    auto *text = Kit::paragraph(message, cs.onSurfaceVariant, Kit::pt(10));
    text->setObjectName(QStringLiteral("osConfirmMessage"));
    v->addWidget(text);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *cancel = Kit::textButton(tr_("btn_cancel"), dialog);
    auto *yes = Kit::filledButton(cs.error, QString(), tr_("os_yes"), dialog);
    yes->setObjectName(QStringLiteral("osConfirmYes"));
    row->addWidget(cancel);
    row->addWidget(yes);
    v->addLayout(row);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(dialog, &QDialog::finished, this, [answered](int code) { answered(code == QDialog::Accepted); });
    dialog->open();
}

void ObjectStorageScreen::toast(const QString &text, bool error) {
    FloatingMessage::show(this, text, 4000, error ? std::optional(AppTheme::colors().error) : std::nullopt, std::nullopt,
                          std::nullopt, 460);
}

// ---- building ----------------------------------------------------------------------------

QPushButton *ObjectStorageScreen::tbtn(const QString &icon, const QString &tooltip, std::function<void()> action) {
    auto *b = Kit::iconButton(icon, AppTheme::colors().onSurfaceVariant, tooltip, 18);
    b->setEnabled(bool(action));
    if (action) connect(b, &QPushButton::clicked, b, [action] { action(); });
    return b;
}

QPushButton *ObjectStorageScreen::sortMenu(SortBy by, bool ascending, std::function<void(SortBy, bool)> chosen) {
    auto *b = tbtn(QStringLiteral("sort"), tr_("os_sort"), [] {});
    b->setObjectName(QStringLiteral("osSortButton"));
    auto *menu = new QMenu(b);
    const QList<QPair<SortBy, const char *>> keys = {
        {SortBy::name, "os_sort_name"}, {SortBy::size, "os_sort_size"}, {SortBy::date, "os_sort_date"}};
    for (const auto &[key, text] : keys) {
        QAction *a = menu->addAction(tr_(text));
        a->setCheckable(true);
        a->setChecked(key == by);
        connect(a, &QAction::triggered, this, [chosen, key, ascending] { chosen(key, ascending); });
    }
    menu->addSeparator();
    QAction *dir = menu->addAction(tr_(ascending ? "os_sort_desc" : "os_sort_asc"));
    connect(dir, &QAction::triggered, this, [chosen, by, ascending] { chosen(by, !ascending); });
    b->setMenu(menu);
    b->setStyleSheet(b->styleSheet() + QStringLiteral(" QPushButton::menu-indicator { image: none; width: 0; }"));
    return b;
}

QLineEdit *ObjectStorageScreen::searchRow(QVBoxLayout *into, const QString &hint) {
    auto *edit = new QLineEdit(this);
    edit->setPlaceholderText(hint);
    edit->setClearButtonEnabled(true);
    edit->addAction(MaterialIcons::icon(QStringLiteral("search"), AppTheme::colors().onSurfaceVariant, 16),
                    QLineEdit::LeadingPosition);
    edit->setMinimumHeight(30);
    auto *wrap = new QWidget(this);
    auto *h = new QHBoxLayout(wrap);
    h->setContentsMargins(8, 6, 8, 6);
    h->addWidget(edit);
    into->addWidget(wrap);
    connect(edit, &QLineEdit::textChanged, this, [this] { rebuild(); });
    return edit;
}

QWidget *ObjectStorageScreen::panelHeader(QVBoxLayout *into, const QString &icon, const QColor &accent, QLabel **title,
                                          QLabel **subtitle, QBoxLayout **actions) {
    const auto &cs = AppTheme::colors();
    auto *head = new QWidget(this);
    head->setObjectName(QStringLiteral("osPanelHeader"));
    head->setAttribute(Qt::WA_StyledBackground);
    head->setStyleSheet(QStringLiteral("#osPanelHeader { background: %1; border-bottom: 1px solid %2; }")
                            .arg(AppTheme::css(AppTheme::withOpacity(accent, 0.06)), AppTheme::css(cs.outlineVariant)));
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(12, 8, 8, 8);
    h->addWidget(Kit::iconLabel(icon, accent, 20, head));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    *title = Kit::label(QString(), cs.onSurface, Kit::pt(11), QFont::Bold, head);
    *subtitle = Kit::label(QString(), cs.onSurfaceVariant, AppTheme::monospaceFont(8), head);
    (*title)->setMinimumWidth(10);
    (*subtitle)->setMinimumWidth(10);
    texts->addWidget(*title);
    texts->addWidget(*subtitle);
    h->addLayout(texts, 1);
    auto *acts = new QHBoxLayout;
    acts->setSpacing(2);
    h->addLayout(acts);
    *actions = acts;
    into->addWidget(head);
    return head;
}

QWidget *ObjectStorageScreen::emptyAccounts() {
    const auto &cs = AppTheme::colors();
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("osEmptyAccounts"));
    auto *v = new QVBoxLayout(page);
    v->addStretch();
    v->addWidget(Kit::iconLabel(QStringLiteral("cloud_off"), cs.onSurfaceVariant, 56, page), 0, Qt::AlignHCenter);
    v->addWidget(Kit::label(tr_("os_no_account"), cs.onSurface, Kit::pt(14), QFont::Bold, page), 0, Qt::AlignHCenter);
    auto *hint = Kit::paragraph(tr_("os_no_account_hint"), cs.onSurfaceVariant, Kit::pt(10), QFont::Normal, page);
    hint->setAlignment(Qt::AlignCenter);
    hint->setFixedWidth(420); // fixed, so the wrapped lines get their height under a centring alignment
    v->addWidget(hint, 0, Qt::AlignHCenter);
    auto *add = Kit::filledButton(cs.primary, QStringLiteral("add"), tr_("os_add_account"), page);
    add->setObjectName(QStringLiteral("osEmptyAdd"));
    connect(add, &QPushButton::clicked, this, [this] { editProfile(std::nullopt); });
    v->addWidget(add, 0, Qt::AlignHCenter);
    v->addStretch();
    return page;
}

void ObjectStorageScreen::build() {
    const auto &cs = AppTheme::colors();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_header = new QWidget(this);
    new QHBoxLayout(m_header);
    root->addWidget(m_header);
    root->addWidget(Kit::divider(this));
    m_stack = new QStackedWidget(this);
    root->addWidget(m_stack, 1);
    m_transferBar = new ObjectStorageTransferBar(m_actions->transfers(), this);
    root->addWidget(m_transferBar);

    m_panels = new QWidget(m_stack);
    auto *two = new QHBoxLayout(m_panels);
    two->setContentsMargins(0, 0, 0, 0);
    two->setSpacing(0);

    // Local panel.
    auto *local = new QWidget(m_panels);
    local->setObjectName(QStringLiteral("osLocalPanel"));
    auto *lv = new QVBoxLayout(local);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    QLabel *localTitle = nullptr;
    panelHeader(lv, QStringLiteral("folder"), cs.secondary, &localTitle, &m_localSubtitle, &m_localActions);
    localTitle->setText(tr_("os_local"));
    m_localFilter = searchRow(lv, tr_("os_filter_local"));
    m_localSelectBar = new QWidget(local);
    {
        auto *h = new QHBoxLayout(m_localSelectBar);
        h->setContentsMargins(12, 4, 8, 4);
        m_localCount = Kit::label(QString(), cs.primary, Kit::pt(10), QFont::DemiBold, m_localSelectBar);
        h->addWidget(m_localCount, 1);
        auto *upload = Kit::pill(cs.primary, QStringLiteral("upload"), tr_("os_upload"), 0.12, 0.30, m_localSelectBar);
        upload->setObjectName(QStringLiteral("osLocalUpload"));
        connect(upload, &QPushButton::clicked, this, [this] {
            if (uploadPaths) uploadPaths(m_localSelection);
        });
        auto *del = Kit::pill(cs.error, QStringLiteral("delete"), tr_("os_delete"), 0.12, 0.30, m_localSelectBar);
        del->setObjectName(QStringLiteral("osLocalDelete"));
        connect(del, &QPushButton::clicked, this, [this] { deleteSelectedLocal(); });
        h->addWidget(upload);
        h->addWidget(del);
        h->addWidget(tbtn(QStringLiteral("close"), QString(), [this] {
            m_localSelection.clear();
            rebuild();
        }));
    }
    lv->addWidget(m_localSelectBar);
    m_localBody = new QStackedWidget(local);
    m_localList = new ObjectStorageRowList(m_localBody);
    m_localList->setObjectName(QStringLiteral("osLocalList"));
    m_localBody->addWidget(m_localList);
    auto *localEmpty = Kit::label(tr_("os_folder_empty"), cs.onSurfaceVariant, Kit::pt(10), QFont::Normal, m_localBody);
    localEmpty->setAlignment(Qt::AlignCenter);
    m_localBody->addWidget(localEmpty);
    lv->addWidget(m_localBody, 1);
    m_localList->tapped = [this](int row) { toggleLocal(m_localList->rowModel()->rows()[row].key); };
    m_localList->doubleTapped = [this](int row) {
        const QString path = m_localList->rowModel()->rows()[row].key;
        if (QFileInfo(path).isDir())
            openLocal(path);
        else if (uploadPaths)
            uploadPaths({path});
    };
    two->addWidget(local, 1);
    two->addWidget(Kit::divider(m_panels, QColor(), Qt::Vertical));

    // Remote panel.
    m_remotePanel = new QWidget(m_panels);
    m_remotePanel->setObjectName(QStringLiteral("osRemotePanel"));
    m_remotePanel->setAcceptDrops(true);
    m_remotePanel->installEventFilter(this);
    auto *rv = new QVBoxLayout(m_remotePanel);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(0);
    panelHeader(rv, QStringLiteral("cloud"), cs.primary, &m_remoteTitle, &m_remoteSubtitle, &m_remoteActions);
    auto *crumbScroll = new QScrollArea(m_remotePanel);
    crumbScroll->setFrameShape(QFrame::NoFrame);
    crumbScroll->setWidgetResizable(true);
    crumbScroll->setFixedHeight(34);
    crumbScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_crumbs = new QWidget(crumbScroll);
    m_crumbs->setObjectName(QStringLiteral("osCrumbs"));
    new QHBoxLayout(m_crumbs);
    m_crumbs->layout()->setContentsMargins(10, 2, 10, 2);
    crumbScroll->setWidget(m_crumbs);
    rv->addWidget(crumbScroll);
    m_crumbs->setProperty("scroll", QVariant::fromValue<QWidget *>(crumbScroll));
    m_remoteFilter = searchRow(rv, tr_("os_filter_remote"));
    m_remoteSelectBar = new QWidget(m_remotePanel);
    {
        auto *h = new QHBoxLayout(m_remoteSelectBar);
        h->setContentsMargins(12, 4, 8, 4);
        m_remoteCount = Kit::label(QString(), cs.primary, Kit::pt(10), QFont::DemiBold, m_remoteSelectBar);
        h->addWidget(m_remoteCount, 1);
        auto *down = Kit::pill(cs.primary, QStringLiteral("download"), tr_("os_download"), 0.12, 0.30, m_remoteSelectBar);
        connect(down, &QPushButton::clicked, this, [this] {
            if (downloadSelected) downloadSelected();
        });
        auto *del = Kit::pill(cs.error, QStringLiteral("delete"), tr_("os_delete"), 0.12, 0.30, m_remoteSelectBar);
        connect(del, &QPushButton::clicked, this, [this] {
            if (deleteSelectedRemote) deleteSelectedRemote();
        });
        h->addWidget(down);
        h->addWidget(del);
        h->addWidget(tbtn(QStringLiteral("close"), QString(), [this] { m_browser->clearSelection(); }));
    }
    rv->addWidget(m_remoteSelectBar);
    m_progress = new QProgressBar(m_remotePanel);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    rv->addWidget(m_progress);
    m_remoteBody = new QStackedWidget(m_remotePanel);
    auto *listPage = new QWidget(m_remoteBody);
    auto *lp = new QVBoxLayout(listPage);
    lp->setContentsMargins(0, 0, 0, 0);
    m_remoteList = new ObjectStorageRowList(listPage);
    m_remoteList->setObjectName(QStringLiteral("osRemoteList"));
    lp->addWidget(m_remoteList, 1);
    m_loadMore = Kit::outlinedButton(cs.primary, QString(), tr_("os_load_more"), listPage);
    m_loadMore->setObjectName(QStringLiteral("osLoadMore"));
    connect(m_loadMore, &QPushButton::clicked, this, [this] { m_browser->loadRemote(true); });
    lp->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    m_remoteBody->addWidget(listPage);
    m_remoteMessage = Kit::label(QString(), cs.onSurfaceVariant, Kit::pt(10), QFont::Normal, m_remoteBody);
    m_remoteMessage->setAlignment(Qt::AlignCenter);
    m_remoteMessage->setObjectName(QStringLiteral("osRemoteMessage"));
    m_remoteBody->addWidget(m_remoteMessage);
    m_errorView = new QWidget(m_remoteBody);
    {
        auto *v = new QVBoxLayout(m_errorView);
        v->addStretch();
        v->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), cs.error, 36, m_errorView), 0, Qt::AlignHCenter);
        m_errorText = Kit::paragraph(QString(), cs.error, Kit::pt(10), QFont::Normal, m_errorView);
        m_errorText->setObjectName(QStringLiteral("osRemoteError"));
        m_errorText->setAlignment(Qt::AlignCenter);
        m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(m_errorText);
        auto *edit = Kit::outlinedButton(cs.primary, QStringLiteral("settings"), tr_("os_edit_account"), m_errorView);
        connect(edit, &QPushButton::clicked, this, [this] {
            if (m_browser->profile()) editProfile(*m_browser->profile());
        });
        v->addWidget(edit, 0, Qt::AlignHCenter);
        v->addStretch();
    }
    m_remoteBody->addWidget(m_errorView);
    rv->addWidget(m_remoteBody, 1);
    m_remoteList->tapped = [this](int row) {
        const QString key = m_remoteList->rowModel()->rows()[row].key;
        if (m_browser->bucketName().isEmpty())
            m_browser->openBucket(key);
        else
            m_browser->toggle(key);
    };
    m_remoteList->doubleTapped = [this](int row) {
        const QString key = m_remoteList->rowModel()->rows()[row].key;
        if (m_browser->bucketName().isEmpty()) return; // the tap opened it already
        if (key.endsWith(QLatin1Char('/'))) return m_browser->enterPrefix(key);
        m_browser->selectOnly(key);
        if (downloadSelected) downloadSelected();
    };
    m_remoteList->secondaryClicked = [this](int row, QPoint at) {
        if (m_browser->bucketName().isEmpty()) return;
        m_browser->selectOnly(m_remoteList->rowModel()->rows()[row].key);
        if (remoteContextMenu) remoteContextMenu(at);
    };
    // The drop highlight lets every pointer event through to the panel below it.
    m_dropOverlay = new QWidget(m_remotePanel);
    m_dropOverlay->setObjectName(QStringLiteral("osDropOverlay"));
    m_dropOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dropOverlay->setAttribute(Qt::WA_StyledBackground);
    {
        auto *v = new QVBoxLayout(m_dropOverlay);
        v->addStretch();
        v->addWidget(Kit::iconLabel(QStringLiteral("upload"), cs.primary, 56, m_dropOverlay), 0, Qt::AlignHCenter);
        v->addWidget(Kit::label(tr_("os_drop_to_upload"), cs.primary, Kit::pt(13), QFont::Bold, m_dropOverlay), 0,
                     Qt::AlignHCenter);
        v->addStretch();
    }
    m_dropOverlay->hide();
    two->addWidget(m_remotePanel, 1);

    m_stack->addWidget(m_panels);
    m_stack->addWidget(emptyAccounts());
    rebuild();
}

void ObjectStorageScreen::rebuildHeader() {
    const auto &cs = AppTheme::colors();
    auto *h = static_cast<QHBoxLayout *>(m_header->layout());
    Kit::clearLayout(h);
    h->setContentsMargins(16, 10, 16, 10);
    h->addWidget(Kit::iconLabel(QStringLiteral("cloud_queue"), cs.primary, 22, m_header));
    h->addWidget(Kit::label(QStringLiteral("Object Storage"), cs.onSurface, Kit::pt(14), QFont::Bold, m_header));
    const QList<S3Profile> all = m_store.profiles();
    m_picker = nullptr;
    if (!all.isEmpty()) {
        m_picker = new QComboBox(m_header);
        m_picker->setObjectName(QStringLiteral("osAccountPicker"));
        m_picker->setFrame(false);
        m_picker->setMinimumWidth(220);
        m_picker->setPlaceholderText(tr_("os_pick_account"));
        for (const S3Profile &p : all)
            m_picker->addItem(MaterialIcons::icon(QStringLiteral("dns"), cs.onSurfaceVariant, 16),
                              p.label + QStringLiteral("  ·  ") + S3Providers::label(p.provider), p.id);
        const auto &selected = m_browser->profile();
        m_picker->setCurrentIndex(selected ? m_picker->findData(selected->id) : -1);
        // activated, not currentIndexChanged: choosing the selected one again reconnects.
        connect(m_picker, &QComboBox::activated, this, [this, all](int index) {
            if (index >= 0 && index < all.size()) connectTo(all[index]);
        });
        h->addWidget(m_picker);
    }
    h->addStretch();
    if (const auto &selected = m_browser->profile()) {
        const S3Profile p = *selected;
        auto *edit = Kit::iconButton(QStringLiteral("settings"), cs.onSurfaceVariant, tr_("os_edit_account"), 20, m_header);
        edit->setObjectName(QStringLiteral("osEditAccount"));
        connect(edit, &QPushButton::clicked, this, [this, p] { editProfile(p); });
        auto *del = Kit::iconButton(QStringLiteral("delete"), cs.error, tr_("os_delete_account"), 20, m_header);
        del->setObjectName(QStringLiteral("osDeleteAccount"));
        connect(del, &QPushButton::clicked, this, [this, p] { deleteProfile(p); });
        h->addWidget(edit);
        h->addWidget(del);
    }
    auto *add = Kit::pill(cs.primary, QStringLiteral("add"), tr_("os_add_account"), 0.14, 0.0, m_header);
    add->setObjectName(QStringLiteral("osAddAccount"));
    connect(add, &QPushButton::clicked, this, [this] { editProfile(std::nullopt); });
    h->addWidget(add);
}

void ObjectStorageScreen::rebuildLocal() {
    const auto &cs = AppTheme::colors();
    m_localSubtitle->setText(m_localPath);
    Kit::clearLayout(m_localActions);
    m_localActions->addWidget(tbtn(QStringLiteral("arrow_upward"), tr_("os_up"), [this] { localUp(); }));
    m_localActions->addWidget(tbtn(QStringLiteral("refresh"), tr_("os_refresh"), [this] { loadLocal(); }));
    m_localActions->addWidget(tbtn(QStringLiteral("create_new_folder"), tr_("os_new_folder"), [this] { newLocalFolder(); }));
    m_localActions->addWidget(sortMenu(m_localSortBy, m_localAscending, [this](SortBy by, bool up) { setLocalSort(by, up); }));
    m_localSelectBar->setVisible(!m_localSelection.isEmpty());
    m_localCount->setText(QString::number(m_localSelection.size()) + QLatin1Char(' ') + tr_("os_selected"));
    QList<ObjectStorageRow> rows;
    for (const LocalEntry &e : shownLocalEntries()) {
        ObjectStorageRow r;
        r.key = e.path;
        r.name = e.name;
        r.icon = e.isFolder ? QStringLiteral("folder") : fileIcon(e.name);
        r.iconColor = e.isFolder ? kOsFolderAmber : cs.onSurfaceVariant;
        r.size = e.isFolder ? QString() : fmtSize(statSize(e.path));
        r.date = fmtDate(statDate(e.path));
        r.selected = m_localSelection.contains(e.path);
        rows << r;
    }
    m_localBody->setCurrentIndex(rows.isEmpty() ? 1 : 0);
    m_localList->setRows(std::move(rows));
}

void ObjectStorageScreen::rebuildRemote() {
    const auto &cs = AppTheme::colors();
    const bool open = !m_browser->bucketName().isEmpty();
    const auto &profile = m_browser->profile();
    m_remoteTitle->setText(open ? m_browser->bucketName() : tr_("os_buckets"));
    m_remoteSubtitle->setText(open ? QStringLiteral("/") + m_browser->prefix() : profile ? profile->endpoint : QString());

    Kit::clearLayout(m_remoteActions);
    auto hook = [](const std::function<void()> &f) {
        return [f] {
            if (f) f();
        };
    };
    m_remoteActions->addWidget(tbtn(QStringLiteral("arrow_upward"), tr_("os_up"),
                                    open ? std::function<void()>([this] { m_browser->remoteUp(); }) : nullptr));
    m_remoteActions->addWidget(tbtn(QStringLiteral("refresh"), tr_("os_refresh"), [this, open] {
        if (open)
            m_browser->loadRemote();
        else if (m_browser->profile())
            connectTo(*m_browser->profile());
    }));
    m_remoteActions->addWidget(tbtn(QStringLiteral("create_new_folder"), tr_("os_new_folder"),
                                    open ? std::function<void()>(hook(newRemoteFolder)) : nullptr));
    m_remoteActions->addWidget(
        tbtn(QStringLiteral("upload"), tr_("os_upload"), open ? std::function<void()>(hook(pickAndUpload)) : nullptr));
    if (!open)
        m_remoteActions->addWidget(tbtn(QStringLiteral("add_box"), tr_("os_new_bucket"), hook(newBucket)));
    else
        m_remoteActions->addWidget(
            sortMenu(m_remoteSortBy, m_remoteAscending, [this](SortBy by, bool up) { setRemoteSort(by, up); }));

    auto *crumbRow = static_cast<QHBoxLayout *>(m_crumbs->layout());
    Kit::clearLayout(crumbRow);
    m_crumbs->property("scroll").value<QWidget *>()->setVisible(open);
    if (open) {
        const auto all = crumbs(m_browser->bucketName(), m_browser->prefix());
        for (int i = 0; i < all.size(); ++i) {
            if (i > 0) crumbRow->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), cs.onSurfaceVariant, 16, m_crumbs));
            auto *crumb = Kit::textButton(all[i].first, m_crumbs);
            crumb->setObjectName(QStringLiteral("osCrumb"));
            crumb->setProperty("prefix", all[i].second);
            if (i == 0)
                crumb->setStyleSheet(
                    crumb->styleSheet() +
                    QStringLiteral(" QPushButton { color: %1; font-weight: 600; }").arg(AppTheme::css(cs.primary)));
            const QString prefix = all[i].second;
            connect(crumb, &QPushButton::clicked, this, [this, prefix] { m_browser->enterPrefix(prefix); });
            crumbRow->addWidget(crumb);
        }
        crumbRow->addStretch();
    }

    const QStringList &selection = m_browser->selection();
    m_remoteSelectBar->setVisible(!selection.isEmpty());
    m_remoteCount->setText(QString::number(selection.size()) + QLatin1Char(' ') + tr_("os_selected"));
    m_progress->setVisible(m_browser->loading());

    QList<ObjectStorageRow> rows;
    if (open) {
        for (const S3Entry &e : shownRemoteEntries()) {
            ObjectStorageRow r;
            r.key = e.key;
            r.name = e.nameUnder(m_browser->prefix());
            r.icon = e.isFolder ? QStringLiteral("folder") : fileIcon(e.key);
            r.iconColor = e.isFolder ? kOsFolderAmber : cs.onSurfaceVariant;
            r.size = e.isFolder ? QString() : fmtSize(e.size);
            r.date = fmtDate(e.lastModified);
            r.selected = selection.contains(e.key);
            rows << r;
        }
    } else {
        for (const S3Bucket &b : shownBucketList())
            rows << ObjectStorageRow{b.name, QStringLiteral("inventory_2"), cs.primary, b.name,
                                     {},     fmtDate(b.creationDate),       false};
    }
    const QString message = remoteMessage();
    if (!m_browser->profile() || !m_browser->error().isEmpty() || !message.isEmpty()) {
        const bool error = m_browser->profile() && !m_browser->error().isEmpty();
        m_errorText->setText(m_browser->error());
        m_remoteMessage->setText(message);
        m_remoteBody->setCurrentWidget(error ? m_errorView : static_cast<QWidget *>(m_remoteMessage));
    } else {
        m_remoteBody->setCurrentIndex(0);
    }
    m_loadMore->setVisible(open && m_browser->nextToken().has_value());
    m_loadMore->setEnabled(!m_browser->loading());
    m_remoteList->setRows(std::move(rows));
    m_dropOverlay->setVisible(m_dragging);
    if (m_dragging) {
        m_dropOverlay->setGeometry(m_remotePanel->rect());
        m_dropOverlay->setStyleSheet(
            QStringLiteral("#osDropOverlay { background: %1; }").arg(AppTheme::css(AppTheme::withOpacity(cs.primary, 0.10))));
        m_dropOverlay->raise();
    }
}

void ObjectStorageScreen::rebuild() {
    if (!m_stack) return;
    rebuildHeader();
    const bool any = !m_store.profiles().isEmpty();
    m_stack->setCurrentIndex(any ? 0 : 1);
    rebuildLocal();
    rebuildRemote();
}

bool ObjectStorageScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_remotePanel) {
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto *e = static_cast<QDragEnterEvent *>(event);
            if (e->mimeData()->hasUrls()) {
                e->acceptProposedAction();
                m_dragging = true;
                rebuildRemote();
            }
            return true;
        }
        case QEvent::DragMove: static_cast<QDragMoveEvent *>(event)->acceptProposedAction(); return true;
        case QEvent::DragLeave:
            m_dragging = false;
            rebuildRemote();
            return true;
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            m_dragging = false;
            QStringList paths;
            for (const QUrl &url : e->mimeData()->urls())
                if (url.isLocalFile()) paths << url.toLocalFile();
            e->acceptProposedAction();
            rebuildRemote();
            if (!paths.isEmpty()) {
                if (m_browser->bucketName().isEmpty())
                    toast(tr_("os_pick_bucket_first"), true);
                else if (uploadPaths)
                    uploadPaths(paths);
            }
            return true;
        }
        case QEvent::Resize: m_dropOverlay->setGeometry(m_remotePanel->rect()); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ObjectStorageScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) {
        m_shownDark = AppTheme::isDark();
        rebuild();
    }
}

WF_TOOL_SCREEN(object_storage, [](const ToolScreenContext &) -> QWidget * { return new ObjectStorageScreen; });
