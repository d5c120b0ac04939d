// CustomQueryScreen: the AI help (natural language to SQL, explain, optimise). Each request is
// one exchange through AiService with the active configuration; the chat sessions stay as
// they are.
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/sql_editor/ai_sql_help.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/screens/sql_editor/custom_query_screen.h"
#include "presentation/screens/sql_editor/sql_editor_dialogs.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace cq_ai_local {

const QString kNoKey = QStringLiteral("Atur API Key AI di Settings dulu");
const QString kEmptyEditor = QStringLiteral("Editor query masih kosong");

// A button whose size is its row's: a plain QPushButton ignores the layout it holds.
class MenuTile : public QPushButton {
public:
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QPushButton *aiMenuTile(const QString &icon, const QString &title, const QString &subtitle, const QString &name) {
    const auto &c = AppTheme::colors();
    auto *tile = new MenuTile;
    tile->setObjectName(name);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setStyleSheet(QStringLiteral("QPushButton#%1 { background: transparent; border: none; border-radius: 10px; }"
                                       " QPushButton#%1:hover { background: %2; }")
                            .arg(name, css(withOpacity(c.onSurface, 0.05))));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto *iconBox = Kit::iconTile(icon, AccentColors::kViolet, 20, 38, 10);
    iconBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(iconBox);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *t = Kit::label(title, c.onSurface, Kit::pt(10.5), 600);
    auto *s = Kit::label(subtitle, c.onSurfaceVariant, Kit::pt(9));
    for (QLabel *l : {t, s}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(t);
    texts->addWidget(s);
    row->addLayout(texts, 1);
    tile->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return tile;
}

} // namespace cq_ai_local
using namespace cq_ai_local;

OverlayPanel *CustomQueryScreen::showAiMenu() {
    const auto &c = AppTheme::colors();
    auto *sheet = new OverlayPanel(window(), OverlayPanel::Placement::bottomSheet, QSize(900, 4000), 0.5, 24);
    sheet->setObjectName(QStringLiteral("cqAiMenu"));
    sheet->setFitContent(true);
    auto *layout = sheet->bodyLayout();
    layout->addWidget(new SheetHandle(sheet, 0.30, 0.80), 0, Qt::AlignHCenter);
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(12, 4, 12, 0);
    heading->setSpacing(8);
    heading->addWidget(Kit::iconLabel(QStringLiteral("auto_awesome"), AccentColors::kViolet, 20));
    heading->addWidget(Kit::label(QStringLiteral("AI SQL Toolkit"), c.onSurface, Kit::pt(12), 700), 1);
    layout->addLayout(heading);
    // Said once, before the first request: two of the entries send the schema's names out.
    auto *privacy = Kit::paragraph(QStringLiteral("Natural Language → SQL dan Optimasi mengirim nama tabel & kolom schema "
                                                  "ke layanan AI yang aktif."),
                                   c.onSurfaceVariant, Kit::pt(9));
    privacy->setObjectName(QStringLiteral("cqAiPrivacy"));
    privacy->setContentsMargins(12, 0, 12, 4);
    layout->addWidget(privacy);
    const struct {
        const char *icon;
        QString title;
        QString subtitle;
        const char *name;
        QFuture<void> (CustomQueryScreen::*action)();
    } entries[] = {
        {"translate", QStringLiteral("Natural Language → SQL"),
         QStringLiteral("Tulis kebutuhan dalam bahasa biasa, AI buat query-nya"), "cqAiNlToSql", &CustomQueryScreen::aiNlToSql},
        {"lightbulb", QStringLiteral("Jelaskan Query"), QStringLiteral("AI menjelaskan query di editor dengan bahasa sederhana"),
         "cqAiExplain", &CustomQueryScreen::aiExplainQuery},
        {"speed", QStringLiteral("Optimasi & Saran Index"), QStringLiteral("AI menganalisis performa & menyarankan index"),
         "cqAiOptimize", &CustomQueryScreen::aiOptimizeQuery},
    };
    for (const auto &e : entries) {
        QPushButton *tile = aiMenuTile(QString::fromLatin1(e.icon), e.title, e.subtitle, QString::fromLatin1(e.name));
        const auto action = e.action;
        connect(tile, &QPushButton::clicked, this, [this, sheet, action] {
            sheet->close();
            (void)(this->*action)();
        });
        layout->addWidget(tile);
    }
    layout->addSpacing(8);
    sheet->open();
    return sheet;
}

bool CustomQueryScreen::ensureAiKey() {
    if (stores<AiAssistantProvider>().hasApiKey()) return true;
    showSnackBar(kNoKey, true);
    return false;
}

QFuture<std::optional<QString>> CustomQueryScreen::callAi(const QString &busyText, const QString &message,
                                                         const QString &systemPrompt) {
    const AiProviderConfig config = stores<AiAssistantProvider>().activeConfig();
    if (config.apiKey.isEmpty()) {
        showSnackBar(kNoKey, true);
        return async::ready(std::optional<QString>());
    }
    CardDialog *busy = SqlEditorDialogs::openAiBusy(window(), busyText);
    QPointer<CardDialog> guard(busy);
    // The card covers the window, not the screen: it goes with the screen too.
    connect(this, &QObject::destroyed, busy, &QWidget::close);
    const QFuture<QString> answer = AiService::sendMessage(config, {AiMessage::user(message)}, systemPrompt);
    auto promise = async::startedPromise<std::optional<QString>>();
    async::ended(answer).then(this, [this, answer, guard, promise] {
        if (guard) guard->close();
        std::optional<QString> text;
        try {
            text = QFuture<QString>(answer).result();
        } catch (...) {
            showSnackBar(QStringLiteral("AI gagal: ") + displayMessage(std::current_exception()), true);
        }
        promise->addResult(text);
        promise->finish();
    });
    return promise->future();
}

QFuture<QString> CustomQueryScreen::buildSchemaContext() {
    const std::optional<QString> schema = acSchema();
    if (!schema) return async::ready(QString());
    return AiSqlHelp::buildSchemaContext(this, m_core->activeSession(), schema);
}

void CustomQueryScreen::showAiResultDialog(const QString &title, const QString &text) {
    QPointer<CustomQueryScreen> self(this);
    SqlEditorDialogs::showAiResult(window(), title, text, [self] {
        if (self) self->showSnackBar(tr_("cq_copied"), false);
    });
}

QFuture<void> CustomQueryScreen::aiNlToSql() {
    if (!ensureAiKey()) return async::ready();
    return SqlEditorDialogs::askAiRequest(window())
        .then(this,
              [this](const std::optional<QString> &typed) {
                  const QString request = typed.value_or(QString()).trimmed();
                  if (request.isEmpty()) return async::ready();
                  const QString engine = m_core->engine();
                  return buildSchemaContext()
                      .then(this,
                            [this, request, engine](const QString &schema) {
                                return callAi(QStringLiteral("AI menyusun query..."),
                                              AiSqlHelp::nlToSqlMessage(request, engine, schema),
                                              AiSqlHelp::nlToSqlSystemPrompt(engine));
                            })
                      .unwrap()
                      .then(this, [this](const std::optional<QString> &answer) {
                          if (!answer) return;
                          const QString sql = AiSqlHelp::stripCodeFences(*answer);
                          if (sql.isEmpty()) {
                              showAiResultDialog(QStringLiteral("AI tidak mengembalikan SQL"), *answer);
                              return;
                          }
                          // One edit: Ctrl+Z brings back what the tab held.
                          replaceText(sql);
                          showSnackBar(QStringLiteral("Query AI dimasukkan ke editor"), false);
                      });
              })
        .unwrap();
}

QFuture<void> CustomQueryScreen::aiExplainQuery() {
    const ActiveTab tab = activeTab();
    const QString query = QueryEditorCore::runText(tab.text, tab.selectionStart, tab.selectionEnd);
    if (query.isEmpty()) {
        showSnackBar(kEmptyEditor, true);
        return async::ready();
    }
    const QString engine = m_core->engine();
    return callAi(QStringLiteral("AI menganalisis query..."), AiSqlHelp::explainMessage(engine, query),
                  AiSqlHelp::explainSystemPrompt(engine))
        .then(this, [this](const std::optional<QString> &answer) {
            if (answer) showAiResultDialog(QStringLiteral("Penjelasan Query"), *answer);
        });
}

QFuture<void> CustomQueryScreen::aiOptimizeQuery() {
    const ActiveTab tab = activeTab();
    const QString query = QueryEditorCore::runText(tab.text, tab.selectionStart, tab.selectionEnd);
    if (query.isEmpty()) {
        showSnackBar(kEmptyEditor, true);
        return async::ready();
    }
    if (!ensureAiKey()) return async::ready();
    const QString engine = m_core->engine();
    return buildSchemaContext()
        .then(this,
              [this, engine, query](const QString &schema) {
                  return callAi(QStringLiteral("AI mengoptimasi query..."), AiSqlHelp::optimizeMessage(engine, schema, query),
                                AiSqlHelp::optimizeSystemPrompt(engine));
              })
        .unwrap()
        .then(this, [this](const std::optional<QString> &answer) {
            if (answer) showAiResultDialog(QStringLiteral("Saran Optimasi & Index"), *answer);
        });
}
