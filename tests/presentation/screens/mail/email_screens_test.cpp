#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QUuid>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/json.h"
#include "presentation/providers/email_account_provider.h"
#include "presentation/screens/mail/add_email_account_screen.h"
#include "presentation/screens/mail/email_accounts_screen.h"
#include "presentation/screens/mail/email_compose_screen.h"
#include "presentation/screens/mail/email_inbox_screen.h"
#include "presentation/screens/mail/mail_account_list.h"
#include "presentation/screens/mail/mail_compose_delta.h"
#include "presentation/screens/mail/message_detail_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/route_stack.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

namespace email_screens_test {

namespace {
using testawait::await;

QString env(const char *name) { return qEnvironmentVariable(name); }

class EmailScreensTest : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        testenv::KeyFilesTest::SetUp();
        store = std::make_unique<EmailAccountProvider>();
        await(store->load(), 5000);
    }
    void TearDown() override {
        store.reset();
        testenv::KeyFilesTest::TearDown();
    }
    static EmailAccount account(const QString &email, const QString &alias = {}) {
        EmailAccount a = EmailAccount::create();
        a.email = email;
        a.alias = alias;
        a.password = "pw";
        return a;
    }
    std::unique_ptr<EmailAccountProvider> store;
};

bool visible(QWidget *root, const char *name) {
    auto *w = root->findChild<QWidget *>(name);
    return w && w->isVisibleTo(root);
}

} // namespace

TEST_F(EmailScreensTest, AccountsListFollowsTheStore) {
    EmailAccountsScreen screen(*store);
    screen.resize(1280, 860);
    screen.show();
    auto *body = screen.findChild<QWidget *>("emailAccountsEmpty");
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->isVisible()) << "the empty state first";
    if (!env("WF_SCREENSHOT").isEmpty())
        shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
            QTest::qWait(50);
            shotfolder::save(screen, "accounts-empty-" + suffix);
        });
    body = screen.findChild<QWidget *>("emailAccountsEmpty"); // drawn again for each theme

    const EmailAccount used = [&] {
        EmailAccount a = account("old@example.com", "Old");
        a.lastUsedAt = QDateTime::currentDateTime().addDays(-3);
        a.usageCount = 4;
        return a;
    }();
    await(store->add(used), 5000);
    EXPECT_FALSE(body->isVisible());
    ASSERT_EQ(screen.list()->accounts().size(), 1);

    // A tap on a never-used card moves it to the top while the inbox opens.
    // Its inbox fails at once on a closed loopback port.
    EmailAccount fresh = account("new@example.com");
    fresh.provider = EmailProvider::custom;
    fresh.storedImapHost = "127.0.0.1";
    fresh.imapPort = 1;
    await(store->add(fresh), 5000);
    ASSERT_EQ(screen.list()->accounts().last().id, fresh.id);
    screen._openInbox(fresh);
    EXPECT_TRUE(qobject_cast<EmailInboxScreen *>(screen.pages()->top()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.list()->accounts().first().id == fresh.id; }, 5000));
    screen.pages()->popToFirst();

    // The empty alias is the address in the question; a dismissal removes nothing.
    QString text;
    testdialogs::answerConfirm(false, nullptr, &text);
    await(screen._confirmDelete(fresh), 5000);
    EXPECT_EQ(text, "\"new@example.com\" " + tr_("emailacc_delete_confirm"));
    // A tap beside the dialog.
    QTimer::singleShot(0, [] {
        if (OverlayPanel *p = activeConfirm()) QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(3, 3));
    });
    await(screen._confirmDelete(fresh), 5000);
    EXPECT_EQ(store->accounts().size(), 2);
    testdialogs::answerConfirm(true);
    await(screen._confirmDelete(fresh), 5000);
    EXPECT_EQ(store->accounts().size(), 1);

    if (!env("WF_SCREENSHOT").isEmpty()) {
        EmailAccount custom = account("ops@example.net", "Ops");
        custom.provider = EmailProvider::custom;
        custom.storedImapHost = "imap.example.net";
        custom.authMode = EmailAuthMode::password;
        await(store->add(custom), 5000);
        shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
            EmailAccountsScreen shot(*store);
            shot.resize(1280, 860);
            shot.show();
            QTest::qWait(50);
            shotfolder::save(shot, "accounts-" + suffix);
            (void)shot._openAdd();
            QTest::qWait(50);
            shotfolder::save(shot, "editor-gmail-" + suffix);
            static_cast<AddEmailAccountScreen *>(shot.pages()->top())->_onProviderChanged(EmailProvider::custom);
            QTest::qWait(50);
            shotfolder::save(shot, "editor-custom-" + suffix);
            static_cast<AddEmailAccountScreen *>(shot.pages()->top())->discardUnsavedChanges();
            shot.pages()->popToFirst();
        });
    }
}

TEST_F(EmailScreensTest, EditorFirstLookAndProviderSwitch) {
    AddEmailAccountScreen editor(*store, std::nullopt);
    editor.resize(1280, 860);
    editor.show();
    EXPECT_TRUE(editor.findChild<QPushButton *>("providerChip_gmail")->isChecked());
    EXPECT_TRUE(editor.findChild<QPushButton *>("authMode_password")->isChecked());
    EXPECT_TRUE(visible(&editor, "authMode_oauth2"));
    EXPECT_TRUE(visible(&editor, "gmailNote"));
    EXPECT_TRUE(editor.findChild<QLabel *>("presetSmtp")->text().endsWith("465 (SSL)"));

    editor.findChild<QPushButton *>("authMode_oauth2")->click();
    EXPECT_FALSE(visible(&editor, "password"));
    editor.findChild<QPushButton *>("providerChip_outlook")->click();
    EXPECT_FALSE(visible(&editor, "authMode_oauth2")) << "the mode control is gmail's";
    EXPECT_TRUE(visible(&editor, "password")) << "outlook has no OAuth: back to the password";
    EXPECT_TRUE(editor.findChild<QLabel *>("presetSmtp")->text().endsWith("587 (STARTTLS)"));
    editor.findChild<QPushButton *>("providerChip_custom")->click();
    EXPECT_TRUE(visible(&editor, "imapHost"));
    EXPECT_TRUE(editor.findChild<QAbstractButton *>("smtpStartTls")->isChecked());

    // Checks show under the fields and nothing is stored.
    editor.findChild<QLineEdit *>("email")->setText("ann@localhost");
    EXPECT_FALSE(await(editor._save(), 5000));
    EXPECT_EQ(editor.findChild<QLabel *>("emailError")->text(), tr_("addemail_invalid_email"));
    EXPECT_EQ(editor.findChild<QLabel *>("imapHostError")->text(), tr_("addemail_required_short"));
    EXPECT_TRUE(store->accounts().isEmpty());
}

// The editor closed with typed fields asks; save stores and closes, discard and cancel store
// nothing, and only cancel keeps the page.
TEST_F(EmailScreensTest, EditorClosedWithTypedFieldsAsks) {
    struct Case {
        const char *button;
        bool closed;
        int stored;
    };
    const Case cases[] = {{"unsavedSave", true, 1}, {"unsavedDiscard", true, 0}, {"unsavedCancel", false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        for (const EmailAccount &a : store->accounts()) await(store->remove(a.id), 5000);
        RouteStack stack(new QWidget);
        stack.resize(900, 700);
        stack.show();
        auto *editor = new AddEmailAccountScreen(*store, std::nullopt);
        stack.push(editor);
        editor->findChild<QLineEdit *>("email")->setText("ann@example.com");
        editor->findChild<QLineEdit *>("password")->setText(" ");
        EXPECT_TRUE(editor->hasUnsavedChanges());
        editor->findChild<QPushButton *>("addEmailBack")->click();
        ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, c.button, 5000));
        (void)QTest::qWaitFor([&] { return !stack.canPop(); }, c.closed ? 5000 : 200);
        EXPECT_EQ(stack.canPop(), !c.closed);
        EXPECT_EQ(store->accounts().size(), c.stored);
        if (c.stored) {
            EXPECT_EQ(store->accounts().first().password, " ");
        }
    }
}

TEST_F(EmailScreensTest, ComposeChecksAndItsUnsavedQuestion) {
    EmailService service;
    EmailComposeScreen compose(account("me@example.com"), service);
    compose.resize(1280, 860);
    compose.show();
    auto *to = compose.findChild<QLineEdit *>("composeTo");
    auto *subject = compose.findChild<QLineEdit *>("composeSubject");
    EXPECT_FALSE(compose.hasUnsavedChanges());
    to->setText("   ");
    subject->setText("");
    await(compose._send(), 5000);
    EXPECT_EQ(compose.errorText(), tr_("emailcompose_recipient_required"));
    to->setText(" ; , ");
    subject->setText("   ");
    await(compose._send(), 5000);
    EXPECT_EQ(compose.errorText(), tr_("emailcompose_subject_required"));
    EXPECT_TRUE(compose.hasUnsavedChanges());
    // No drafts store: saving keeps the message on screen.
    EXPECT_FALSE(await(compose.saveUnsavedChanges(), 1000));
    EXPECT_TRUE(compose.hasUnsavedChanges());
    compose.discardUnsavedChanges();
    EXPECT_FALSE(compose.hasUnsavedChanges());
}

TEST_F(EmailScreensTest, ComposeClosedWithATypedMessageAsks) {
    struct Case {
        const char *button;
        bool closed;
    };
    const Case cases[] = {{"unsavedSave", false}, {"unsavedDiscard", true}, {"unsavedCancel", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        EmailService service;
        RouteStack stack(new QWidget);
        stack.resize(900, 700);
        stack.show();
        auto *compose = new EmailComposeScreen(account("me@example.com"), service);
        stack.push(compose);
        compose->editor()->setPlainText("Dear team");
        compose->findChild<QPushButton *>("composeBack")->click();
        ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, c.button, 5000));
        (void)QTest::qWaitFor([&] { return !stack.canPop(); }, c.closed ? 5000 : 200);
        EXPECT_EQ(stack.canPop(), !c.closed);
    }
}

// The toolbar's actions give the operation lists the HTML is written from.
TEST_F(EmailScreensTest, ToolbarFormattingReachesTheOperations) {
    EmailService service;
    EmailComposeScreen compose(account("me@example.com"), service);
    compose.show();
    QTextEdit *editor = compose.editor();
    const auto press = [&](const char *name) { compose.findChild<QPushButton *>(QString("fmt_") + name)->click(); };
    const auto type = [&](const QString &text) { editor->textCursor().insertText(text); };
    press("bold");
    type("Hi");
    press("bold");
    type(" all");
    editor->textCursor().insertBlock();
    press("bullet");
    type("one");
    editor->textCursor().insertBlock();
    type("two");
    editor->textCursor().insertBlock();
    press("bullet");
    press("quote");
    type("q");
    const Delta ops = MailDelta::deltaOf(*editor->document());
    const Delta want = {
        {"Hi", {{"bold", true}}},
        {" all", {}},
        {"\n", {}},
        {"one", {}},
        {"\n", {{"list", "bullet"}}},
        {"two", {}},
        {"\n", {{"list", "bullet"}}},
        {"q", {}},
        {"\n", {{"blockquote", true}}},
    };
    ASSERT_EQ(ops.size(), want.size());
    for (qsizetype i = 0; i < ops.size(); ++i) {
        EXPECT_EQ(ops[i].insert, want[i].insert) << i;
        EXPECT_EQ(ops[i].attributes, want[i].attributes) << i;
    }
    EXPECT_EQ(compose.bodyHtml(), "<html><body><p><strong>Hi</strong> all</p><ul><li>one</li></ul><ul><li>two</li></ul>"
                                  "<blockquote>q</blockquote></body></html>");
    compose.discardUnsavedChanges();
}

} // namespace email_screens_test
