#include "presentation/screens/db_codegen/db_codegen_screen.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/codegen/code_generators.h"
#include "domain/services/db/base_session.h"
#include "platform/preferences.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

constexpr int kCodegenMessageMs = 2000;

// The small rounded, tinted action of the header: icon before the label.
QPushButton *codegenActionBtn(const QColor &color, const QString &icon, const QString &label) {
    QPushButton *b = Kit::pill(color, icon, label);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QString codegenChipCss(bool selected) {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    return QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:8px;padding:5px 12px;font-weight:%4;}")
        .arg(AppTheme::css(selected ? c.secondaryContainer : c.surface), AppTheme::css(selected ? c.onSecondaryContainer : c.onSurface),
             AppTheme::css(selected ? c.secondaryContainer : c.outlineVariant), selected ? QStringLiteral("700") : QStringLiteral("400"));
}

} // namespace

DbCodegenScreen::DbCodegenScreen(std::shared_ptr<BaseSession> session, QString database, QString table, bool embedded, QWidget *parent)
    : QWidget(parent), m_session(std::move(session)), m_database(std::move(database)), m_table(std::move(table)), m_embedded(embedded) {
    setObjectName(QStringLiteral("dbCodegenScreen"));
    const AppTheme::ColorScheme &c = AppTheme::colors();
    m_stack = new QStackedLayout(this);

    m_loadingView = table_tools::loadingView(nullptr);
    m_loadingView->setObjectName(QStringLiteral("codegenLoading"));
    m_stack->addWidget(m_loadingView);

    m_errorView = new QWidget;
    m_errorView->setObjectName(QStringLiteral("codegenError"));
    auto *el = new QVBoxLayout(m_errorView);
    el->addStretch();
    el->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 48), 0, Qt::AlignHCenter);
    el->addWidget(Kit::label(QStringLiteral("Gagal memuat schema"), c.onSurface, Kit::pt(12), QFont::Bold), 0, Qt::AlignHCenter);
    m_errorText = Kit::paragraph(QString(), c.onSurfaceVariant, Kit::pt(9.5));
    m_errorText->setObjectName(QStringLiteral("codegenErrorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    el->addWidget(m_errorText);
    el->addStretch();
    m_stack->addWidget(m_errorView);

    m_emptyView = new QWidget;
    m_emptyView->setObjectName(QStringLiteral("codegenEmpty"));
    auto *ml = new QVBoxLayout(m_emptyView);
    ml->addStretch();
    ml->addWidget(Kit::iconLabel(QStringLiteral("code_off"), c.outline, 48), 0, Qt::AlignHCenter);
    ml->addWidget(Kit::label(QStringLiteral("Tidak ada kolom untuk digenerate"), c.onSurfaceVariant, Kit::pt(10.5)), 0, Qt::AlignHCenter);
    ml->addStretch();
    m_stack->addWidget(m_emptyView);

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("codegenBody"));
    auto *bl = new QVBoxLayout(m_body);
    bl->setContentsMargins(12, 10, 12, 0);
    bl->setSpacing(8);
    auto *chipScroll = new QScrollArea;
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *chipHost = new QWidget;
    auto *chips = new QHBoxLayout(chipHost);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    for (int i = 0; i < Codegen::targets().size(); ++i) {
        auto *chip = new QPushButton(QString::fromLatin1(Codegen::targets()[i].label));
        chip->setObjectName(QStringLiteral("codegenTarget"));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, i] { select(i); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch();
    chipScroll->setWidget(chipHost);
    chipScroll->setFixedHeight(chipHost->sizeHint().height() + 4);
    bl->addWidget(chipScroll);

    auto *head = new QHBoxLayout;
    head->addWidget(Kit::iconLabel(QStringLiteral("table_chart"), c.primary, 18));
    m_header = Kit::label(QString(), c.onSurface, Kit::pt(10.5), QFont::DemiBold);
    m_header->setObjectName(QStringLiteral("codegenHeader"));
    head->addWidget(m_header);
    head->addStretch();
    QPushButton *copyBtn = codegenActionBtn(c.primary, QStringLiteral("content_copy"), QStringLiteral("Copy"));
    copyBtn->setObjectName(QStringLiteral("codegenCopy"));
    connect(copyBtn, &QPushButton::clicked, this, [this] { (void)copy(); });
    head->addWidget(copyBtn);
    QPushButton *saveBtn = codegenActionBtn(c.primary, QStringLiteral("save"), QStringLiteral("Save"));
    saveBtn->setObjectName(QStringLiteral("codegenSave"));
    connect(saveBtn, &QPushButton::clicked, this, [this] { (void)save(); });
    head->addWidget(saveBtn);
    bl->addLayout(head);
    bl->addWidget(Kit::divider());

    m_code = new QPlainTextEdit;
    m_code->setObjectName(QStringLiteral("codegenCode"));
    m_code->setReadOnly(true);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_code->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_code->setFont(AppTheme::monospaceFont(10));
    m_code->setTabStopDistance(QFontMetricsF(m_code->font()).horizontalAdvance(QLatin1Char(' ')) * 4); // Go's tab indent
    m_code->setFrameShape(QFrame::NoFrame);
    bl->addWidget(m_code, 1);
    m_stack->addWidget(m_body);

    rebuild();
    fetch();
}

DbCodegenScreen::View DbCodegenScreen::view() const {
    if (m_loading) return View::loading;
    if (m_error) return View::error;
    if (m_cols.isEmpty()) return View::empty;
    return View::body;
}

void DbCodegenScreen::fetch() {
    QFuture<Rows> rows;
    try {
        rows = m_session->getTableSchema(m_database, m_table);
    } catch (const std::exception &e) {
        rows = async::failed<Rows>(displayMessage(e));
    }
    table_tools::onSettled(
        this, rows,
        [this](const Rows &result) {
            m_cols = Codegen::columnsFromRows(result);
            m_cache.clear();
            m_loading = false;
            rebuild();
            Q_EMIT loaded();
        },
        [this](const QString &message) {
            m_error = message;
            m_loading = false;
            rebuild();
            Q_EMIT loaded();
        });
}

void DbCodegenScreen::rebuild() {
    switch (view()) {
    case View::loading: m_stack->setCurrentWidget(m_loadingView); return;
    case View::error:
        m_errorText->setText(*m_error);
        m_stack->setCurrentWidget(m_errorView);
        return;
    case View::empty: m_stack->setCurrentWidget(m_emptyView); return;
    case View::body: break;
    }
    m_header->setText(headerText());
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setStyleSheet(codegenChipCss(i == m_selected));
        m_chips[i]->setProperty("selected", i == m_selected);
    }
    showCode();
    m_stack->setCurrentWidget(m_body);
}

void DbCodegenScreen::showCode() { m_code->setPlainText(codeFor(m_selected)); }

void DbCodegenScreen::select(int target) {
    if (target < 0 || target >= Codegen::targets().size()) return;
    m_selected = target;
    rebuild();
}

QString DbCodegenScreen::codeFor(int target) {
    if (target < 0 || target >= Codegen::targets().size()) return QString();
    const auto it = m_cache.constFind(target);
    if (it != m_cache.constEnd()) return *it;
    const QString password =
        Preferences::instance().getString(QString::fromLatin1(Codegen::kSeedPasswordKey), QString::fromLatin1(Codegen::kDefaultSeedPassword));
    const QString text = Codegen::CodeGenerator(m_table, m_cols, password).generate(target);
    ++m_generatorRuns;
    m_cache.insert(target, text);
    return text;
}

QString DbCodegenScreen::fileNameFor(int target) const { return Codegen::CodeGenerator(m_table, m_cols).fileName(target); }

QString DbCodegenScreen::shownCode() const { return m_code->toPlainText(); }

QString DbCodegenScreen::headerText() const {
    return Codegen::className(m_table) + QStringLiteral(" · ") + QString::number(m_cols.size()) + QStringLiteral(" kolom");
}

QFuture<void> DbCodegenScreen::copy() {
    QGuiApplication::clipboard()->setText(codeFor(m_selected));
    table_tools::showMessage(this, QStringLiteral("Disalin ke clipboard"), false, kCodegenMessageMs);
    return async::ready();
}

QFuture<void> DbCodegenScreen::save() {
    const QString name = fileNameFor(m_selected);
    const QString text = codeFor(m_selected);
    auto done = async::startedPromise<void>();
    QPointer<DbCodegenScreen> self(this);
    FilePicker::Options options;
    options.startIn = name; // the name alone: no folder, no filter
    QFuture<std::optional<QString>> picked;
    try {
        picked = FilePicker::saveFile(this, QStringLiteral("Simpan ") + name, options);
    } catch (const std::exception &e) {
        picked = async::failed<std::optional<QString>>(displayMessage(e));
    }
    table_tools::onSettled(
        this, picked,
        [self, text, done](const std::optional<QString> &path) {
            if (path) {
                QSaveFile file(*path);
                QString failure;
                if (!file.open(QIODevice::WriteOnly))
                    failure = file.errorString();
                else if (file.write(text.toUtf8()) < 0 || !file.commit())
                    failure = file.errorString();
                if (self) {
                    table_tools::showMessage(self, failure.isEmpty() ? QStringLiteral("Tersimpan: ") + *path : QStringLiteral("Gagal menyimpan: ") + failure,
                                             !failure.isEmpty(), kCodegenMessageMs);
                }
            }
            done->finish();
        },
        [self, done](const QString &message) {
            if (self) table_tools::showMessage(self, QStringLiteral("Gagal menyimpan: ") + message, true, kCodegenMessageMs);
            done->finish();
        });
    return done->future();
}
