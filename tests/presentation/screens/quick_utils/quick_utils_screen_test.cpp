#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QDialog>
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/quick_utils/timestamp_model.h"
#include "presentation/screens/quick_utils/cidr_panel.h"
#include "presentation/screens/quick_utils/color_picker_screen.h"
#include "presentation/screens/quick_utils/color_picker_view.h"
#include "presentation/screens/quick_utils/cron_builder_screen.h"
#include "presentation/screens/quick_utils/cron_builder_view.h"
#include "presentation/screens/quick_utils/csv_viewer_screen.h"
#include "presentation/screens/quick_utils/csv_viewer_view.h"
#include "presentation/screens/quick_utils/encoder_decoder_screen.h"
#include "presentation/screens/quick_utils/hash_generator_screen.h"
#include "presentation/screens/quick_utils/json_formatter_screen.h"
#include "presentation/screens/quick_utils/json_to_model_panel.h"
#include "presentation/screens/quick_utils/password_panel.h"
#include "presentation/screens/quick_utils/qr_generator_panel.h"
#include "presentation/screens/quick_utils/quick_utils_screen.h"
#include "presentation/screens/quick_utils/regex_tester_screen.h"
#include "presentation/screens/quick_utils/sql_formatter_panel.h"
#include "presentation/screens/quick_utils/text_diff_panel.h"
#include "presentation/screens/quick_utils/timestamp_panel.h"
#include "presentation/screens/quick_utils/uuid_panel.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"

namespace quick_utils_screen_test {

namespace {

using namespace QuickUtils;

template <typename W> struct QuHost {
    QWidget window;
    W *widget;
    template <typename... Args> explicit QuHost(int width, Args &&...args) {
        AppStrings::setLanguage(QStringLiteral("en"));
        widget = new W(std::forward<Args>(args)..., &window);
        window.resize(width, 860);
        widget->resize(width, 860);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
};

std::optional<QByteArray> quRun(const QString &program, const QStringList &args, const QByteArray &input = {}) {
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(exe, args);
    if (!p.waitForStarted(15000)) return std::nullopt;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

// Saves the panel's code through the save dialog's seam; the PNG's path.
QString quSave(QrGeneratorPanel *panel, const QString &path) {
    FilePicker::Request asked;
    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &r) -> std::optional<QStringList> {
        asked = r;
        return QStringList{path};
    });
    panel->saveQr();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 5000));
    FilePicker::setRequestAnswerForTesting({});
    EXPECT_EQ(asked.options.startIn, "qrcode.png");
    EXPECT_TRUE(asked.options.filter.contains("*.png"));
    return path;
}

} // namespace

TEST(QrGenerator, SavedPngsDecodeBack) {
    if (QStandardPaths::findExecutable("zbarimg").isEmpty()) GTEST_SKIP() << "zbar-tools is not installed";
    QuHost<QrGeneratorPanel> host(900, false);
    QrGeneratorPanel *p = host.widget;
    QTemporaryDir dir;
    struct Case {
        std::function<void()> set;
        QString want;
    };
    const QList<Case> cases = {
        {[] {}, "https://example.com"},
        {[p] { p->contentField()->setPlainText(QString::fromUtf8("Halo dunia, apa kabar? 🌏")); },
         QString::fromUtf8("Halo dunia, apa kabar? 🌏")},
        {[p] { p->applyPreset(3); }, "WIFI:T:WPA;S:NamaWiFi;P:marbleox907;;"},
        {[p] { p->applyPreset(4); },
         "BEGIN:VCARD\nVERSION:3.0\nFN:Nama Lengkap\nORG:Perusahaan\nTEL:+15555550100\nEMAIL:nama@example.com\nEND:VCARD"},
    };
    int n = 0;
    for (const Case &c : cases) {
        c.set();
        EXPECT_EQ(p->content(), c.want);
        const QString path = quSave(p, dir.filePath(QStringLiteral("code%1.png").arg(n++)));
        const auto out = quRun("zbarimg", {"--raw", "-q", "-Sbinary", path});
        ASSERT_TRUE(out);
        QByteArray got = *out;
        if (got.endsWith('\n')) got.chop(1);
        EXPECT_EQ(QString::fromUtf8(got), c.want);
    }
    EXPECT_TRUE(FloatingMessage::current(p).startsWith(QString::fromUtf8("✅ QR Code saved: ")));
}

TEST(QrGenerator, ModuleCountsFollowQrencode) {
    QuHost<QrGeneratorPanel> host(900, false);
    QrGeneratorPanel *p = host.widget;
    const QString text = QStringLiteral("https://example.com/a/path?with=query&and=more#frag");
    p->contentField()->setPlainText(text);
    int widths[4] = {};
    for (int level = 0; level < 4; ++level) {
        p->setLevel(level);
        ASSERT_TRUE(p->matrix());
        widths[level] = p->matrix()->width;
        const auto ascii = quRun("qrencode", {"-t", "ASCII", "-m", "0", "-l", QString("LMQH"[level]), text});
        if (!ascii) GTEST_SKIP() << "qrencode is not installed";
        // Each module is two characters wide in the ASCII form.
        EXPECT_EQ(widths[level], ascii->split('\n').first().size() / 2) << level;
    }
    EXPECT_GT(widths[3], widths[0]);
    EXPECT_EQ(p->levelIndex(), 3);
}

TEST(QrGenerator, ImageSidesCornersAndEmptyCodes) {
    QTemporaryDir dir;
    struct Case {
        int width;
        int size;
        int side;
    };
    for (const Case &c : QList<Case>{{900, 300, 1020}, {900, 600, 1920}, {499, 300, 660}}) {
        QuHost<QrGeneratorPanel> host(c.width, false);
        host.widget->setSize(c.size);
        EXPECT_EQ(host.widget->isNarrow(), c.width < 500);
        const QString path = quSave(host.widget, dir.filePath(QStringLiteral("side%1.png").arg(c.side)));
        const QImage image(path);
        EXPECT_EQ(image.size(), QSize(c.side, c.side)) << c.width << " " << c.size;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "transparent outside the rounded corner";
        EXPECT_EQ(qAlpha(image.pixel(c.side - 1, c.side - 1)), 0);
        EXPECT_EQ(image.pixel(c.side / 2, 3), 0xFFFFFFFFu) << "the card's own colour at its edge";
    }
    // Modules touch: a row through the finder pattern is one unbroken dark run of 7 modules.
    QuHost<QrGeneratorPanel> host(900, false);
    for (int size : {150, 250, 350, 600}) {
        host.widget->setSize(size);
        const QImage img = host.widget->card()->render(3);
        const int width = host.widget->matrix()->width;
        const double step = (size - 20) * 3.0 / width;
        const int y = int((20 + 10) * 3 + step * 0.5);
        int run = 0;
        for (int x = (20 + 10) * 3; x < img.width() && qRed(img.pixel(x, y)) == 0; ++x) ++run;
        EXPECT_NEAR(run, 7 * step, 1.0) << size;
    }

    // Too long for H: an empty square, and Save still writes the empty card.
    host.widget->setLevel(3);
    host.widget->contentField()->setPlainText(QString(3000, QLatin1Char('z')));
    EXPECT_FALSE(host.widget->matrix());
    const QImage empty(quSave(host.widget, dir.filePath("empty.png")));
    bool anyDark = false;
    for (int y = 0; y < empty.height(); y += 7)
        for (int x = 0; x < empty.width(); x += 7) anyDark |= qAlpha(empty.pixel(x, y)) == 255 && qRed(empty.pixel(x, y)) == 0;
    EXPECT_FALSE(anyDark);

    // Empty content: the placeholder, count 0, Save disabled, Copy Text copies "".
    QGuiApplication::clipboard()->setText("before");
    host.widget->contentField()->clear();
    EXPECT_EQ(host.widget->countText(), "0 characters");
    EXPECT_FALSE(host.widget->saveButton()->isEnabled());
    host.widget->copyText();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
}

TEST(QrGenerator, PresetsCountsAndColourDialog) {
    QuHost<QrGeneratorPanel> host(900, false);
    QrGeneratorPanel *p = host.widget;
    p->contentField()->setPlainText("typed by hand");
    p->findChild<QPushButton *>("qrPreset2")->click();
    EXPECT_EQ(p->contentField()->toPlainText(), "tel:+15555550100");
    EXPECT_EQ(p->content(), "tel:+15555550100");
    p->findChild<QPushButton *>("qrPreset1")->click();
    EXPECT_EQ(p->content(), "mailto:nama@example.com");
    p->contentField()->setPlainText(QString::fromUtf8("a😀"));
    EXPECT_EQ(p->countText(), "3 characters") << "UTF-16 units";
    EXPECT_EQ(p->findChild<QLabel *>("qrCount")->text(), "3 characters");

    QDialog *dialog = p->pickColor(true);
    ASSERT_TRUE(dialog);
    int glowing = 0;
    for (int i = 0; i < 10; ++i) glowing += dialog->findChild<QPushButton *>(QStringLiteral("qrSwatch%1").arg(i))->graphicsEffect() != nullptr;
    EXPECT_EQ(glowing, 1);
    EXPECT_TRUE(dialog->findChild<QPushButton *>("qrSwatch0")->graphicsEffect()) << "black is the foreground";
    dialog->findChild<QPushButton *>("qrSwatch2")->click();
    EXPECT_EQ(p->foreground(), QColor(0xFF6366F1));
    QDialog *bg = p->pickColor(false);
    EXPECT_TRUE(bg->findChild<QPushButton *>("qrSwatch1")->graphicsEffect()) << "white is the background";
    bg->reject();
    EXPECT_EQ(p->background(), QColor(0xFFFFFFFF));

    // 499 draws at 180 whatever the size; 500 at the size.
    host.window.resize(499, 860);
    p->resize(499, 860);
    EXPECT_TRUE(p->isNarrow());
    EXPECT_EQ(p->card()->drawnSize(), 180);
    p->resize(500, 860);
    EXPECT_FALSE(p->isNarrow());
    EXPECT_EQ(p->card()->drawnSize(), 300);
}

TEST(TimestampPanel, FieldsZonesAndUnit) {
    const qint64 now = 1'700'000'000'123;
    QuHost<TimestampPanel> host(1000, false, TimestampPanel::Clock([&] { return now; }));
    TimestampPanel *p = host.widget;
    EXPECT_EQ(p->unixField()->text(), "1700000000");
    EXPECT_EQ(p->dateField()->text(), "2023-11-15 05:13:20"); // WIB
    ASSERT_EQ(p->shownFormats().size(), 8);
    EXPECT_EQ(p->shownFormats()[2].second, "2023-11-15T05:13:20+07:00");
    EXPECT_EQ(p->shownFormats()[7].second, "0 seconds ago");

    // A zone change rewrites the date field; the Unix value and the zone-free formats stay.
    const auto before = p->shownFormats();
    p->selectZone(7);
    EXPECT_EQ(p->unixField()->text(), "1700000000");
    EXPECT_EQ(p->dateField()->text(), "2023-11-15 03:43:20");
    EXPECT_EQ(p->shownFormats()[0], before[0]);
    EXPECT_EQ(p->shownFormats()[1], before[1]);
    EXPECT_EQ(p->shownFormats()[3], before[3]);
    EXPECT_TRUE(p->shownFormats()[2].second.endsWith("+05:30"));

    // The badge re-reads the same digits: seconds read as milliseconds land in January 1970.
    p->toggleUnit();
    EXPECT_TRUE(p->millis());
    EXPECT_EQ(p->unixField()->text(), "1700000000");
    EXPECT_TRUE(p->dateField()->text().startsWith("1970-01-20"));
    EXPECT_EQ(p->findChild<QPushButton *>("tsUnitBadge")->text(), "ms");

    // Typing a date writes the Unix field in the unit shown.
    p->selectZone(3);
    QTest::keyClicks(p->dateField(), "");
    p->dateField()->setText("2024-01-01");
    Q_EMIT p->dateField()->textEdited("2024-01-01");
    EXPECT_EQ(p->unixField()->text(), "1704067200000");
    EXPECT_EQ(p->dateField()->text(), "2024-01-01") << "the date field keeps what was typed";
    Q_EMIT p->dateField()->textEdited("2024-01-01T");
    EXPECT_EQ(p->unixField()->text(), "1704067200000");

    // No number: the grid empties at once and the date field keeps its text; no crash on a
    // value whose milliseconds would overflow.
    p->toggleUnit();
    p->unixField()->setText("9223372036854775807");
    Q_EMIT p->unixField()->textEdited(p->unixField()->text());
    EXPECT_TRUE(p->shownFormats().isEmpty());
    p->unixField()->setText("0x10");
    Q_EMIT p->unixField()->textEdited(p->unixField()->text());
    EXPECT_EQ(p->dateField()->text(), "1970-01-01 00:00:16");
    EXPECT_EQ(p->shownFormats()[1].second, "16000");
}

TEST(PasswordPanel, StrengthLayoutsAndCopy) {
    QuHost<PasswordPanel> host(1000, false);
    PasswordPanel *p = host.widget;
    EXPECT_EQ(p->passwords().size(), 5);
    EXPECT_EQ(p->strengthText(), "Very Strong — 100.9 bit");
    EXPECT_EQ(p->poolText(), "Pool: 79 unique characters");
    EXPECT_NEAR(p->barValue(), 788, 1);
    EXPECT_TRUE(p->findChild<QScrollArea *>("pwResultsScroll"));

    Passwords::Options o;
    o.length = 64;
    o.count = 20;
    p->setOptions(o);
    EXPECT_EQ(p->strengthText(), "Very Strong — 403.4 bit");
    EXPECT_EQ(p->barValue(), 1000);
    QStringList numbers;
    for (int i = 1; i <= 20; ++i) numbers << QString::number(i).rightJustified(2, QLatin1Char(' '));
    EXPECT_EQ(p->cardNumbers(), numbers);
    for (const QString &pw : p->passwords()) EXPECT_EQ(pw.size(), 64);

    // Every box off: the one result is the hint, copied like a password.
    for (int i = 0; i < 4; ++i) p->box(i)->setChecked(false);
    EXPECT_EQ(p->passwords(), QStringList({"Select at least 1 character set"}));
    EXPECT_EQ(p->strengthText(), "Very Weak — 0.0 bit");
    EXPECT_EQ(p->barValue(), 0);
    EXPECT_EQ(p->poolText(), "Pool: 0 unique characters");
    p->findChild<QPushButton *>("pwCopyAll")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Select at least 1 character set");
    p->findChild<QPushButton *>("pwCopy")->click();
    EXPECT_EQ(FloatingMessage::current(p), QString::fromUtf8("✅ Copied!"));

    // The per-class colours of the result text.
    EXPECT_EQ(PasswordPanel::colouredHtml("Aa1!", true),
              "<span style=\"color:#60a5fa\">A</span><span style=\"color:#e2e8f0\">a</span>"
              "<span style=\"color:#fbbf24\">1</span><span style=\"color:#f472b6\">!</span>");
    EXPECT_TRUE(PasswordPanel::colouredHtml("a", false).contains("#334155"));

    // Narrow: one scrolling column.
    p->resize(499, 860);
    EXPECT_TRUE(p->findChild<QScrollArea *>("pwNarrowScroll"));
    EXPECT_FALSE(p->findChild<QScrollArea *>("pwResultsScroll"));
}

TEST(EncoderDecoderScreen, TabsKeepTheirTextsAndShowErrors) {
    QuHost<EncoderDecoderScreen> host(1000, false);
    EncoderDecoderScreen *s = host.widget;
    EXPECT_TRUE(s->findChild<QWidget *>("encoderAppBar"));
    EncoderTextTab *b64 = s->base64Tab();
    b64->output()->setPlainText("kept");
    b64->encode();
    b64->decode();
    EXPECT_EQ(b64->output()->toPlainText(), "kept") << "an empty input keeps the output";
    b64->input()->setPlainText("abc");
    b64->decode();
    EXPECT_TRUE(b64->output()->toPlainText().startsWith("Decode Error: Format Base64 tidak valid.\n"));
    b64->input()->setPlainText("  hi");
    b64->encode();
    EXPECT_EQ(b64->output()->toPlainText(), "ICBoaQ==");
    b64->output()->clear();
    QGuiApplication::clipboard()->setText("before");
    b64->copyOutput();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    EXPECT_EQ(FloatingMessage::current(b64), "Copied to clipboard!");

    s->tabBar()->setCurrentIndex(1);
    EncoderTextTab *url = s->urlTab();
    url->input()->setPlainText("%");
    url->decode();
    EXPECT_TRUE(url->output()->toPlainText().startsWith("Decode Error: "));
    url->input()->setPlainText("a b/é");
    url->encode();
    EXPECT_EQ(url->output()->toPlainText(), "a%20b/%C3%A9");
    s->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(b64->input()->toPlainText(), "  hi") << "a tab keeps its texts while another is shown";

    s->tabBar()->setCurrentIndex(2);
    JwtTab *jwt = s->jwtTab();
    jwt->token()->setPlainText("a.b.c.d");
    EXPECT_EQ(jwt->error(), "Exception: Token JWT harus memiliki 3 bagian yang dipisahkan titik.");
    EXPECT_TRUE(jwt->findChild<QLabel *>("jwtError"));
    const QString header = QString::fromLatin1(QByteArray(R"({"alg":"none"})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QString payload = QString::fromLatin1(QByteArray(R"({"exp":0.5})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    jwt->token()->setPlainText(header + "." + payload + ".sig");
    EXPECT_TRUE(jwt->error().isEmpty());
    EXPECT_EQ(jwt->payloadText(), "{\n  \"exp\": 0.5\n}");
    EXPECT_TRUE(jwt->clockLineShown()) << "the clock line whenever exp exists";
    jwt->token()->clear();
    EXPECT_FALSE(jwt->header() || jwt->payload());
    EXPECT_TRUE(jwt->error().isEmpty());
}

TEST(HashGeneratorScreen, LiveDigestsAndCopy) {
    QuHost<HashGeneratorScreen> host(1000, false);
    HashGeneratorScreen *s = host.widget;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s->valueLabel(i)->text(), "Waiting for input...");
        EXPECT_FALSE(s->copyButton(i)->isVisible());
    }
    QTest::keyClicks(s->input(), "abc");
    EXPECT_EQ(s->valueLabel(0)->text(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(s->valueLabel(2)->text(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_TRUE(s->copyButton(3)->isVisible());
    // A caret move keeps the same digests.
    QTest::keyClick(s->input(), Qt::Key_Left);
    EXPECT_EQ(s->digests().md5, "900150983cd24fb0d6963f7d28e17f72");
    s->copyButton(2)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), s->digests().sha256);
    EXPECT_EQ(FloatingMessage::current(s), "SHA-256 copied to clipboard!");
    s->input()->clear();
    EXPECT_EQ(s->valueLabel(1)->text(), "Waiting for input...");
    EXPECT_FALSE(s->copyButton(1)->isVisible());
}

TEST(QuickUtilsHub, WidthsSelectionAndFreshTools) {
    for (const int width : {599, 600}) {
        QuHost<QuickUtilsScreen> host(width);
        QuickUtilsScreen *hub = host.widget;
        EXPECT_EQ(hub->isNarrow(), width < 600);
        EXPECT_EQ(bool(hub->findChild<QScrollArea *>("quickSidebar")), width >= 600);
        EXPECT_EQ(bool(hub->findChild<QScrollArea *>("quickBottomBar")), width < 600);
        EXPECT_EQ(hub->selectedTool(), QuickTool::qr);
        EXPECT_TRUE(qobject_cast<QrGeneratorPanel *>(hub->content()));
        ASSERT_EQ(hub->entries().size(), 15);
        for (QuickToolEntry *e : hub->entries()) {
            EXPECT_EQ(e->isSelected(), e->tool() == QuickTool::qr);
            EXPECT_EQ(e->isBottomBar(), width < 600);
        }
    }

    QuHost<QuickUtilsScreen> host(1100);
    QuickUtilsScreen *hub = host.widget;
    QPointer<QWidget> qr = hub->content();
    hub->selectTool(QuickTool::qr);
    EXPECT_EQ(hub->content(), qr.data()) << "choosing the chosen tool changes nothing";
    hub->selectTool(QuickTool::uuid);
    auto *uuid = qobject_cast<UuidPanel *>(hub->content());
    ASSERT_TRUE(uuid);
    EXPECT_TRUE(qr) << "the left tool lives until the fade ends";
    hub->finishFade();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(qr) << "and is gone after it";
    uuid->generate();
    uuid->generate();
    const QString shownBefore = uuid->uuids().first();
    hub->selectTool(QuickTool::cidr);
    hub->selectTool(QuickTool::uuid);
    auto *again = qobject_cast<UuidPanel *>(hub->content());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->uuids().size(), 1);
    EXPECT_NE(again->uuids().first(), shownBefore);
    EXPECT_EQ(hub->contentKey(), "uuid");

    // Embedded screens: no app bar of their own; the JSON formatter keeps its bar without Back.
    hub->selectTool(QuickTool::encoder);
    EXPECT_TRUE(qobject_cast<EncoderDecoderScreen *>(hub->content())->embedded());
    EXPECT_FALSE(hub->content()->findChild<QWidget *>("encoderAppBar"));
    hub->selectTool(QuickTool::regex);
    EXPECT_FALSE(hub->content()->findChild<QWidget *>("rtesterAppBar"));
    hub->selectTool(QuickTool::hash);
    EXPECT_FALSE(hub->content()->findChild<QWidget *>("hashAppBar"));
    hub->selectTool(QuickTool::jsonFmt);
    auto *json = qobject_cast<JsonFormatterScreen *>(hub->content());
    ASSERT_TRUE(json);
    EXPECT_TRUE(json->embedded());
    EXPECT_TRUE(json->findChild<QWidget *>("jsonfmtAppBar"));
    auto *jsonBack = json->findChild<QWidget *>("jsonfmtBack");
    EXPECT_TRUE(!jsonBack || jsonBack->isHidden());
}

// Whether the tool's entry lies wholly inside the bottom bar's viewport.
bool quEntryInView(QuickUtilsScreen *hub, QuickTool tool) {
    QScrollArea *bar = hub->bottomBar();
    if (!bar) return false;
    for (QuickToolEntry *e : hub->entries())
        if (e->tool() == tool) return bar->viewport()->rect().contains(QRect(e->mapTo(bar->viewport(), QPoint(0, 0)), e->size()));
    return false;
}

TEST(QuickUtilsHub, NarrowBarScrollsTheChosenToolIntoView) {
    {
        QuHost<QuickUtilsScreen> host(560);
        QuickUtilsScreen *hub = host.widget;
        ASSERT_TRUE(hub->bottomBar());
        ASSERT_TRUE(quEntryInView(hub, QuickTool::qr));
        ASSERT_FALSE(quEntryInView(hub, QuickTool::jsonFmt)) << "the bar must be wider than the window";
        hub->selectTool(QuickTool::jsonFmt);
        EXPECT_TRUE(QTest::qWaitFor([&] { return quEntryInView(hub, QuickTool::jsonFmt); }, 2000));
        hub->selectTool(QuickTool::qr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return quEntryInView(hub, QuickTool::qr); }, 2000));
    }
    // A hub that turns narrow with a far tool chosen opens its new bar on that tool.
    QuHost<QuickUtilsScreen> host(1100);
    host.widget->selectTool(QuickTool::hash);
    host.widget->resize(560, 860);
    ASSERT_TRUE(host.widget->isNarrow());
    EXPECT_TRUE(QTest::qWaitFor([&] { return quEntryInView(host.widget, QuickTool::hash); }, 2000));
}

TEST(QuickUtilsHub, LeavingUnsavedCsvAsksFirst) {
    QuHost<QuickUtilsScreen> host(1100);
    QuickUtilsScreen *hub = host.widget;
    hub->selectTool(QuickTool::csvViewer);
    hub->finishFade();
    auto *csv = qobject_cast<CsvViewerPanel *>(hub->content());
    ASSERT_TRUE(csv);
    csv->view()->addRow();
    ASSERT_TRUE(csv->view()->hasUnsavedChanges());
    hub->selectTool(QuickTool::hash);
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedCancel", 5000));
    QTest::qWait(0);
    EXPECT_EQ(hub->selectedTool(), QuickTool::csvViewer);
    hub->selectTool(QuickTool::hash);
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedDiscard", 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hub->selectedTool() == QuickTool::hash; }, 5000));
}

TEST(QuickUtilsHub, ToolTableAndNames) {
    AppStrings::setLanguage(QStringLiteral("en"));
    const auto &t = quickToolTable();
    QStringList keys, names;
    for (const QuickToolRow &r : t) {
        keys << QLatin1String(r.contentKey);
        names << quickToolName(r.tool);
        EXPECT_FALSE(quickToolDescription(r).startsWith("qu_")) << r.description << " has no text";
    }
    EXPECT_EQ(keys, QStringList({"qr", "ts", "pw", "cp", "cb", "csv", "uuid", "sql", "cidr", "diff", "jmodel", "enc", "rgx", "hsh", "jsn"}));
    EXPECT_EQ(names.first(), "_QuickTool.qr");
    EXPECT_EQ(names.last(), "_QuickTool.jsonFmt");
    EXPECT_EQ(quickToolDescription(t[1]), QString::fromUtf8("Unix ↔ Date & Time"));
    for (const char *id : {"quick_utils", "encoder", "hash"}) EXPECT_TRUE(ToolScreens::hasScreen(QString::fromLatin1(id))) << id;
}

// Every state right after creation and its start step.
TEST(QuickUtilsInitialState, AsCreated) {
    AppStrings::setLanguage(QStringLiteral("en"));
    {
        QrGeneratorPanel p(false);
        EXPECT_EQ(p.content(), "https://example.com");
        EXPECT_EQ(p.contentField()->toPlainText(), "https://example.com");
        EXPECT_EQ(p.size(), 300);
        EXPECT_EQ(p.levelIndex(), 0);
        EXPECT_EQ(QString::fromUtf8(QrCode::kLevelLabels[0]), QString::fromUtf8("L — 7%"));
        EXPECT_EQ((std::array<int, 4>{1, 0, 3, 2}), QrCode::kLevelCodes);
        EXPECT_EQ(p.foreground(), QColor(0xFF000000));
        EXPECT_EQ(p.background(), QColor(0xFFFFFFFF));
    }
    {
        TimestampPanel p(false, [] { return qint64(86'400'000); });
        EXPECT_FALSE(p.millis());
        EXPECT_EQ(p.zoneIndex(), 0);
        EXPECT_EQ(p.unixField()->text(), "86400");
        EXPECT_EQ(p.dateField()->text(), "1970-01-02 07:00:00");
        EXPECT_STREQ(Timestamp::kZones[0].label, "WIB (UTC+7)");
    }
    {
        PasswordPanel p(false);
        const Passwords::Options &o = p.options();
        EXPECT_EQ(o.length, 16);
        EXPECT_TRUE(o.upper && o.lower && o.digits && o.symbols && o.excludeAmbiguous);
        EXPECT_EQ(o.count, 5);
        EXPECT_EQ(p.passwords().size(), 5);
    }
    {
        EncoderDecoderScreen s(false);
        EXPECT_EQ(s.tabBar()->count(), 3);
        EXPECT_EQ(s.tabBar()->currentIndex(), 0);
        EXPECT_EQ(s.tabBar()->tabText(0), "Base64");
        for (EncoderTextTab *tab : {s.base64Tab(), s.urlTab()}) {
            EXPECT_TRUE(tab->input()->toPlainText().isEmpty());
            EXPECT_TRUE(tab->output()->toPlainText().isEmpty());
        }
        EXPECT_TRUE(s.jwtTab()->token()->toPlainText().isEmpty());
        EXPECT_FALSE(s.jwtTab()->header() || s.jwtTab()->payload());
        EXPECT_TRUE(s.jwtTab()->error().isEmpty());
    }
    {
        HashGeneratorScreen s(false);
        EXPECT_TRUE(s.input()->toPlainText().isEmpty());
        const Digests::All &d = s.digests();
        EXPECT_TRUE(d.md5.isEmpty() && d.sha1.isEmpty() && d.sha256.isEmpty() && d.sha512.isEmpty());
    }
    {
        QuickUtilsScreen hub;
        EXPECT_EQ(hub.selectedTool(), QuickTool::qr);
    }
}

// The states the earlier tools built, as the hub makes them: colour, cron and CSV twins, the
// text panels and the embedded screens.
TEST(QuickUtilsInitialState, EarlierToolsAsCreated) {
    AppStrings::setLanguage(QStringLiteral("en"));
    {
        ColorPickerScreen screen;
        ColorPickerPanel panel;
        for (ColorPickerView *v : {screen.view(), panel.view()}) {
            const Colour::PickerState &st = v->state();
            EXPECT_EQ(st.hue, 200);
            EXPECT_DOUBLE_EQ(st.saturation, 0.8);
            EXPECT_DOUBLE_EQ(st.value, 0.9);
            EXPECT_EQ(st.alpha, 1);
            EXPECT_TRUE(st.history.isEmpty());
            EXPECT_FALSE(st.hexEditing);
            EXPECT_EQ(v->hexField()->text(), "#2EA8E6");
        }
    }
    {
        CronBuilderScreen screen;
        CronBuilderPanel panel;
        for (CronBuilderView *v : {screen.view(), panel.view()}) {
            const Cron::CronState &st = v->state();
            EXPECT_FALSE(st.customMode);
            EXPECT_TRUE(st.customText.isEmpty());
            EXPECT_EQ(st.expr(), "* * * * *");
            struct Want {
                const char *label;
                int min, max, specific, from, to;
            };
            const Want want[] = {{"Menit", 0, 59, 0, 0, 1}, {"Jam", 0, 23, 0, 0, 1}, {"Tgl", 1, 31, 1, 1, 15},
                                 {"Bulan", 1, 12, 1, 1, 6}, {"Weekday", 0, 6, 0, 0, 1}};
            for (int i = 0; i < 5; ++i) {
                const Cron::CronField &f = st.fields[size_t(i)];
                EXPECT_EQ(f.label, want[i].label);
                EXPECT_EQ(f.type, Cron::FieldType::every);
                EXPECT_EQ(f.stepValue, 1);
                EXPECT_TRUE(f.values.isEmpty());
                EXPECT_EQ(f.min, want[i].min);
                EXPECT_EQ(f.max, want[i].max);
                EXPECT_EQ(f.specific, want[i].specific);
                EXPECT_EQ(f.rangeFrom, want[i].from);
                EXPECT_EQ(f.rangeTo, want[i].to);
            }
        }
        EXPECT_EQ(screen.view()->state().fields[4].hint, "0-6 (0=Min)");
        EXPECT_EQ(panel.view()->state().fields[4].hint, "0-6");
        EXPECT_EQ(Cron::fieldTypeText(Cron::FieldType::every, false), "_FieldType.every");
        EXPECT_EQ(Cron::fieldTypeText(Cron::FieldType::multiple, true), "_CronFieldType.multiple");
    }
    {
        CsvViewerScreen screen;
        CsvViewerPanel panel;
        for (CsvViewerView *v : {screen.view(), panel.view()}) {
            const Csv::CsvTable &t = v->table();
            EXPECT_TRUE(t.rows.empty());
            EXPECT_TRUE(t.filePath.isEmpty());
            EXPECT_TRUE(t.hasHeader);
            EXPECT_TRUE(t.search.isEmpty());
            EXPECT_EQ(t.sortColumn, -1);
            EXPECT_TRUE(t.sortAscending);
            EXPECT_FALSE(t.modified);
        }
    }
    {
        UuidPanel uuid;
        EXPECT_EQ(uuid.count(), 1);
        EXPECT_EQ(uuid.uuids().size(), 1);
        EXPECT_EQ(uuid.uuids().first(), uuid.uuids().first().toLower());
        EXPECT_EQ(uuid.uuids().first().size(), 36) << "hyphens on";
        SqlFormatterPanel sql;
        EXPECT_TRUE(sql.input()->toPlainText().isEmpty());
        EXPECT_TRUE(sql.result().isEmpty());
        EXPECT_TRUE(sql.findChild<QAbstractButton *>("sqlUpper")->isChecked());
        CidrPanel cidr;
        EXPECT_EQ(cidr.input()->text(), "192.168.1.0/24");
        EXPECT_TRUE(cidr.result().error.isEmpty());
        EXPECT_FALSE(cidr.result().rows.isEmpty()) << "calculated at the start";
        TextDiffPanel diff;
        EXPECT_FALSE(diff.shown());
        JsonToModelPanel model;
        EXPECT_TRUE(model.input()->toPlainText().isEmpty());
        EXPECT_EQ(model.rootName()->text(), "RootModel");
        EXPECT_EQ(model.language()->currentText(), "Dart");
    }
    {
        RegexTesterScreen regex(true);
        EXPECT_TRUE(regex.caseSensitive());
        EXPECT_FALSE(regex.multiLine());
        EXPECT_FALSE(regex.dotAll());
        EXPECT_TRUE(regex.error().isEmpty());
        EXPECT_FALSE(regex.hasRegex());
        EXPECT_TRUE(regex.matches().isEmpty());
        JsonFormatterScreen json(true);
        EXPECT_FALSE(json.minify());
        EXPECT_TRUE(json.output().isEmpty());
    }
}

// Leaving the password tool and coming back: five new 16-character passwords, every box ticked.
TEST(QuickUtilsInitialState, PasswordToolStartsAfresh) {
    QuHost<QuickUtilsScreen> host(1100);
    QuickUtilsScreen *hub = host.widget;
    hub->selectTool(QuickTool::password);
    auto *pw = qobject_cast<PasswordPanel *>(hub->content());
    ASSERT_TRUE(pw);
    const QStringList first = pw->passwords();
    Passwords::Options o;
    o.length = 30;
    o.count = 2;
    o.symbols = false;
    pw->setOptions(o);
    hub->selectTool(QuickTool::timestamp);
    hub->selectTool(QuickTool::password);
    pw = qobject_cast<PasswordPanel *>(hub->content());
    ASSERT_TRUE(pw);
    EXPECT_EQ(pw->passwords().size(), 5);
    for (const QString &p : pw->passwords()) EXPECT_EQ(p.size(), 16);
    EXPECT_NE(pw->passwords(), first);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(pw->box(i)->isChecked()) << i;
}

// By hand: WF_SCREENSHOT=/tmp/x.png gives the hub with each tool, sidebar and bottom bar, in
// both themes.
TEST(QuickUtilsHub, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    AppStrings::setLanguage(QStringLiteral("en"));
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        for (const int width : {1280, 560}) {
            QuickUtilsScreen hub;
            hub.resize(width, 860);
            hub.show();
            (void)QTest::qWaitForWindowExposed(&hub);
            for (const QuickToolRow &row : quickToolTable()) {
                hub.selectTool(row.tool);
                hub.finishFade();
                QTest::qWait(250);
                shotfolder::save(hub, QStringLiteral("%1-%2-%3").arg(row.contentKey).arg(width).arg(dark ? "dark" : "light"));
            }
        }
    }
    AppTheme::apply(false);
}

} // namespace quick_utils_screen_test
