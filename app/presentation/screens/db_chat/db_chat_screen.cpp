#include "presentation/screens/db_chat/db_chat_screen.h"

#include <QAbstractTextDocumentLayout>
#include <QEasingCurve>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db_chat/db_chat_pipeline.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/screens/db_chat/db_chat_views.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"

namespace {

constexpr int kDbChatSendSize = 46;
constexpr int kDbChatMaxLines = 4;
constexpr int kDbChatScrollMs = 240;

// The question field: one to four lines; Enter asks, Shift+Enter breaks the line.
class DbChatInput : public QPlainTextEdit {
public:
    explicit DbChatInput(std::function<void()> send) : m_send(std::move(send)) {
        setObjectName(QStringLiteral("dbChatInput"));
        setTabChangesFocus(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        document()->setDocumentMargin(2);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
        fit();
    }

protected:
    void keyPressEvent(QKeyEvent *e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ShiftModifier)) {
            m_send();
            e->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    void resizeEvent(QResizeEvent *e) override {
        QPlainTextEdit::resizeEvent(e);
        fit();
    }

private:
    void fit() {
        const int lines = qBound(1, int(document()->documentLayout()->documentSize().height()), kDbChatMaxLines);
        const QMargins m = contentsMargins();
        const int h = lines * fontMetrics().lineSpacing() + 2 * int(document()->documentMargin()) + m.top() + m.bottom() + 12;
        if (h != height()) setFixedHeight(h);
    }
    std::function<void()> m_send;
};

} // namespace

const QStringList &DbChatScreen::exampleQuestions() {
    static const QStringList list{QStringLiteral("Berapa total baris di tabel utama?"), QStringLiteral("Tampilkan 10 data terbaru"),
                                  QStringLiteral("Kelompokkan jumlah per bulan")};
    return list;
}

DbChatScreen::DbChatScreen(std::shared_ptr<BaseSession> session, QString database, QString engine, bool embedded,
                           ConnectionProfile profile, QWidget *parent, DbChatConnection::SessionMaker maker)
    : QWidget(parent), m_ai(stores<AiAssistantProvider>()) {
    (void)embedded; // the chat has no app bar of its own either way
    setObjectName(QStringLiteral("dbChatScreen"));
    const AppTheme::ColorScheme &c = AppTheme::colors();
    m_connection = new DbChatConnection(std::move(profile), database, std::move(maker), this);
    AiAssistantProvider *ai = &m_ai;
    m_pipeline = new DbChatPipeline(std::move(session), std::move(database), std::move(engine), m_connection,
                                    [ai] { return ai->activeConfig(); }, this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The key banner, shown without an API key.
    m_banner = new QWidget;
    m_banner->setObjectName(QStringLiteral("dbChatKeyBanner"));
    m_banner->setAutoFillBackground(true);
    m_banner->setStyleSheet(QStringLiteral("#dbChatKeyBanner{background:%1;}").arg(AppTheme::css(c.errorContainer)));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    auto *bl = new QHBoxLayout(m_banner);
    bl->setContentsMargins(14, 8, 14, 8);
    bl->setSpacing(8);
    bl->addWidget(Kit::iconLabel(QStringLiteral("key_off"), c.onErrorContainer, 18));
    QLabel *bannerText = Kit::paragraph(QStringLiteral("API Key AI belum diatur. Buka Settings \u2192 AI Assistant untuk mulai."),
                                        c.onErrorContainer, Kit::pt(9.5));
    bannerText->setObjectName(QStringLiteral("dbChatKeyBannerText"));
    bl->addWidget(bannerText, 1);
    outer->addWidget(m_banner);

    m_body = new QStackedWidget;
    outer->addWidget(m_body, 1);

    // The empty state.
    const Kit::ScrollPage emptyPage = Kit::scrollPage(nullptr, QStringLiteral("dbChatEmpty"));
    m_empty = emptyPage.area;
    auto *el = new QVBoxLayout(emptyPage.page);
    el->setContentsMargins(32, 24, 32, 24);
    el->setSpacing(10);
    el->addStretch();
    el->addWidget(Kit::iconTile(QStringLiteral("auto_awesome"), kAccent, 32, 64, 32), 0, Qt::AlignHCenter);
    QLabel *title = Kit::label(QStringLiteral("Tanya database-mu dengan bahasa natural"), c.onSurface, Kit::pt(13), QFont::Bold);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    el->addWidget(title);
    QLabel *line = Kit::paragraph(
        QStringLiteral("AI menulis query SELECT (read-only), menjalankannya, lalu merangkum hasilnya untukmu."), c.onSurfaceVariant,
        Kit::pt(10));
    line->setAlignment(Qt::AlignCenter);
    el->addWidget(line);
    auto *chipsBox = new QWidget;
    auto *chips = new FlowLayout(chipsBox, 8);
    chips->setCentered(true);
    for (const QString &q : exampleQuestions()) {
        QPushButton *chip = Kit::pill(kAccent, QStringLiteral("bolt"), q);
        chip->setObjectName(QStringLiteral("dbChatExample"));
        connect(chip, &QPushButton::clicked, this, [this, q] { m_pipeline->ask(q); });
        chips->addWidget(chip);
        m_examples << chip;
    }
    el->addWidget(chipsBox);
    el->addStretch();
    m_body->addWidget(m_empty);

    // The conversation.
    const Kit::ScrollPage listPage = Kit::scrollPage(nullptr, QStringLiteral("dbChatList"));
    m_list = listPage.area;
    m_turnsLayout = new QVBoxLayout(listPage.page);
    m_turnsLayout->setContentsMargins(16, 16, 16, 16);
    m_turnsLayout->setSpacing(18);
    m_turnsLayout->addStretch();
    m_body->addWidget(m_list);

    // The input bar.
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("dbChatInputBar"));
    auto *il = new QHBoxLayout(bar);
    il->setContentsMargins(12, 8, 12, 12);
    il->setSpacing(8);
    m_input = new DbChatInput([this] { sendInput(); });
    m_input->setStyleSheet(QStringLiteral("QPlainTextEdit{background:%1;color:%2;border:1px solid %3;border-radius:12px;padding:4px 8px;}"
                                          "QPlainTextEdit:focus{border:1px solid %4;}"
                                          "QPlainTextEdit:disabled{color:%5;}")
                               .arg(AppTheme::css(c.inputFill), AppTheme::css(c.onSurface), AppTheme::css(c.outlineVariant),
                                    AppTheme::css(kAccent), AppTheme::css(c.onSurfaceVariant)));
    il->addWidget(m_input, 1, Qt::AlignBottom);
    m_sendStack = new QStackedWidget;
    m_sendStack->setFixedSize(kDbChatSendSize, kDbChatSendSize);
    m_send = Kit::iconButton(QStringLiteral("send"), QColor(Qt::white), QString(), 20);
    m_send->setObjectName(QStringLiteral("dbChatSend"));
    m_send->setFixedSize(kDbChatSendSize, kDbChatSendSize);
    connect(m_send, &QPushButton::clicked, this, &DbChatScreen::sendInput);
    m_sendStack->addWidget(m_send);
    auto *spinnerBox = new QWidget;
    spinnerBox->setObjectName(QStringLiteral("dbChatSendSpinner"));
    auto *sl = new QHBoxLayout(spinnerBox);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(new BusySpinner(22, kAccent), 0, Qt::AlignCenter);
    m_sendStack->addWidget(spinnerBox);
    il->addWidget(m_sendStack, 0, Qt::AlignBottom);
    outer->addWidget(bar);

    connect(m_pipeline, &DbChatPipeline::changed, this, &DbChatScreen::rebuild);
    connect(m_pipeline, &DbChatPipeline::scrollRequested, this, &DbChatScreen::scrollToBottom);
    connect(m_pipeline, &DbChatPipeline::questionTaken, m_input, &QPlainTextEdit::clear);
    connect(m_pipeline, &DbChatPipeline::snackRequested, this, [this](const QString &text) {
        const AppTheme::ColorScheme &cs = AppTheme::colors();
        // Wide enough for its one line.
        FloatingMessage::show(this, text, 4000, cs.error, std::nullopt, std::nullopt,
                              QFontMetrics(font()).horizontalAdvance(text) + 64);
    });
    connect(&m_ai, &Store::changed, this, &DbChatScreen::rebuild);
    rebuild();
}

DbChatScreen::~DbChatScreen() {
    // The pipeline goes first, so a question in flight ends without touching the screen; the
    // read-only connection closes with it.
    delete m_pipeline;
    m_pipeline = nullptr;
    m_connection->close();
}

void DbChatScreen::rebuild() {
    if (!m_pipeline) return;
    syncTurns();
    syncInput();
}

void DbChatScreen::syncTurns() {
    const auto &turns = m_pipeline->turns();
    while (m_views.size() < turns.size()) {
        const int index = int(m_views.size());
        auto *view = new DbChatTurnView(turns.at(index), kAccent);
        connect(view, &DbChatTurnView::retryRequested, this, [this, index] { m_pipeline->retry(index); });
        m_turnsLayout->insertWidget(m_turnsLayout->count() - 1, view);
        m_views << view;
    }
    for (DbChatTurnView *v : std::as_const(m_views)) v->refresh(m_pipeline->busy());
    m_body->setCurrentWidget(turns.isEmpty() ? m_empty : static_cast<QWidget *>(m_list));
}

void DbChatScreen::syncInput() {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    const bool key = m_ai.hasApiKey();
    const bool busy = m_pipeline->busy();
    m_banner->setVisible(!key);
    m_input->setPlaceholderText(key ? QStringLiteral("Tanya sesuatu tentang datamu\u2026")
                                    : QStringLiteral("Atur API Key AI dulu di Settings"));
    m_input->setEnabled(key && !busy);
    for (QPushButton *chip : std::as_const(m_examples)) chip->setEnabled(!busy);
    m_sendStack->setCurrentIndex(busy ? 1 : 0);
    m_send->setEnabled(key);
    m_send->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:none;border-radius:12px;}")
                              .arg(AppTheme::css(key ? kAccent : c.outlineVariant)));
}

void DbChatScreen::sendInput() {
    m_pipeline->ask(m_input->toPlainText());
}

void DbChatScreen::scrollToBottom() {
    // After the next frame, when the list has laid out the change.
    QTimer::singleShot(0, this, [this] {
        QScrollBar *bar = m_list->verticalScrollBar();
        if (!m_scrollAnimation) {
            m_scrollAnimation = new QVariantAnimation(this);
            m_scrollAnimation->setDuration(kDbChatScrollMs);
            m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
            connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
                    [this](const QVariant &v) { m_list->verticalScrollBar()->setValue(v.toInt()); });
        }
        m_scrollAnimation->stop();
        m_scrollAnimation->setStartValue(bar->value());
        m_scrollAnimation->setEndValue(bar->maximum());
        m_scrollAnimation->start();
    });
}
