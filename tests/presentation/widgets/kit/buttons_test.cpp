// Button labels show their text as written: an "&" from the string table is no mnemonic.
#include <QKeySequence>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

#include "presentation/widgets/kit/buttons.h"

namespace buttons_test {

namespace {

TEST(KitButtons, AnAmpersandInALabelIsShownNotTakenAsAMnemonic) {
    const QString texts[] = {"Save & Exit", "Simpan & Keluar", "A && B", "&Trailing", "plain"};
    for (const QString &text : texts) {
        const std::unique_ptr<QPushButton> made[] = {
            std::unique_ptr<QPushButton>(Kit::pill(Qt::red, QString(), text)),
            std::unique_ptr<QPushButton>(Kit::filledButton(Qt::red, QString(), text)),
            std::unique_ptr<QPushButton>(Kit::textButton(text)),
            std::make_unique<QPushButton>(Kit::buttonText(text)),
        };
        for (const auto &b : made) {
            EXPECT_TRUE(QKeySequence::mnemonic(b->text()).isEmpty()) << text.toStdString();
            // What the button draws: every "&&" is one "&".
            QString drawn = b->text();
            drawn.replace("&&", "&");
            EXPECT_EQ(drawn, text);
        }
    }
}

} // namespace

} // namespace buttons_test
