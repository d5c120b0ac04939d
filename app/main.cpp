#include "main.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/app_values.h"
#include "presentation/providers/cloud_sync_provider.h"
#include "presentation/providers/sync_sources.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/placeholder_providers.h"
#include "presentation/providers/theme_provider.h"
#include "presentation/screens/onboarding/onboarding_screen.h"
#include "presentation/screens/onboarding/splash_screen.h"
#include "presentation/screens/shell/home_screen.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/terminal/terminal_key_rule.h"
#include "presentation/widgets/unsaved_changes.h"
#include "services/notifications/messenger_notifier.h"

const char *const kWindowLifecycleChannel = "app/window_lifecycle";

QString SessionSummary::text() const {
    QStringList parts;
    if (database) parts << QStringLiteral("%1 DB session").arg(database);
    if (ssh) parts << QStringLiteral("%1 SSH session").arg(ssh);
    if (sftp) parts << QStringLiteral("%1 SFTP session").arg(sftp);
    return parts.join(QStringLiteral(", "));
}

namespace {
enum CloseAnswer { closeCancelled = 0, closeConfirmed = 1, closeDiscarding = 2 };

// The confirmation dialog; answers through the future when the user chooses. With unsaved
// edits it lists them and offers to save them (closeConfirmed) or drop them (closeDiscarding).
QFuture<int> askToClose(QWidget *parent, const SessionSummary &summary, const QStringList &unsaved) {
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("closeConfirmDialog"));
    dialog->setWindowTitle(QStringLiteral("Wrenfold"));
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const bool sessions = summary.any();
    const bool edits = !unsaved.isEmpty();
    const QPalette pal = dialog->palette();
    const QColor accent = sessions || edits ? QColor("#DC2626") : pal.color(QPalette::Highlight);

    auto *layout = new QVBoxLayout(dialog);
    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(dialog);
    icon->setPixmap(dialog->style()
                        ->standardIcon(sessions || edits ? QStyle::SP_MessageBoxWarning : QStyle::SP_TitleBarCloseButton)
                        .pixmap(22, 22));
    auto *title = new QLabel(QStringLiteral("<b>%1</b>").arg(tr_("close_app_title").toHtmlEscaped()), dialog);
    title->setObjectName(QStringLiteral("closeTitle"));
    titleRow->addWidget(icon);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    auto smallNote = [dialog, layout](const QString &text) {
        auto *note = new QLabel(text, dialog);
        note->setWordWrap(true);
        QFont f = note->font();
        f.setPointSizeF(f.pointSizeF() * 0.9);
        note->setFont(f);
        note->setStyleSheet(QStringLiteral("color: palette(mid);"));
        layout->addWidget(note);
    };
    if (sessions) {
        auto *body = new QLabel(QStringLiteral("Masih ada sesi aktif: ") + summary.text() + QStringLiteral("."), dialog);
        body->setObjectName(QStringLiteral("closeBody"));
        body->setWordWrap(true);
        layout->addWidget(body);
        smallNote(QStringLiteral("Tutup aplikasi akan memutus semua koneksi dan menghentikan "
                                 "transfer/query yang sedang berjalan."));
    } else if (!edits) {
        auto *body = new QLabel(QStringLiteral("Yakin ingin menutup aplikasi?"), dialog);
        body->setObjectName(QStringLiteral("closeBody"));
        layout->addWidget(body);
    }
    if (edits) {
        QStringList lines;
        for (const QString &u : unsaved) lines << QStringLiteral("• ") + u;
        auto *list = new QLabel(tr_("unsaved_list_heading") + u'\n' + lines.join(u'\n'), dialog);
        list->setObjectName(QStringLiteral("closeUnsaved"));
        list->setTextFormat(Qt::PlainText);
        list->setWordWrap(true);
        layout->addWidget(list);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(Kit::buttonText(tr_("btn_cancel")), dialog);
    cancel->setObjectName(QStringLiteral("closeCancel"));
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(closeCancelled); });
    if (edits) {
        auto *discard = new QPushButton(Kit::buttonText(tr_("unsaved_discard_close")), dialog);
        discard->setObjectName(QStringLiteral("closeDiscard"));
        discard->setFlat(true);
        discard->setAutoDefault(false);
        discard->setStyleSheet(QStringLiteral("color: #DC2626;"));
        buttons->addWidget(discard);
        QObject::connect(discard, &QPushButton::clicked, dialog, [dialog] { dialog->done(closeDiscarding); });
    }
    auto *confirm =
        new QPushButton(Kit::buttonText(edits ? tr_("unsaved_save_close") : tr_("close_app_anyway")), dialog);
    confirm->setObjectName(QStringLiteral("closeConfirm"));
    confirm->setIcon(dialog->style()->standardIcon(edits ? QStyle::SP_DialogSaveButton : QStyle::SP_DialogCloseButton));
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 6px 14px; }")
                               .arg(edits ? pal.color(QPalette::Highlight).name() : accent.name()));
    confirm->setDefault(true);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->done(closeConfirmed); });

    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QObject::connect(dialog, &QDialog::finished, dialog, [promise](int result) {
        promise->addResult(result);
        promise->finish();
    });
    dialog->open();
    return promise->future();
}

} // namespace

TessmarkApp::TessmarkApp(bool showOnboarding, LaunchOptions options, QWidget *parent)
    : QWidget(parent), m_showOnboarding(showOnboarding), m_options(std::move(options)), m_stack(new QStackedLayout(this)),
      m_channel(QString::fromLatin1(kWindowLifecycleChannel)) {
    setObjectName(QStringLiteral("tessmarkApp"));
    appNavigatorKey() = this;
    qApp->installEventFilter(this);
    m_channel.setMethodCallHandler([this](const MethodCall &call) { return handleWindowMethod(call); });

    auto *registry = StoreRegistry::current();
    // Every window journals the user's removals (windows are processes of their own); a compact
    // window never synchronises automatically, so it installs no builder.
    auto &cloudSync = registry->get<CloudSyncProvider>();
    cloudSync.watchRemovals(*registry);
    if (!m_options.compact) cloudSync.setSourcesBuilder([registry] { return buildSyncSources(*registry); });
    auto &theme = registry->get<ThemeProvider>();
    connect(&theme, &Store::changed, this, &TessmarkApp::applyTheme);
    applyTheme();
    // A new language reaches every widget as Qt's LanguageChange event; screens re-read their
    // labels in changeEvent, so their state survives the change.
    connect(&registry->get<LocaleProvider>(), &Store::changed, this, [] {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(qApp, &change);
    });

    if (m_options.compact && m_options.viewId) {
        showScreen(buildHome(true));
        return;
    }
    auto *splash = new SplashScreen([this]() -> QWidget * {
        if (!m_showOnboarding) return buildHome(false);
        auto *onboarding = new OnboardingScreen;
        connect(onboarding, &OnboardingScreen::done, this, [this] { showScreen(buildHome(false)); });
        return onboarding;
    });
    connect(splash, &SplashScreen::finished, this, &TessmarkApp::showScreen);
    showScreen(splash);
}

TessmarkApp::~TessmarkApp() {
    m_channel.setMethodCallHandler({});
    qApp->removeEventFilter(this);
}

QWidget *TessmarkApp::buildHome(bool compact) { return new HomeScreen(m_options.viewId, compact, m_options.profileId); }

QWidget *TessmarkApp::currentScreen() const { return m_stack->currentWidget(); }

void TessmarkApp::showScreen(QWidget *screen) {
    QWidget *old = m_stack->currentWidget();
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    if (old && old != screen) {
        m_stack->removeWidget(old);
        old->deleteLater();
    }
}

void TessmarkApp::applyTheme() { AppTheme::apply(StoreRegistry::current()->get<ThemeProvider>().isDark()); }

QFuture<QVariant> TessmarkApp::handleWindowMethod(const MethodCall &call) {
    if (call.method != QLatin1String("requestClose")) return async::ready(QVariant(true));
    return confirmClose().then([](bool ok) { return QVariant(ok); });
}

namespace {
// Every screen of every window hands over the work it holds back (the notes page its debounced
// edit), so the flush that follows writes it.
void handOverPendingWork() {
    for (QWidget *top : QApplication::topLevelWidgets()) Unsaved::handOverAll(top);
}

// The stores' writes, awaited; a failed write never blocks the close (the screens say so).
QFuture<void> flushStores() {
    auto *registry = StoreRegistry::current();
    if (!registry) return async::ready();
    return async::ended(registry->get<NotesProvider>().flush());
}
} // namespace

QFuture<bool> TessmarkApp::confirmClose() {
    if (!appNavigatorKey()) return async::ready(true);
    // First the screens hand over, then the stores flush and their writes land: what is still
    // unsaved after that (a write that failed, a form that only a save writes) is asked about.
    handOverPendingWork();
    QPointer<TessmarkApp> self(this);
    return flushStores()
        .then(qApp, [self]() -> QFuture<bool> { return self ? self->askAndClose() : async::ready(true); })
        .unwrap()
        .onCanceled([] { return true; });
}

QFuture<bool> TessmarkApp::askAndClose() {
    QWidget *context = appNavigatorKey();
    if (!context) return async::ready(true);
    auto *registry = StoreRegistry::current();
    auto &sessions = registry->get<ActiveSessionProvider>();
    SessionSummary summary{sessions.databaseSessionCount(), sessions.sshSessionCount(), sessions.sftpSessionCount()};
    // Every screen of the window with edits not written yet, in either layout, on pages and in
    // floating windows alike.
    QList<QPointer<QWidget>> holders;
    for (QWidget *top : QApplication::topLevelWidgets()) holders += Unsaved::holders(top);
    const QStringList unsaved = Unsaved::summaries(holders);

    QPointer<TessmarkApp> self(this);
    auto finishClose = [self, summary]() -> QFuture<bool> {
        if (!self) return async::ready(true); // the window is going away already
        auto *reg = StoreRegistry::current();
        QFuture<void> disposed = summary.any() ? reg->get<ActiveSessionProvider>().disposeAll() : async::ready();
        return disposed
            .then(self.data(),
                  [] {
                      // A save answered in the question may have handed work to a store.
                      handOverPendingWork();
                      return flushStores();
                  })
            .unwrap()
            .then([] { return true; })
            // The root gone meanwhile cancels the chain; onCanceled comes first, since Qt 6.4's
            // onFailed cannot pass on a cancelled result.
            .onCanceled([] { return true; })
            .onFailed([] { return true; }); // a failed dispose or note write never blocks the close
    };
    // Nothing to lose and nothing to end: the window closes at once.
    if (!summary.any() && unsaved.isEmpty()) return finishClose();
    return askToClose(context, summary, unsaved)
        .then(this,
              [self, holders, finishClose](int answer) -> QFuture<bool> {
                  if (answer == closeCancelled || !self) return async::ready(false);
                  if (answer == closeDiscarding) {
                      Unsaved::discardAll(holders);
                      return finishClose();
                  }
                  // Saved first; a save that leaves edits pending keeps the window open, with the
                  // table's own message naming the rows.
                  return Unsaved::saveAll(holders)
                      .then(qApp, [finishClose](bool saved) { return saved ? finishClose() : async::ready(false); })
                      .unwrap();
              })
        .unwrap();
}

bool TessmarkApp::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const auto mods = key->modifiers();
        // A focused terminal keeps Ctrl+K and Ctrl+P for its program; Ctrl+Shift+K or +P, when
        // its screen does not bind them, opens the palette there.
        if (const CtrlChordOwner *terminal = TerminalKeyRule::focusedOwner()) {
            if (terminal->keepsKey(*key)) return QWidget::eventFilter(watched, event);
            const TerminalKeyRule::AppChord chord = TerminalKeyRule::appChord(*key);
            if (chord.key == TerminalKeyRule::AppKey::palette && !key->isAutoRepeat()) {
                commandPaletteNotifier().bump();
                return true;
            }
            if (!chord.isNone()) return QWidget::eventFilter(watched, event);
        }
        if (!(mods & Qt::ShiftModifier) && (mods & (Qt::ControlModifier | Qt::MetaModifier)) &&
            (key->key() == Qt::Key_K || key->key() == Qt::Key_P) && !key->isAutoRepeat()) {
            commandPaletteNotifier().bump();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void appMain(const QStringList &arguments, QMainWindow *window) {
    // 1. Toolkit: the QApplication exists (made by the runner).
    // 2. Launch options.
    const LaunchOptions options = WindowLauncher::parseArgs(arguments);
    // 3. First-start flag.
    const bool onboardingDone = async::take(isOnboardingDone());
    // 4. Language, settled before the first frame.
    auto *locale = new LocaleProvider;
    async::take(locale->load());
    // 5. Desktop notifications.
    async::take(initMessengerNotifier(QStringLiteral("Wrenfold")));
    // 6. Store registry; it lives as long as the window's content.
    auto *registry = new StoreRegistry;
    registerApplicationStores(*registry, locale);
    registry->createEager();
    // 7. Root object.
    auto *root = new TessmarkApp(!onboardingDone, options);
    QObject::connect(root, &QObject::destroyed, [registry] { delete registry; });
    window->setWindowTitle(QStringLiteral("Wrenfold"));
    window->setCentralWidget(root);
    wfLog("App") << "started" << (options.viewId ? *options.viewId : QStringLiteral("(home)"));
}
