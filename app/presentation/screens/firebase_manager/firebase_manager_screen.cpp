#include "presentation/screens/firebase_manager/firebase_manager_screen.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "domain/services/firebase/firebase_payloads.h"
#include "domain/services/firebase/firestore_values.h"
#include "presentation/screens/firebase_manager/firebase_manager_state.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

const QColor kAccent(0xF5, 0x9E, 0x0B);
const QString kCreateStart = QStringLiteral("{\n  \n}");

QColor faint() { return AppTheme::colors().secondaryText; }

// Widgets new in a shown layout show now, not on the next turn of the event loop.
void showItems(QLayout *layout) {
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget *w = layout->itemAt(i)->widget()) w->show();
}

// A row that answers a press anywhere on it (the controls inside it answer their own).
class TapRow : public QFrame {
public:
    explicit TapRow(std::function<void()> tap, QWidget *parent = nullptr) : QFrame(parent), m_tap(std::move(tap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_tap();
    }

private:
    std::function<void()> m_tap;
};

QString fieldCss() {
    const auto &c = AppTheme::colors();
    return QStringLiteral("QLineEdit, QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 5px 8px; }"
                          "QLineEdit:focus, QPlainTextEdit:focus { border-color: %4; }")
        .arg(AppTheme::css(c.inputFill), AppTheme::css(c.mainText), AppTheme::css(c.inputBorderEnabled), AppTheme::css(kAccent));
}

// The document text face: 13-point monospace at line height 1.5.
void setDocumentText(QTextEdit *edit, const QString &text) {
    edit->setPlainText(text);
    QTextCursor cursor(edit->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
    edit->moveCursor(QTextCursor::Start);
}

QTextEdit *documentEdit(bool readOnly, const QString &objectName, QWidget *parent) {
    auto *edit = new QTextEdit(parent);
    edit->setObjectName(objectName);
    edit->setAcceptRichText(false);
    edit->setReadOnly(readOnly);
    if (readOnly) edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit->setFont(AppTheme::monospaceFont(13));
    edit->setFrameShape(QFrame::NoFrame);
    edit->setLineWrapMode(QTextEdit::NoWrap);
    return edit;
}

} // namespace

FirebaseManagerScreen::FirebaseManagerScreen(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_state(new FirebaseManagerState(this, m_options.endpoints, this)) {
    setObjectName(QStringLiteral("firebaseManagerScreen"));
    m_state->askDelete = [this](const QString &id) { return confirmDelete(id); };
    buildUi();
    connect(m_state, &FirebaseManagerState::changed, this, &FirebaseManagerScreen::redraw);
    connect(m_state, &FirebaseManagerState::message, this, [this](const QString &t) { snack(t, true); });
    connect(m_state, &FirebaseManagerState::notice, this, [this](const QString &t) { snack(t, false); });
    restyle();
    redraw();
    m_loaded = m_state->_loadSavedProjects();
}

FirebaseManagerScreen::~FirebaseManagerScreen() {
    // The state closes the client; its continuations die with it before the widgets go.
    delete m_state;
    m_state = nullptr;
}

void FirebaseManagerScreen::snack(const QString &text, bool failure) {
    if (!isVisible()) return;
    FloatingMessage::show(this, text, 4000, failure ? std::optional<QColor>(AppTheme::colors().error) : std::nullopt);
}

// ---- layout ----

void FirebaseManagerScreen::buildUi() {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());
    row->addWidget(Kit::divider(this, QColor(), Qt::Vertical));
    m_main = new QStackedWidget(this);
    m_main->setObjectName(QStringLiteral("fbMain"));
    m_welcome = buildWelcomeView();
    m_firestoreView = buildFirestoreView();
    m_usersView = buildAuthView();
    m_fcmView = buildFcmView();
    for (QWidget *w : {m_welcome, m_firestoreView, m_usersView, m_fcmView}) m_main->addWidget(w);
    row->addWidget(m_main, 1);
}

QWidget *FirebaseManagerScreen::buildSidebar() {
    m_sidebar = new QWidget(this);
    m_sidebar->setObjectName(QStringLiteral("fbSidebar"));
    m_sidebar->setFixedWidth(280);
    auto *col = new QVBoxLayout(m_sidebar);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    if (m_options.onBack) {
        auto *back = Kit::iconButton(QStringLiteral("arrow_back"), AppTheme::colors().mainText, QString(), 20, m_sidebar);
        back->setObjectName(QStringLiteral("fbBack"));
        connect(back, &QPushButton::clicked, this, [this] { m_options.onBack(); });
        header->addWidget(back);
    }
    header->addWidget(Kit::iconTile(QStringLiteral("local_fire_department"), kAccent, 18, 28, 8, m_sidebar));
    auto *title = Kit::label(tr_("fb_firebase_mgr"), AppTheme::colors().mainText, 16, QFont::Bold, m_sidebar);
    title->setObjectName(QStringLiteral("fbTitle"));
    header->addWidget(title, 1);
    auto *add = Kit::iconButton(QStringLiteral("add"), kAccent, tr_("fb_import_service_account"), 22, m_sidebar);
    add->setObjectName(QStringLiteral("fbAdd"));
    connect(add, &QPushButton::clicked, this, [this] { (void)m_state->_pickServiceAccount(); });
    header->addWidget(add);
    col->addLayout(header);

    auto *connections = new QWidget(m_sidebar);
    connections->setFixedHeight(160);
    auto *cc = new QVBoxLayout(connections);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(4);
    cc->addWidget(Kit::caption(tr_("fb_connections"), faint(), 11, QFont::Bold, 1.0, connections));
    auto *scroll = new QScrollArea(connections);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *rows = new QWidget(scroll);
    m_projectRows = new QVBoxLayout(rows);
    m_projectRows->setContentsMargins(0, 0, 0, 0);
    m_projectRows->setSpacing(2);
    scroll->setWidget(rows);
    cc->addWidget(scroll, 1);
    col->addWidget(connections);

    m_errorBox = Kit::paragraph(QString(), AppTheme::colors().error, 12, QFont::Normal, m_sidebar);
    m_errorBox->setObjectName(QStringLiteral("fbConnectError"));
    col->addWidget(m_errorBox);

    m_selectProject = Kit::label(tr_("fb_select_a_project"), faint(), 13, QFont::Normal, m_sidebar);
    m_selectProject->setObjectName(QStringLiteral("fbSelectProject"));
    m_selectProject->setAlignment(Qt::AlignCenter);
    col->addWidget(m_selectProject, 1);

    m_services = new QWidget(m_sidebar);
    auto *sc = new QVBoxLayout(m_services);
    sc->setContentsMargins(0, 0, 0, 0);
    sc->setSpacing(2);
    sc->addWidget(Kit::caption(tr_("fb_services"), faint(), 11, QFont::Bold, 1.0, m_services));
    m_serviceTabs = new QVBoxLayout;
    m_serviceTabs->setSpacing(2);
    sc->addLayout(m_serviceTabs);
    sc->addStretch(1);
    col->addWidget(m_services, 1);
    return m_sidebar;
}

QWidget *FirebaseManagerScreen::projectRow(int index) {
    const FirebaseProject p = m_state->_projects.at(index);
    const bool selected = m_state->_selectedProject && m_state->_selectedProject->id == p.id;
    auto *row = new TapRow([this, p] { (void)m_state->_connectToProject(p); });
    row->setObjectName(QStringLiteral("fbProjectRow"));
    row->setProperty("projectId", p.id);
    row->setStyleSheet(selected ? QStringLiteral("#fbProjectRow { background: %1; border-radius: 6px; }")
                                      .arg(AppTheme::css(AppTheme::withAlpha(kAccent, 0.14)))
                                : QString());
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(8, 6, 6, 6);
    h->setSpacing(8);
    h->addWidget(Kit::iconLabel(QStringLiteral("cloud"), selected ? kAccent : faint(), 16, row));
    QFont mono = AppTheme::monospaceFont(10);
    mono.setBold(selected);
    auto *name = Kit::label(p.projectId, selected ? kAccent : AppTheme::colors().mainText, mono, row);
    name->setObjectName(QStringLiteral("fbProjectName"));
    h->addWidget(name, 1);
    if (selected && m_state->_connecting) {
        auto *spinner = new BusySpinner(14, kAccent, row);
        spinner->setObjectName(QStringLiteral("fbProjectSpinner"));
        h->addWidget(spinner);
    } else {
        auto *close = Kit::iconButton(QStringLiteral("close"), faint(), tr_("fb_delete"), 14, row);
        close->setObjectName(QStringLiteral("fbProjectDelete"));
        connect(close, &QPushButton::clicked, this, [this, p] { (void)m_state->_deleteProject(p); });
        h->addWidget(close);
    }
    return row;
}

QWidget *FirebaseManagerScreen::_buildServiceTab(const QString &icon, const QString &label, int index) {
    const bool selected = m_state->_selectedService == index;
    auto *row = new TapRow([this, index] { selectService(index); });
    row->setObjectName(QStringLiteral("fbServiceTab%1").arg(index));
    row->setStyleSheet(selected ? QStringLiteral("#%1 { background: %2; border-radius: 6px; }")
                                      .arg(row->objectName(), AppTheme::css(AppTheme::withAlpha(kAccent, 0.14)))
                                : QString());
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(10);
    h->addWidget(Kit::iconLabel(icon, selected ? kAccent : faint(), 18, row));
    h->addWidget(Kit::label(label, selected ? kAccent : AppTheme::colors().mainText, 13, selected ? QFont::Bold : QFont::Normal, row), 1);
    return row;
}

void FirebaseManagerScreen::selectService(int index) {
    m_state->_selectedService = index;
    emit m_state->changed();
    if (index == 1 && m_state->_authUsers.isEmpty()) (void)m_state->_loadAuthUsers();
}

QWidget *FirebaseManagerScreen::_emptyHint(const QString &icon, const QString &text) {
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("fbEmptyHint"));
    auto *col = new QVBoxLayout(box);
    col->addStretch(1);
    auto *i = Kit::iconLabel(icon, faint(), 48, box);
    col->addWidget(i, 0, Qt::AlignHCenter);
    auto *t = Kit::label(text, faint(), 13, QFont::Normal, box);
    t->setObjectName(QStringLiteral("fbEmptyHintText"));
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    col->addWidget(t);
    col->addStretch(1);
    return box;
}

QWidget *FirebaseManagerScreen::headerBar(const QString &icon, const QString &title, QWidget *trailing, QLabel **titleLabel) {
    auto *bar = new QWidget;
    bar->setFixedHeight(56);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(16, 0, 16, 0);
    h->setSpacing(10);
    h->addWidget(Kit::iconLabel(icon, kAccent, 22, bar));
    auto *t = Kit::label(title, AppTheme::colors().mainText, 18, QFont::Bold, bar);
    if (titleLabel) *titleLabel = t;
    h->addWidget(t, 1);
    if (trailing) h->addWidget(trailing);
    return bar;
}

QWidget *FirebaseManagerScreen::buildWelcomeView() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("fbWelcome"));
    auto *outer = new QVBoxLayout(page);
    outer->addStretch(1);
    auto *card = new QWidget(page);
    // At most 500 wide: the window leaves at least that beside the sidebar.
    card->setFixedWidth(500);
    auto *col = new QVBoxLayout(card);
    col->setSpacing(14);
    col->addWidget(Kit::iconTile(QStringLiteral("local_fire_department"), kAccent, 48, 88, 44, card), 0, Qt::AlignHCenter);
    auto *title = Kit::label(tr_("fb_welcome_title"), AppTheme::colors().mainText, 24, QFont::Bold, card);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *desc = Kit::paragraph(tr_("fb_welcome_description"), faint(), 14, QFont::Normal, card);
    desc->setAlignment(Qt::AlignCenter);
    col->addWidget(desc);
    auto *steps = new QFrame(card);
    steps->setObjectName(QStringLiteral("fbSteps"));
    auto *sc = new QVBoxLayout(steps);
    sc->setContentsMargins(16, 14, 16, 16);
    sc->setSpacing(8);
    sc->addWidget(Kit::label(tr_("fb_how_to_get_json"), AppTheme::colors().mainText, 13, QFont::Bold, steps));
    for (const char *key : {"fb_step_1", "fb_step_2", "fb_step_3", "fb_step_4"})
        sc->addWidget(Kit::label(tr_(key), faint(), 13, QFont::Normal, steps));
    // Neither the wrapped text nor the steps may be squeezed below what they need at this width.
    const QMargins m = col->contentsMargins();
    desc->setMinimumHeight(desc->heightForWidth(card->width() - m.left() - m.right()));
    steps->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    col->addWidget(steps);
    auto *import = Kit::filledButton(kAccent, QStringLiteral("file_upload"), tr_("fb_import_service_account"), card);
    import->setObjectName(QStringLiteral("fbImport"));
    connect(import, &QPushButton::clicked, this, [this] { (void)m_state->_pickServiceAccount(); });
    col->addWidget(import, 0, Qt::AlignHCenter);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return page;
}

QWidget *FirebaseManagerScreen::buildAuthView() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("fbUsersView"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *refresh = Kit::filledButton(kAccent, QStringLiteral("refresh"), tr_("fb_refresh"));
    refresh->setObjectName(QStringLiteral("fbUsersRefresh"));
    connect(refresh, &QPushButton::clicked, this, [this] { (void)m_state->_loadAuthUsers(); });
    col->addWidget(headerBar(QStringLiteral("people"), tr_("fb_authentication"), refresh));
    col->addWidget(Kit::divider(page));
    m_usersBody = new QStackedWidget(page);
    auto *spinnerBox = new QWidget;
    auto *sl = new QVBoxLayout(spinnerBox);
    sl->addWidget(new BusySpinner(28, kAccent, spinnerBox), 0, Qt::AlignCenter);
    m_usersBody->addWidget(spinnerBox);
    m_usersTable = new QTableWidget(0, 5, m_usersBody);
    m_usersTable->setObjectName(QStringLiteral("fbUsersTable"));
    m_usersTable->setHorizontalHeaderLabels(
        {tr_("fb_uid"), tr_("fb_email"), tr_("fb_display_name"), tr_("fb_created_at"), tr_("fb_last_login")});
    m_usersTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont cellFont = m_usersTable->font();
    cellFont.setPixelSize(12);
    m_usersTable->setFont(cellFont);
    m_usersTable->verticalHeader()->hide();
    m_usersTable->horizontalHeader()->setStretchLastSection(true);
    m_usersTable->horizontalHeader()->setSectionsClickable(true);
    QFont headerFont = m_usersTable->horizontalHeader()->font();
    headerFont.setPixelSize(12);
    headerFont.setBold(true);
    m_usersTable->horizontalHeader()->setFont(headerFont);
    connect(m_usersTable->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column == 3 || column == 4)
            m_state->sortByHeader(column);
        else
            drawUsers(); // the header moved its mark onto a column that does not sort: put it back
    });
    m_usersBody->addWidget(m_usersTable);
    m_usersBody->addWidget(_emptyHint(QStringLiteral("group_off"), tr_("fb_no_users_found")));
    col->addWidget(m_usersBody, 1);
    return page;
}

QWidget *FirebaseManagerScreen::buildFcmView() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("fbFcmView"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(headerBar(QStringLiteral("notifications"), tr_("fb_cloud_messaging"), nullptr));
    col->addWidget(Kit::divider(page));
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    auto *il = new QVBoxLayout(inner);
    il->setContentsMargins(24, 20, 24, 20);
    auto *form = new QWidget(inner);
    form->setMaximumWidth(500);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *fl = new QVBoxLayout(form);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(10);
    fl->addWidget(Kit::label(tr_("fb_send_push_notification"), AppTheme::colors().mainText, 14, QFont::Bold, form));
    const auto line = [&](QLineEdit **edit, const char *label, const QString &name, QString FirebaseManagerState::*field) {
        fl->addWidget(Kit::label(tr_(label), faint(), 11, QFont::Medium, form));
        *edit = new QLineEdit(form);
        (*edit)->setObjectName(name);
        (*edit)->setPlaceholderText(tr_(label));
        connect(*edit, &QLineEdit::textEdited, this, [this, field](const QString &t) { m_state->*field = t; });
        fl->addWidget(*edit);
    };
    line(&m_fcmTarget, "fb_target_token_or_topic", QStringLiteral("fbFcmTarget"), &FirebaseManagerState::_fcmTargetController);
    line(&m_fcmTitle, "fb_notification_title", QStringLiteral("fbFcmTitle"), &FirebaseManagerState::_fcmTitleController);
    line(&m_fcmBody, "fb_notification_body", QStringLiteral("fbFcmBody"), &FirebaseManagerState::_fcmBodyController);
    fl->addWidget(Kit::label(tr_("fb_data_payload_json"), AppTheme::colors().mainText, 12, QFont::Bold, form));
    m_fcmData = new QPlainTextEdit(form);
    m_fcmData->setObjectName(QStringLiteral("fbFcmData"));
    QFont mono = AppTheme::monospaceFont(9);
    mono.setPixelSize(12);
    m_fcmData->setFont(mono);
    m_fcmData->setPlainText(m_state->_fcmDataController);
    m_fcmData->setFixedHeight(QFontMetrics(mono).lineSpacing() * 5 + 16);
    connect(m_fcmData, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncing) m_state->_fcmDataController = m_fcmData->toPlainText();
    });
    fl->addWidget(m_fcmData);
    m_sendButton = Kit::filledButton(kAccent, QStringLiteral("send"), tr_("fb_send_notification"), form);
    m_sendButton->setObjectName(QStringLiteral("fbFcmSend"));
    connect(m_sendButton, &QPushButton::clicked, this, [this] { (void)m_state->_sendFcm(); });
    m_sendSpinner = new BusySpinner(14, Qt::white, m_sendButton);
    m_sendSpinner->setObjectName(QStringLiteral("fbFcmSpinner"));
    m_sendSpinner->hide();
    fl->addWidget(m_sendButton);
    auto *across = new QHBoxLayout;
    across->addWidget(form, 1);
    across->addStretch(0);
    il->addLayout(across);
    il->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);
    return page;
}

QWidget *FirebaseManagerScreen::buildFirestoreView() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("fbFirestoreView"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Collections.
    auto *side = new QWidget(page);
    side->setObjectName(QStringLiteral("fbCollections"));
    side->setFixedWidth(240);
    auto *sc = new QVBoxLayout(side);
    sc->setContentsMargins(10, 10, 10, 10);
    auto *sh = new QHBoxLayout;
    sh->addWidget(Kit::caption(tr_("fb_collections"), faint(), 11, QFont::Bold, 1.0, side), 1);
    auto *reload = Kit::iconButton(QStringLiteral("refresh"), faint(), tr_("fb_refresh"), 16, side);
    reload->setObjectName(QStringLiteral("fbCollectionsRefresh"));
    connect(reload, &QPushButton::clicked, this, [this] {
        if (m_state->_selectedProject) (void)m_state->_loadRootCollections(m_state->_selectedProject->projectId);
    });
    sh->addWidget(reload);
    sc->addLayout(sh);
    auto *scroll = new QScrollArea(side);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *rows = new QWidget(scroll);
    m_collectionRows = new QVBoxLayout(rows);
    m_collectionRows->setContentsMargins(0, 0, 0, 0);
    m_collectionRows->setSpacing(2);
    scroll->setWidget(rows);
    sc->addWidget(scroll, 1);
    row->addWidget(side);
    row->addWidget(Kit::divider(page, QColor(), Qt::Vertical));

    m_collectionMain = new QStackedWidget(page);
    m_collectionMain->addWidget(_emptyHint(QStringLiteral("folder_open"), tr_("fb_select_collection_sidebar")));
    auto *content = new QWidget;
    auto *cc = new QVBoxLayout(content);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(0);
    auto *buttons = new QWidget;
    auto *bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    auto *refresh = Kit::pill(AppTheme::colors().mainText, QStringLiteral("refresh"), tr_("fb_refresh"), 0.06, 0.30, buttons);
    refresh->setObjectName(QStringLiteral("fbDocumentsRefresh"));
    connect(refresh, &QPushButton::clicked, this, [this] {
        if (m_state->_selectedCollection) (void)m_state->_loadDocuments(*m_state->_selectedCollection, false, false, true);
    });
    auto *add = Kit::filledButton(kAccent, QStringLiteral("add"), tr_("fb_add_document"), buttons);
    add->setObjectName(QStringLiteral("fbAddDocument"));
    connect(add, &QPushButton::clicked, this, [this] { (void)_showCreateDocumentDialog(); });
    bl->addWidget(refresh);
    bl->addWidget(add);
    cc->addWidget(headerBar(QStringLiteral("folder"), QString(), buttons, &m_collectionTitle));
    cc->addWidget(Kit::divider(content));
    auto *panes = new QHBoxLayout;
    panes->setSpacing(0);

    auto *list = new QWidget(content);
    list->setFixedWidth(340);
    auto *lc = new QVBoxLayout(list);
    lc->setContentsMargins(8, 8, 8, 8);
    lc->setSpacing(6);
    auto *query = new QHBoxLayout;
    query->setSpacing(4);
    const QFont small = AppTheme::monospaceFont(9);
    m_queryField = new QLineEdit(list);
    m_queryField->setObjectName(QStringLiteral("fbQueryField"));
    m_queryField->setPlaceholderText(tr_("fb_field_hint"));
    m_queryField->setFont(small);
    connect(m_queryField, &QLineEdit::textChanged, this, [this](const QString &t) { m_state->_queryFieldController = t; });
    m_queryOperator = new QComboBox(list);
    m_queryOperator->setObjectName(QStringLiteral("fbQueryOperator"));
    m_queryOperator->setFont(small);
    m_queryOperator->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_queryOperator->setMaximumWidth(96);
    for (const auto &[op, label] : FirestoreValues::queryOperators()) m_queryOperator->addItem(label, op);
    connect(m_queryOperator, &QComboBox::activated, this, [this](int i) {
        m_state->_queryOperator = m_queryOperator->itemData(i).toString();
        emit m_state->changed();
    });
    m_queryValue = new QLineEdit(list);
    m_queryValue->setObjectName(QStringLiteral("fbQueryValue"));
    m_queryValue->setPlaceholderText(tr_("fb_value"));
    m_queryValue->setFont(small);
    connect(m_queryValue, &QLineEdit::textChanged, this, [this](const QString &t) { m_state->_queryValueController = t; });
    connect(m_queryValue, &QLineEdit::returnPressed, this, [this] { (void)m_state->_executeQuery(); });
    auto *run = Kit::iconButton(QStringLiteral("search"), kAccent, tr_("fb_run_query"), 18, list);
    run->setObjectName(QStringLiteral("fbRunQuery"));
    connect(run, &QPushButton::clicked, this, [this] { (void)m_state->_executeQuery(); });
    m_clearQuery = Kit::iconButton(QStringLiteral("clear"), AppTheme::colors().error, tr_("fb_clear_query"), 18, list);
    m_clearQuery->setObjectName(QStringLiteral("fbClearQuery"));
    connect(m_clearQuery, &QPushButton::clicked, this, [this] {
        m_queryField->clear();
        m_queryValue->clear();
        (void)m_state->_executeQuery();
    });
    query->addWidget(m_queryField, 2);
    query->addWidget(m_queryOperator);
    query->addWidget(m_queryValue, 3);
    query->addWidget(run);
    query->addWidget(m_clearQuery);
    lc->addLayout(query);
    m_quickFilter = new QLineEdit(list);
    m_quickFilter->setObjectName(QStringLiteral("fbQuickFilter"));
    m_quickFilter->setPlaceholderText(tr_("fb_quick_filter_json"));
    m_quickFilter->addAction(MaterialIcons::icon(QStringLiteral("filter_list"), faint(), 16), QLineEdit::LeadingPosition);
    connect(m_quickFilter, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_state->_quickFilter = t;
        emit m_state->changed();
    });
    lc->addWidget(m_quickFilter);
    auto *docScroll = new QScrollArea(list);
    docScroll->setWidgetResizable(true);
    docScroll->setFrameShape(QFrame::NoFrame);
    auto *docRows = new QWidget(docScroll);
    m_documentRows = new QVBoxLayout(docRows);
    m_documentRows->setContentsMargins(0, 0, 0, 0);
    m_documentRows->setSpacing(0);
    docScroll->setWidget(docRows);
    lc->addWidget(docScroll, 1);
    m_footer = new QWidget(list);
    m_footer->setObjectName(QStringLiteral("fbPagingFooter"));
    auto *fh = new QHBoxLayout(m_footer);
    fh->setContentsMargins(0, 0, 0, 0);
    m_prevPage = Kit::iconButton(QStringLiteral("chevron_left"), AppTheme::colors().mainText, QString(), 20, m_footer);
    m_prevPage->setObjectName(QStringLiteral("fbPrevPage"));
    connect(m_prevPage, &QPushButton::clicked, this, [this] {
        if (m_state->_selectedCollection) (void)m_state->_loadDocuments(*m_state->_selectedCollection, false, true);
    });
    m_nextPage = Kit::iconButton(QStringLiteral("chevron_right"), AppTheme::colors().mainText, QString(), 20, m_footer);
    m_nextPage->setObjectName(QStringLiteral("fbNextPage"));
    connect(m_nextPage, &QPushButton::clicked, this, [this] {
        if (m_state->_selectedCollection) (void)m_state->_loadDocuments(*m_state->_selectedCollection, true);
    });
    m_pageLabel = Kit::label(QString(), AppTheme::colors().mainText, 12, QFont::Normal, m_footer);
    m_pageLabel->setObjectName(QStringLiteral("fbPageLabel"));
    fh->addWidget(m_prevPage);
    fh->addStretch(1);
    fh->addWidget(m_pageLabel);
    fh->addStretch(1);
    fh->addWidget(m_nextPage);
    lc->addWidget(m_footer);
    panes->addWidget(list);
    panes->addWidget(Kit::divider(content, QColor(), Qt::Vertical));

    m_documentPane = new QStackedWidget(content);
    m_documentPane->addWidget(_emptyHint(QStringLiteral("visibility"), tr_("fb_select_document_to_view")));
    auto *doc = new QWidget;
    auto *dc = new QVBoxLayout(doc);
    dc->setContentsMargins(0, 0, 0, 0);
    dc->setSpacing(0);
    auto *dh = new QHBoxLayout;
    dh->setContentsMargins(12, 8, 12, 8);
    dh->addWidget(Kit::label(tr_("fb_document_data"), AppTheme::colors().mainText, 13, QFont::Bold, doc), 1);
    m_documentIdLabel = Kit::label(QString(), faint(), AppTheme::monospaceFont(9), doc);
    m_documentIdLabel->setObjectName(QStringLiteral("fbDocumentId"));
    m_deleteButton = Kit::textButton(tr_("fb_delete"), doc);
    m_deleteButton->setObjectName(QStringLiteral("fbDeleteDocument"));
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { (void)m_state->_deleteDocument(); });
    m_editButton = Kit::outlinedButton(kAccent, QStringLiteral("edit"), tr_("fb_edit"), doc);
    m_editButton->setObjectName(QStringLiteral("fbEditDocument"));
    connect(m_editButton, &QPushButton::clicked, this, [this] { m_state->startEditing(); });
    m_cancelButton = Kit::textButton(tr_("fb_cancel"), doc);
    m_cancelButton->setObjectName(QStringLiteral("fbCancelEdit"));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_state->cancelEditing(); });
    m_saveButton = Kit::filledButton(kAccent, QStringLiteral("save"), tr_("fb_save"), doc);
    m_saveButton->setObjectName(QStringLiteral("fbSaveDocument"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { (void)m_state->_saveDocument(); });
    for (QWidget *w : std::initializer_list<QWidget *>{m_documentIdLabel, m_deleteButton, m_editButton, m_cancelButton, m_saveButton})
        dh->addWidget(w);
    dc->addLayout(dh);
    dc->addWidget(Kit::divider(doc));
    m_documentBody = new QStackedWidget(doc);
    m_documentText = documentEdit(true, QStringLiteral("fbDocumentText"), m_documentBody);
    m_documentEditor = documentEdit(false, QStringLiteral("fbDocumentEditor"), m_documentBody);
    connect(m_documentEditor, &QTextEdit::textChanged, this, [this] {
        if (!m_syncing) m_state->_documentEditorController = m_documentEditor->toPlainText();
    });
    m_documentBody->addWidget(m_documentText);
    m_documentBody->addWidget(m_documentEditor);
    dc->addWidget(m_documentBody, 1);
    m_documentPane->addWidget(doc);
    panes->addWidget(m_documentPane, 1);
    cc->addLayout(panes, 1);
    m_collectionMain->addWidget(content);
    row->addWidget(m_collectionMain, 1);
    return page;
}

// ---- drawing the state ----

void FirebaseManagerScreen::redraw() {
    if (!m_state) return;
    drawSidebar();
    const auto &s = *m_state;
    if (!s._selectedProject)
        m_main->setCurrentWidget(m_welcome);
    else
        m_main->setCurrentWidget(s._selectedService == 1 ? m_usersView : s._selectedService == 2 ? m_fcmView : m_firestoreView);
    // Only the view on show is drawn; a switch of views comes with a change of its own.
    if (m_main->currentWidget() == m_usersView) drawUsers();
    if (m_main->currentWidget() == m_firestoreView) {
        drawCollections();
        drawDocuments();
        drawDocumentPane();
    }
    m_sendButton->setEnabled(!s._sendingFcm);
    m_sendButton->setText(Kit::buttonText(s._sendingFcm ? tr_("fb_sending") : tr_("fb_send_notification")));
    // While sending the icon gives way to the small white spinner.
    if (s._sendingFcm)
        m_sendButton->setIcon(QIcon());
    else
        Kit::setButtonIcon(m_sendButton, QStringLiteral("send"), Qt::black);
    m_sendSpinner->setVisible(s._sendingFcm);
    m_sendSpinner->move(12, (m_sendButton->height() - m_sendSpinner->height()) / 2);
}

void FirebaseManagerScreen::drawSidebar() {
    const auto &s = *m_state;
    Kit::clearLayout(m_projectRows);
    if (s._projects.isEmpty()) {
        auto *none = Kit::label(tr_("fb_no_firebase_projects"), faint(), 12, QFont::Normal);
        none->setObjectName(QStringLiteral("fbNoProjects"));
        none->setAlignment(Qt::AlignCenter);
        m_projectRows->addWidget(none, 1);
    } else {
        for (int i = 0; i < s._projects.size(); ++i) m_projectRows->addWidget(projectRow(i));
        m_projectRows->addStretch(1);
    }
    showItems(m_projectRows);
    m_errorBox->setVisible(bool(s._connectError));
    m_errorBox->setText(s._connectError.value_or(QString()));
    m_selectProject->setVisible(!s._selectedProject);
    m_services->setVisible(bool(s._selectedProject));
    Kit::clearLayout(m_serviceTabs);
    m_serviceTabs->addWidget(_buildServiceTab(QStringLiteral("data_object"), tr_("fb_firestore"), 0));
    m_serviceTabs->addWidget(_buildServiceTab(QStringLiteral("people"), tr_("fb_authentication"), 1));
    m_serviceTabs->addWidget(_buildServiceTab(QStringLiteral("notifications"), tr_("fb_cloud_messaging"), 2));
    showItems(m_serviceTabs);
}

void FirebaseManagerScreen::drawUsers() {
    const auto &s = *m_state;
    if (s._loadingUsers && s._authUsers.isEmpty()) {
        m_usersBody->setCurrentIndex(0);
        return;
    }
    if (s._authUsers.isEmpty()) {
        m_usersBody->setCurrentIndex(2);
        return;
    }
    m_usersBody->setCurrentWidget(m_usersTable);
    m_usersTable->setRowCount(int(s._authUsers.size()));
    const QFont mono = [] {
        QFont f = AppTheme::monospaceFont(9);
        f.setPixelSize(12);
        return f;
    }();
    for (int r = 0; r < s._authUsers.size(); ++r) {
        const Json &u = s._authUsers[r];
        const QStringList cells{FirebasePayloads::userText(u, "localId"), FirebasePayloads::userText(u, "email"),
                                FirebasePayloads::userText(u, "displayName"),
                                FirebasePayloads::userTime(FirebasePayloads::userKey(u, "createdAt")),
                                FirebasePayloads::userTime(FirebasePayloads::userKey(u, "lastLoginAt"))};
        for (int c = 0; c < 5; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == 0) item->setFont(mono);
            m_usersTable->setItem(r, c, item);
        }
    }
    auto *header = m_usersTable->horizontalHeader();
    header->setSortIndicatorShown(bool(s._usersSortColumn));
    if (s._usersSortColumn) header->setSortIndicator(*s._usersSortColumn, s._usersSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_usersTable->resizeColumnsToContents();
}

void FirebaseManagerScreen::drawCollections() {
    const auto &s = *m_state;
    Kit::clearLayout(m_collectionRows);
    if (!s._collections.isEmpty()) {
        for (const QString &id : s._collections) {
            const bool selected = s._selectedCollection == id;
            auto *row = new TapRow([this, id] { (void)m_state->_loadDocuments(id); });
            row->setObjectName(QStringLiteral("fbCollectionRow"));
            row->setProperty("collectionId", id);
            if (selected)
                row->setStyleSheet(QStringLiteral("#fbCollectionRow { background: %1; border-radius: 6px; }")
                                       .arg(AppTheme::css(AppTheme::withAlpha(kAccent, 0.14))));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(8, 6, 8, 6);
            h->addWidget(Kit::iconLabel(QStringLiteral("folder"), selected ? kAccent : faint(), 16, row));
            h->addWidget(Kit::label(id, selected ? kAccent : AppTheme::colors().mainText, 13, selected ? QFont::DemiBold : QFont::Normal, row), 1);
            m_collectionRows->addWidget(row);
        }
        m_collectionRows->addStretch(1);
    } else if (s._loadingFirestore) {
        m_collectionRows->addWidget(new BusySpinner(22, kAccent), 0, Qt::AlignCenter);
    } else if (s._firestoreError && !s._selectedCollection) {
        // A failed listing: its text in place of the hint, until the next load.
        auto *error = Kit::paragraph(*s._firestoreError, AppTheme::colors().error, 12);
        error->setObjectName(QStringLiteral("fbCollectionsError"));
        m_collectionRows->addWidget(error);
        m_collectionRows->addStretch(1);
    } else {
        m_collectionRows->addWidget(_emptyHint(QStringLiteral("folder_off"), tr_("fb_no_collections_found")), 1);
    }
    showItems(m_collectionRows);
    m_collectionMain->setCurrentIndex(s._selectedCollection ? 1 : 0);
    if (s._selectedCollection) m_collectionTitle->setText(*s._selectedCollection);
}

void FirebaseManagerScreen::drawDocuments() {
    const auto &s = *m_state;
    Kit::clearLayout(m_documentRows);
    m_clearQuery->setVisible(s._queryActive);
    m_footer->setVisible(!s._queryActive);
    m_prevPage->setEnabled(!s._pageTokens.isEmpty());
    m_nextPage->setEnabled(bool(s._nextPageToken));
    m_pageLabel->setText(tr_("fb_page") + QLatin1Char(' ') + QString::number(s.pageNumber()));
    const QList<Json> shown = s.filteredDocuments();
    if (s._loadingFirestore && s._documents.isEmpty()) {
        m_documentRows->addWidget(new BusySpinner(22, kAccent), 0, Qt::AlignCenter);
    } else if (s._firestoreError) {
        auto *error = Kit::paragraph(*s._firestoreError, AppTheme::colors().error, 12);
        error->setObjectName(QStringLiteral("fbDocumentsError"));
        error->setAlignment(Qt::AlignCenter);
        m_documentRows->addWidget(error, 1);
    } else if (!shown.isEmpty()) {
        const QString selectedName = s._selectedDocument && s._selectedDocument->contains("name")
                                         ? QString::fromStdString((*s._selectedDocument)["name"].dump())
                                         : QString();
        for (const Json &d : shown) {
            const QString id = FirestoreValues::documentId(d);
            const bool selected = !selectedName.isEmpty() && d.contains("name") && QString::fromStdString(d["name"].dump()) == selectedName;
            auto *row = new TapRow([this, d] { m_state->selectDocument(d); });
            row->setObjectName(QStringLiteral("fbDocumentRow"));
            row->setProperty("documentId", id);
            if (selected)
                row->setStyleSheet(QStringLiteral("#fbDocumentRow { background: %1; }").arg(AppTheme::css(AppTheme::withAlpha(kAccent, 0.14))));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(8, 6, 8, 6);
            h->addWidget(Kit::iconLabel(QStringLiteral("description"), selected ? kAccent : faint(), 16, row));
            QFont mono = AppTheme::monospaceFont(10);
            mono.setBold(selected);
            auto *label = Kit::label(id.isEmpty() ? tr_("fb_unknown_id") : id, selected ? kAccent : AppTheme::colors().mainText, mono, row);
            label->setObjectName(QStringLiteral("fbDocumentRowId"));
            h->addWidget(label, 1);
            m_documentRows->addWidget(row);
            m_documentRows->addWidget(Kit::divider());
        }
        m_documentRows->addStretch(1);
    } else {
        m_documentRows->addWidget(
            _emptyHint(QStringLiteral("insert_drive_file"),
                       s._queryActive ? tr_("fb_no_matching_documents") : tr_("fb_no_documents_in_collection")),
            1);
    }
    showItems(m_documentRows);
}

void FirebaseManagerScreen::drawDocumentPane() {
    const auto &s = *m_state;
    const bool shown = !s._documents.isEmpty() && s._selectedDocument;
    m_documentPane->setCurrentIndex(shown ? 1 : 0);
    if (!shown) return;
    const bool editing = s._editingDocument;
    m_documentIdLabel->setText(FirestoreValues::documentId(*s._selectedDocument));
    for (QWidget *w : std::initializer_list<QWidget *>{m_documentIdLabel, m_deleteButton, m_editButton}) w->setVisible(!editing);
    for (QWidget *w : std::initializer_list<QWidget *>{m_cancelButton, m_saveButton}) w->setVisible(editing);
    m_syncing = true;
    const QString text = FirestoreValues::_formatFirestoreDocument(*s._selectedDocument);
    if (m_documentText->toPlainText() != text) setDocumentText(m_documentText, text);
    if (m_documentEditor->toPlainText() != s._documentEditorController) setDocumentText(m_documentEditor, s._documentEditorController);
    m_syncing = false;
    m_documentBody->setCurrentWidget(editing ? m_documentEditor : m_documentText);
}

void FirebaseManagerScreen::restyle() {
    m_shownDark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    m_sidebar->setStyleSheet(QStringLiteral("#fbSidebar { background: %1; }").arg(AppTheme::css(c.surfaceContainerLow)));
    m_errorBox->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 8px; }")
                                  .arg(AppTheme::css(c.error), AppTheme::css(AppTheme::withAlpha(c.error, 0.10))));
    m_welcome->findChild<QFrame *>(QStringLiteral("fbSteps"))
        ->setStyleSheet(QStringLiteral("#fbSteps { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(AppTheme::css(c.surfaceContainer), AppTheme::css(c.outlineVariant)));
    const QString css = fieldCss();
    for (QWidget *w : std::initializer_list<QWidget *>{m_fcmTarget, m_fcmTitle, m_fcmBody, m_fcmData, m_queryField, m_queryValue, m_quickFilter})
        w->setStyleSheet(css);
    m_deleteButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(AppTheme::css(c.error)));
}

void FirebaseManagerScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (m_state && AppTheme::asksRestyle(event, m_shownDark)) {
        restyle();
        redraw();
    }
}

// ---- dialogs ----

bool FirebaseManagerScreen::createDialogHoldsText() const {
    return m_createDialog && m_createId && m_createJson &&
           (!m_createId->text().isEmpty() || m_createJson->toPlainText() != kCreateStart);
}

QFuture<void> FirebaseManagerScreen::_showCreateDocumentDialog() {
    if (m_createDialog) return async::ready();
    auto *dialog = new CardDialog(this, 400, QStringLiteral("fbCreateDialog"));
    m_createDialog = dialog;
    dialog->setTitle(QStringLiteral("add"), tr_("fb_new_document"), kAccent);
    dialog->setEnterConfirms(false);
    dialog->content()->addWidget(Kit::label(tr_("fb_document_id_optional"), faint(), 11, QFont::Medium));
    m_createId = new QLineEdit;
    m_createId->setObjectName(QStringLiteral("fbCreateId"));
    m_createId->setPlaceholderText(tr_("fb_document_id_hint"));
    m_createId->setStyleSheet(fieldCss());
    dialog->content()->addWidget(m_createId);
    dialog->content()->addWidget(Kit::label(tr_("fb_json_data"), AppTheme::colors().mainText, 12, QFont::Bold));
    m_createJson = new QPlainTextEdit;
    m_createJson->setObjectName(QStringLiteral("fbCreateJson"));
    m_createJson->setFont(AppTheme::monospaceFont(10));
    m_createJson->setPlainText(kCreateStart);
    m_createJson->setStyleSheet(fieldCss());
    m_createJson->setMaximumHeight(QFontMetrics(m_createJson->font()).lineSpacing() * 10 + 16);
    dialog->content()->addWidget(m_createJson);
    auto *cancel = Kit::textButton(tr_("fb_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *create = Kit::filledButton(kAccent, QString(), tr_("fb_create"));
    create->setObjectName(QStringLiteral("dialogConfirm"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(create);
    auto done = async::startedPromise<void>();
    auto created = std::make_shared<bool>(false);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    connect(create, &QPushButton::clicked, this, [this, dialog, done, created] {
        const QString id = m_createId->text().trimmed();
        const QString json = m_createJson->toPlainText();
        *created = true;
        dialog->close();
        async::ended(m_state->_createDocument(id, json)).then(this, [done] { done->finish(); });
    });
    connect(dialog, &ModalOverlay::closed, this, [this, done, created] {
        m_createId = nullptr;
        m_createJson = nullptr;
        m_createDialog = nullptr;
        // Cancel, Escape or a tap outside: nothing else runs.
        if (!*created) done->finish();
    });
    dialog->open();
    m_createId->setFocus();
    return done->future();
}

QFuture<bool> FirebaseManagerScreen::confirmDelete(const QString &documentId) {
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    auto *dialog = new CardDialog(this, 400, QStringLiteral("fbDeleteDialog"));
    dialog->setTitle(QStringLiteral("delete"), tr_("fb_delete_document_title"), AppTheme::colors().error);
    auto *text = Kit::paragraph(tr_("fb_delete_document_confirm_prefix") + QLatin1Char(' ') + documentId + QStringLiteral("?\n") +
                                    tr_("fb_action_cannot_be_undone"),
                                AppTheme::colors().mainText, 13);
    text->setObjectName(QStringLiteral("fbDeleteText"));
    dialog->content()->addWidget(text);
    auto *cancel = Kit::textButton(tr_("fb_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *del = Kit::filledButton(AppTheme::colors().error, QString(), tr_("fb_delete"));
    del->setObjectName(QStringLiteral("dialogConfirm"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(del);
    auto yes = std::make_shared<bool>(false);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    connect(del, &QPushButton::clicked, dialog, [dialog, yes] {
        *yes = true;
        dialog->close();
    });
    connect(dialog, &ModalOverlay::closed, this, [answer, yes] {
        answer->addResult(*yes);
        answer->finish();
    });
    dialog->open();
    return answer->future();
}

// ---- unsaved work ----

bool FirebaseManagerScreen::hasUnsavedChanges() const {
    return m_state && (m_state->editorHasChanges() || createDialogHoldsText() || m_state->senderHasTypedText());
}

QString FirebaseManagerScreen::unsavedSummary() const {
    QStringList parts;
    if (m_state->editorHasChanges() && m_state->_selectedDocument)
        parts << tr_("fb_firestore") + QStringLiteral(": ") + FirestoreValues::documentId(*m_state->_selectedDocument);
    if (createDialogHoldsText()) parts << tr_("fb_new_document");
    if (m_state->senderHasTypedText()) parts << tr_("fb_cloud_messaging");
    return tr_("fb_firebase_mgr") + QStringLiteral(" — ") + parts.join(QStringLiteral(", "));
}

QFuture<bool> FirebaseManagerScreen::saveUnsavedChanges() {
    QList<QFuture<void>> steps;
    if (m_state->editorHasChanges()) steps << m_state->_saveDocument();
    if (createDialogHoldsText()) {
        const QString id = m_createId->text().trimmed();
        const QString json = m_createJson->toPlainText();
        m_createDialog->close();
        steps << m_state->_createDocument(id, json);
    }
    if (m_state->senderHasTypedText()) steps << m_state->_sendFcm();
    if (steps.isEmpty()) return async::ready(true);
    QPointer<FirebaseManagerScreen> self(this);
    return QtFuture::whenAll(steps.begin(), steps.end()).then(this, [self](const QList<QFuture<void>> &) {
        return self && !self->hasUnsavedChanges();
    });
}

void FirebaseManagerScreen::discardUnsavedChanges() {
    if (m_state->editorHasChanges()) m_state->cancelEditing();
    if (m_createDialog) m_createDialog->close();
    m_state->markSenderSettled();
}

WF_TOOL_SCREEN(firebase_manager, [](const ToolScreenContext &context) -> QWidget * {
    FirebaseManagerOptions options;
    options.onBack = context.showHome;
    return new FirebaseManagerScreen(options);
});
