#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/ssh/host_key_prompt.h"

namespace host_key_prompt_test {

namespace {

const HostKeyQuestion kQuestion{QStringLiteral("db.example.com"), 2222, QStringLiteral("ssh-ed25519"),
                                QStringLiteral("SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU")};

QMessageBox *openBox() {
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == "hostKeyPromptDialog" && box->isVisible())
                return box;
    }
    return nullptr;
}

TEST(HostKeyDialogPrompt, AnswersWithTheUsersChoice) {
    enum class Action { Trust, Cancel, Close };
    struct Case {
        Action action;
        bool answer;
    } cases[] = {{Action::Trust, true}, {Action::Cancel, false}, {Action::Close, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.action));
        HostKeyDialogPrompt prompt;
        QFuture<bool> answer = prompt.ask(kQuestion);
        QMessageBox *box = openBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().contains("db.example.com:2222"));
        EXPECT_TRUE(box->text().contains(kQuestion.keyType));
        EXPECT_TRUE(box->text().contains(kQuestion.fingerprint));
        EXPECT_FALSE(answer.isFinished());
        switch (c.action) {
        case Action::Trust: box->findChild<QPushButton *>("trustButton")->click(); break;
        case Action::Cancel: box->findChild<QPushButton *>("cancelButton")->click(); break;
        case Action::Close: box->close(); break;
        }
        ASSERT_TRUE(async::waitFor(answer, 2000));
        EXPECT_EQ(answer.result(), c.answer);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(HostKeyPrompt, WithoutAScreenTheDefaultRejects) {
    HostKeyPrompt::setDefaultInstance(nullptr);
    auto prompt = HostKeyPrompt::defaultInstance();
    ASSERT_NE(prompt, nullptr);
    auto answer = prompt->ask(kQuestion);
    ASSERT_TRUE(async::waitFor(answer, 1000));
    EXPECT_FALSE(answer.result());

    auto mine = std::make_shared<ProgrammableHostKeyPrompt>(true);
    HostKeyPrompt::setDefaultInstance(mine);
    EXPECT_EQ(HostKeyPrompt::defaultInstance(), mine);
    HostKeyPrompt::setDefaultInstance(nullptr);
}

} // namespace

} // namespace host_key_prompt_test
