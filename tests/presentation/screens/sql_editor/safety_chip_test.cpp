// The toolbar chips of the query editor: their rules from the core's state, and how they look.
// With WF_SCREENSHOT_DIR set, a row of chips in every state is saved there, light and dark.
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "domain/services/sql_editor/query_editor_core.h"
#include "presentation/screens/sql_editor/safety_chip.h"
#include "support/qt_printers.h"
#include "support/stub_session.h"

namespace safety_chip_test {

namespace {

class QuietView : public QueryEditorView {
public:
    ActiveTab activeTab() const override { return {}; }
    void runStarted(const QString &) override {}
    void runFinished(const QString &, const QueryOutcome &) override {}
    QFuture<std::optional<ParamAnswers>> promptParams(const QStringList &) override {
        return async::ready(std::optional<ParamAnswers>());
    }
    QFuture<bool> confirmDanger(const QList<DangerItem> &) override { return async::ready(false); }
    QFuture<bool> confirmProd(const QString &, const QString &) override { return async::ready(false); }
    void showSnackBar(const QString &, bool) override {}
    void editorStateChanged() override {}
};

std::unique_ptr<QueryEditorCore> coreOn(QueryEditorView *view, SqlDialect dialect) {
    return std::make_unique<QueryEditorCore>(QueryEditorCore::Params{std::make_shared<StubSession>(dialect), {}, {}, {}}, view);
}

TEST(SafetyChipRules, ReadOnlyChip) {
    QuietView view;
    auto core = coreOn(&view, SqlDialect::mySql);
    SafetyChip::Spec spec = SqlEditorChips::readOnly(*core);
    EXPECT_FALSE(spec.active);
    EXPECT_TRUE(spec.enabled);
    EXPECT_EQ(spec.icon, "lock_open");
    EXPECT_EQ(spec.label, "Read-Only");
    EXPECT_EQ(spec.color, AccentColors::kAmber);
    EXPECT_EQ(spec.tooltip, "Aktifkan mode READ-ONLY (blokir tulis).");
    core->toggleReadOnly();
    spec = SqlEditorChips::readOnly(*core);
    EXPECT_TRUE(spec.active);
    EXPECT_EQ(spec.icon, "lock");
    EXPECT_EQ(spec.tooltip, "Koneksi READ-ONLY — hanya SELECT diizinkan. Klik untuk nonaktif.");
    core->dispose();
}

TEST(SafetyChipRules, TransactionChipFollowsTheEngine) {
    QuietView view;
    const struct {
        SqlDialect dialect;
        std::optional<QString> picked;
        bool enabled;
        const char *offTooltip;
    } cases[] = {
        {SqlDialect::mySql, std::nullopt, true, "Aktifkan mode transaksi (manual commit/rollback)."},
        {SqlDialect::postgreSql, std::nullopt, true, "Aktifkan mode transaksi (manual commit/rollback)."},
        {SqlDialect::sqlite, std::nullopt, false, "Engine SQLite tidak mendukung transaksi manual."},
        {SqlDialect::mySql, "SQLite", false, "Engine SQLite tidak mendukung transaksi manual."},
        {SqlDialect::sqlite, "MariaDB", true, "Aktifkan mode transaksi (manual commit/rollback)."},
    };
    for (const auto &c : cases) {
        auto core = coreOn(&view, c.dialect);
        if (c.picked) core->pickProfile(ConnectionProfile("p", "p", *c.picked, "h", 1, "", ""));
        SafetyChip::Spec spec = SqlEditorChips::transaction(*core);
        EXPECT_EQ(spec.enabled, c.enabled) << c.offTooltip;
        EXPECT_FALSE(spec.active);
        EXPECT_EQ(spec.tooltip, c.offTooltip);
        EXPECT_EQ(spec.icon, "account_balance");
        EXPECT_EQ(spec.label, "Transaction");
        core->toggleTransaction();
        spec = SqlEditorChips::transaction(*core);
        EXPECT_TRUE(spec.active);
        if (c.enabled) {
            EXPECT_EQ(spec.tooltip, "Mode transaksi ON — run akan BEGIN tanpa auto-commit.");
        }
        core->dispose();
    }
    EXPECT_EQ(SqlEditorChips::commit().color, AccentColors::kGreen);
    EXPECT_EQ(SqlEditorChips::rollback().tooltip, "ROLLBACK transaksi");
}

// The colour at the chip's centre-left, where its fill shows between border and icon.
QColor fillOf(SafetyChip &chip) {
    const QImage image = chip.grab().toImage();
    return image.pixelColor(2 * image.devicePixelRatio(), image.height() / 2);
}

class SafetyChipLook : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { AppTheme::apply(GetParam()); }
    void TearDown() override { AppTheme::apply(false); }
};

TEST_P(SafetyChipLook, StatesDrawAsTheyShould) {
    const auto &c = AppTheme::colors();
    QWidget row;
    row.setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(c.surface)));
    auto *layout = new QHBoxLayout(&row);
    const SafetyChip::Spec base{true, AccentColors::kAmber, "lock", "Read-Only", "tip", true};
    auto *active = new SafetyChip(base);
    auto *idle = new SafetyChip({false, AccentColors::kAmber, "lock_open", "Read-Only", "tip", true});
    auto *disabled = new SafetyChip({false, c.tertiary, "account_balance", "Transaction", "tip", false});
    auto *commit = new SafetyChip(SqlEditorChips::commit());
    auto *rollback = new SafetyChip(SqlEditorChips::rollback());
    for (auto *chip : {active, idle, disabled, commit, rollback}) layout->addWidget(chip);
    row.resize(600, 50);
    row.show();
    QTest::qWait(30);

    EXPECT_GT(active->sizeHint().width(), active->sizeHint().height());
    const QColor tint = fillOf(*active);
    EXPECT_GT(tint.red(), tint.blue()) << "an active amber chip is tinted amber";
    EXPECT_FALSE(disabled->isEnabled());
    QSignalSpy clicks(disabled, &QAbstractButton::clicked);
    QTest::mouseClick(disabled, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0) << "a disabled chip takes no taps";
    QSignalSpy taps(idle, &QAbstractButton::clicked);
    QTest::mouseClick(idle, Qt::LeftButton);
    EXPECT_EQ(taps.count(), 1);
    EXPECT_EQ(idle->toolTip(), "tip");

    const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(row.grab().save(dir + (GetParam() ? "/sql-chips-dark.png" : "/sql-chips-light.png")));
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, SafetyChipLook, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "dark" : "light"); });

} // namespace

} // namespace safety_chip_test
