#include "presentation/screens/notes/block_page_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QFutureWatcher>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <atomic>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store.h"
#include "platform/url_launcher.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/screens/notes/markdown_editing_controller.h"
#include "presentation/screens/notes/rich_block_views.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/fade.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

namespace {


constexpr const char *kNoteBlockDragMime = "application/x-wrenfold-note-block";

class EditorQtTimers final : public PoolTimerSource {
public:
    Handle schedule(std::chrono::milliseconds delay, std::function<void()> fire) override {
        const Handle h = ++m_next;
        auto *t = new QTimer();
        t->setSingleShot(true);
        m_timers.insert(h, t);
        QObject::connect(t, &QTimer::timeout, t, [this, h, fire = std::move(fire)] {
            if (QTimer *done = m_timers.take(h)) done->deleteLater();
            fire();
        });
        t->start(delay);
        return h;
    }
    // Stopped as well: a timeout already due would otherwise still run after its editor is gone.
    void cancel(Handle handle) override {
        if (QTimer *t = m_timers.take(handle)) {
            t->stop();
            t->deleteLater();
        }
    }
    ~EditorQtTimers() override { qDeleteAll(m_timers); }

private:
    QHash<Handle, QTimer *> m_timers;
    Handle m_next = 0;
};


struct NoteKindStyle {
    QFont font;
    QColor color;
    qreal lineHeight = 1.7;
    int padding = 2;
};

NoteKindStyle noteBlockStyle(const NoteBlock &b, const AppTheme::ColorScheme &cs, bool dark) {
    auto face = [](const QString &family, int px, int weight, bool italic = false) {
        QFont f(family);
        f.setPixelSize(px);
        f.setWeight(QFont::Weight(weight));
        f.setItalic(italic);
        return f;
    };
    const QString inter = QStringLiteral("Inter"), grotesk = QStringLiteral("Space Grotesk");
    const QColor on = cs.onSurface;
    switch (b.type) {
    case BlockType::h1: return {face(grotesk, 26, 700), on, 1.3, 6};
    case BlockType::h2: return {face(grotesk, 20, 700), on, 1.3, 5};
    case BlockType::h3: return {face(grotesk, 16, 600), AppTheme::withOpacity(on, 0.85), 1.3, 4};
    case BlockType::todo: {
        QFont f = face(inter, 14, 400);
        if (b.checked) f.setStrikeOut(true);
        return {f, b.checked ? AppTheme::withOpacity(on, 0.40) : on, 1.6, 2};
    }
    case BlockType::bullet:
    case BlockType::numbered: return {face(inter, 14, 400), on, 1.6, 2};
    case BlockType::code: {
        QFont g(AppTheme::codeFamily());
        g.setPixelSize(13); // 12.5 px: pixel sizes are whole
        return {g, dark ? QColor(0xFFE6EDF3) : QColor(0xFF1F2937), 1.6, 0};
    }
    case BlockType::quote: return {face(inter, 14, 400, true), AppTheme::withOpacity(on, 0.70), 1.7, 4};
    case BlockType::callout: return {face(inter, 14, 400), on, 1.6, 0};
    default: return {face(inter, 14, 400), on, 1.7, 2};
    }
}

QString noteHintText(BlockType t) {
    switch (t) {
    case BlockType::h1: return QStringLiteral("Heading 1");
    case BlockType::h2: return QStringLiteral("Heading 2");
    case BlockType::h3: return QStringLiteral("Heading 3");
    case BlockType::todo: return QStringLiteral("To-do");
    case BlockType::bullet:
    case BlockType::numbered: return QStringLiteral("List item");
    case BlockType::code: return QStringLiteral("// Code…");
    case BlockType::quote: return tr_("noteed_hint_quote");
    case BlockType::callout: return tr_("noteed_hint_callout");
    default: return tr_("noteed_hint_default");
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Focus handles

// ---------------------------------------------------------------------------------------------
// The text field of a block: a view of the controller's document.

class BlockTextField : public QTextEdit {
public:
    BlockTextField(BlockPageEditor *editor, const QString &id, MarkdownEditingController *ctrl, BlockFocusNode *node,
                   QWidget *parent)
        : QTextEdit(parent), m_editor(editor), m_id(id), m_ctrl(ctrl), m_node(node) {
        setObjectName(QStringLiteral("blockField_") + id);
        setFrameStyle(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAcceptRichText(false);
        setTabChangesFocus(false);
        setCursorWidth(2);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
        setDocument(ctrl->document());
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
        QTextCursor c(document());
        c.setPosition(std::min(ctrl->selectionStart(), int(ctrl->text().size())));
        setTextCursor(c);
        connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
            if (m_pushing || !m_ctrl) return;
            const QTextCursor cur = textCursor();
            m_ctrl->selectionFromField(cur.selectionStart(), cur.selectionEnd());
        });
        connect(this, &QTextEdit::selectionChanged, this, [this] {
            if (m_pushing || !m_ctrl) return;
            const QTextCursor cur = textCursor();
            m_ctrl->selectionFromField(cur.selectionStart(), cur.selectionEnd());
        });
        connect(ctrl, &MarkdownEditingController::selectionPushed, this, [this](int s, int e) {
            m_pushing = true;
            QTextCursor cur(document());
            cur.setPosition(s);
            cur.setPosition(e, QTextCursor::KeepAnchor);
            setTextCursor(cur);
            m_pushing = false;
        });
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fitHeight(); });
        node->bind(this);
        fitHeight();
    }
    ~BlockTextField() override {
        if (m_node) m_node->unbind(this);
    }

    // Lets go of the shared document and the block's handles before the field goes away.
    void detach() {
        disconnect(m_ctrl, nullptr, this, nullptr);
        disconnect(document()->documentLayout(), nullptr, this, nullptr);
        disconnect(this, nullptr, nullptr, nullptr);
        if (m_node) m_node->unbind(this);
        m_node = nullptr;
        setDocument(new QTextDocument(this));
    }

    void fitHeight() {
        const int h = int(std::ceil(document()->size().height())) + 2;
        if (h != height()) setFixedHeight(std::max(h, fontMetrics().height() + 2));
    }
    QSize sizeHint() const override { return {200, height()}; }
    // Off for the fields of a toggle's title and a formula, which carry none of the block keys.
    void setBlockKeys(bool on) { m_blockKeys = on; }

protected:
    void keyPressEvent(QKeyEvent *e) override {
        if (m_blockKeys && m_editor->_handleBlockKey(m_id, e)) {
            e->accept();
            return;
        }
        QTextEdit::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent *e) override {
        QTextEdit::focusInEvent(e);
        if (m_node) m_node->setFocused(true);
    }
    void focusOutEvent(QFocusEvent *e) override {
        QTextEdit::focusOutEvent(e);
        if (m_node && e->reason() != Qt::PopupFocusReason) m_node->setFocused(false);
    }
    void resizeEvent(QResizeEvent *e) override {
        QTextEdit::resizeEvent(e);
        document()->setTextWidth(viewport()->width());
        fitHeight();
    }
    void contextMenuEvent(QContextMenuEvent *e) override {
        QMenu *menu = m_editor->_formatContextMenu(this, m_id);
        if (!menu) return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(e->globalPos());
    }
    void insertFromMimeData(const QMimeData *source) override {
        // Pasted lines stay in this block, as plain text.
        if (source->hasText()) textCursor().insertText(source->text());
    }
    void mousePressEvent(QMouseEvent *e) override {
        m_pressPos = e->pos();
        QTextEdit::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        viewport()->setCursor(linkAt(e->pos()) ? Qt::PointingHandCursor : Qt::IBeamCursor);
        QTextEdit::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        QTextEdit::mouseReleaseEvent(e);
        if (e->button() != Qt::LeftButton) return;
        if ((e->pos() - m_pressPos).manhattanLength() > QApplication::startDragDistance()) return;
        if (const MarkdownLink *l = linkAt(e->pos())) BlockPageEditor::_launchNoteUrl(l->url);
    }

private:
    const MarkdownLink *linkAt(const QPoint &p) const {
        if (!m_ctrl || !m_ctrl->markdownEnabled()) return nullptr;
        const int pos = document()->documentLayout()->hitTest(p, Qt::ExactHit);
        if (pos < 0) return nullptr;
        for (const MarkdownLink &l : m_ctrl->linkRanges())
            if (pos >= l.start && pos < l.end) return &l;
        return nullptr;
    }

    BlockPageEditor *m_editor;
    QString m_id;
    QPointer<MarkdownEditingController> m_ctrl;
    QPointer<BlockFocusNode> m_node;
    bool m_pushing = false;
    bool m_blockKeys = true;
    QPoint m_pressPos;
};

// ---------------------------------------------------------------------------------------------
// The to-do box: border and fill move between unchecked and checked over 200 ms.

class TodoCheck : public QToolButton {
public:
    TodoCheck(bool checked, bool fromOther, QWidget *parent) : QToolButton(parent), m_fade(new Kit::Fade(this, 200)) {
        setFixedSize(18, 18);
        setCheckable(true);
        setChecked(checked);
        setCursor(Qt::PointingHandCursor);
        // While hidden the fade jumps: the old state first, the move once the box is shown.
        m_fade->setOn(fromOther ? !checked : checked);
        if (fromOther) QTimer::singleShot(0, this, [this, checked] { m_fade->setOn(checked); });
    }
    double level() const { return m_fade->level(); }

protected:
    void paintEvent(QPaintEvent *) override {
        const AppTheme::ColorScheme &cs = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(QPen(m_fade->blend(AppTheme::withOpacity(cs.secondaryText, 0.4), cs.primary), 1.5));
        p.setBrush(m_fade->blend(QColor(), cs.primary));
        p.drawRoundedRect(r, 4, 4);
        if (m_fade->level() > 0) {
            p.setOpacity(m_fade->level());
            const QPixmap mark = MaterialIcons::pixmap(QStringLiteral("check"), Qt::white, 13, devicePixelRatioF());
            p.drawPixmap(QPointF((width() - 13) / 2.0, (height() - 13) / 2.0), mark);
        }
    }

private:
    Kit::Fade *m_fade;
};

// ---------------------------------------------------------------------------------------------
// A row: the hover controls and the content.

class BlockRow : public QWidget {
public:
    BlockRow(BlockPageEditor *editor, const QString &id, QWidget *parent) : QWidget(parent), m_editor(editor), m_id(id) {
        setObjectName(QStringLiteral("row_") + id);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        const AppTheme::ColorScheme &cs = AppTheme::colors();
        add = new QToolButton(this);
        add->setObjectName(QStringLiteral("addButton"));
        add->setIcon(MaterialIcons::icon(QStringLiteral("add"), cs.secondaryText, 18));
        add->setAutoRaise(true);
        add->setFixedSize(22, 22);
        QObject::connect(add, &QToolButton::clicked, this, [this] { m_editor->_addBlockAfter(m_id); });
        handle = new QLabel(this);
        handle->setObjectName(QStringLiteral("blockHandle"));
        handle->setPixmap(MaterialIcons::pixmap(QStringLiteral("drag_indicator"), AppTheme::withOpacity(cs.secondaryText, 0.3),
                                                14, devicePixelRatioF()));
        handle->setFixedSize(16, 22);
        handle->setContentsMargins(0, 4, 0, 0);
        handle->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        handle->setCursor(Qt::OpenHandCursor);
        handle->setToolTip(tr_("noteed_block_options_tooltip"));
        handle->installEventFilter(this);
        m_fade = new Kit::Fade(this, 120);
        for (QWidget *w : {static_cast<QWidget *>(add), static_cast<QWidget *>(handle)}) {
            QSizePolicy p = w->sizePolicy();
            p.setRetainSizeWhenHidden(true);
            w->setSizePolicy(p);
            auto *fx = new QGraphicsOpacityEffect(w);
            fx->setOpacity(0.0);
            w->setGraphicsEffect(fx);
            w->hide();
        }
        h->addWidget(add, 0, Qt::AlignTop);
        h->addWidget(handle, 0, Qt::AlignTop);
        h->addSpacing(4);
        body = new QVBoxLayout;
        body->setContentsMargins(0, 0, 0, 0);
        h->addLayout(body, 1);
    }
    void setContent(QWidget *w, const QString &signature) {
        if (content) {
            // The old fields let go of the shared documents before they go.
            for (QTextEdit *f : content->findChildren<QTextEdit *>())
                if (auto *field = dynamic_cast<BlockTextField *>(f)) field->detach();
            content->hide();
            content->setParent(nullptr);
            content->deleteLater();
        }
        content = w;
        m_signature = signature;
        body->addWidget(w);
        w->show();
    }
    const QString &signature() const { return m_signature; }
    // The controls fade in and out; a row that is not hovered has none that reacts.
    void setHovered(bool on) {
        for (QWidget *w : {static_cast<QWidget *>(add), static_cast<QWidget *>(handle)}) {
            w->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
            if (on) w->show();
        }
        m_fade->setOn(on);
        syncFade();
    }
    double controlsLevel() const { return m_fade->level(); }
    QToolButton *add;
    QLabel *handle;
    QVBoxLayout *body;
    QPointer<QWidget> content;
    QPointer<QLabel> number;

protected:
    void paintEvent(QPaintEvent *) override { syncFade(); }
    void enterEvent(QEnterEvent *) override { m_editor->_setHovered(m_id); }
    void leaveEvent(QEvent *) override {
        if (m_editor->hoveredBlockId() == m_id) m_editor->_setHovered(std::nullopt);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != handle) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            m_press = static_cast<QMouseEvent *>(event)->pos();
            m_dragged = false;
            return true;
        }
        if (event->type() == QEvent::MouseMove && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton)) {
            if ((static_cast<QMouseEvent *>(event)->pos() - m_press).manhattanLength() < QApplication::startDragDistance())
                return true;
            m_dragged = true;
            auto *drag = new QDrag(this);
            auto *mime = new QMimeData;
            mime->setData(QString::fromLatin1(kNoteBlockDragMime), m_id.toUtf8());
            drag->setMimeData(mime);
            drag->setPixmap(grab().scaledToWidth(std::min(width(), 400)));
            drag->exec(Qt::MoveAction);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            if (!m_dragged) {
                QMenu *menu = m_editor->_buildHandleMenu(m_id);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(handle->mapToGlobal(QPoint(0, handle->height())));
            }
            return true;
        }
        return false;
    }

private:
    void syncFade() {
        const double level = m_fade->level();
        for (QWidget *w : {static_cast<QWidget *>(add), static_cast<QWidget *>(handle)}) {
            if (auto *fx = static_cast<QGraphicsOpacityEffect *>(w->graphicsEffect())) fx->setOpacity(level);
            if (!m_fade->isOn() && level <= 0.0 && w->isVisible()) w->hide();
        }
    }
    BlockPageEditor *m_editor;
    Kit::Fade *m_fade;
    QString m_id;
    QString m_signature;
    QPoint m_press;
    bool m_dragged = false;
};

// The rows' container: takes the drops of dragged handles and scrolls near its edges.
class BlockList : public QWidget {
public:
    BlockList(BlockPageEditor *editor, QWidget *parent) : QWidget(parent), m_editor(editor) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent *e) override {
        if (e->mimeData()->hasFormat(QString::fromLatin1(kNoteBlockDragMime))) e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *e) override {
        e->acceptProposedAction();
        if (QScrollArea *area = m_editor->scrollArea()) {
            const QPoint inView = area->viewport()->mapFrom(this, e->position().toPoint());
            const int edge = 40, h = area->viewport()->height();
            QScrollBar *bar = area->verticalScrollBar();
            // Speed grows with the depth into the edge band, up to the factor of 50.
            if (inView.y() < edge) bar->setValue(bar->value() - (edge - inView.y()) * 50 / edge);
            else if (inView.y() > h - edge) bar->setValue(bar->value() + (inView.y() - (h - edge)) * 50 / edge);
        }
    }
    void dropEvent(QDropEvent *e) override {
        const QString id = QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(kNoteBlockDragMime)));
        const QList<NoteBlock> &blocks = m_editor->blocks();
        int from = -1, to = 0;
        for (int i = 0; i < blocks.size(); ++i) {
            if (blocks[i].id == id) from = i;
            if (QWidget *r = m_editor->rowFor(blocks[i].id))
                if (r->geometry().center().y() < e->position().y()) to = i + 1;
        }
        if (from < 0) return;
        e->acceptProposedAction();
        m_editor->_onReorder(from, to);
    }

private:
    BlockPageEditor *m_editor;
};

// The image viewer: the picture over the whole window on a dark backdrop, fitted, zoomed by the
// wheel and moved by dragging; a tap on the backdrop or the close button ends it.
class NoteImageViewer : public QWidget {
public:
    NoteImageViewer(QWidget *window, const QImage &image) : QWidget(window), m_image(image) {
        setObjectName(QStringLiteral("noteImageViewer"));
        setGeometry(window->rect());
        auto *close = new QToolButton(this);
        close->setObjectName(QStringLiteral("imageViewerClose"));
        close->setIcon(MaterialIcons::icon(QStringLiteral("close"), Qt::white, 24));
        close->setAutoRaise(true);
        close->setFixedSize(40, 40);
        close->move(width() - 52, 12);
        connect(close, &QToolButton::clicked, this, &QWidget::deleteLater);
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 222));
        const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()) * 0.9, Qt::KeepAspectRatio) * m_zoom;
        m_shown = QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2) + m_offset, fitted);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(m_shown, m_image);
    }
    void wheelEvent(QWheelEvent *e) override {
        m_zoom = std::clamp(m_zoom * (e->angleDelta().y() > 0 ? 1.15 : 1 / 1.15), 0.5, 8.0);
        update();
    }
    void mousePressEvent(QMouseEvent *e) override {
        m_press = e->position();
        m_moved = false;
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        m_offset += e->position() - m_press;
        m_press = e->position();
        m_moved = true;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (!m_moved && !m_shown.contains(e->position())) deleteLater();
    }

private:
    QImage m_image;
    qreal m_zoom = 1.0;
    QPointF m_offset, m_press;
    QRectF m_shown;
    bool m_moved = false;
};

// ---------------------------------------------------------------------------------------------

BlockPageEditor::BlockPageEditor(Note note, SaveCallback onSave, OpenPageCallback onOpenPage,
                                 OptionalTextNotifier *renameSignal, NotesProvider *provider,
                                 std::shared_ptr<PoolTimerSource> timers, QWidget *parent)
    : QWidget(parent), m_note(std::move(note)), m_onSave(std::move(onSave)), m_onOpenPage(std::move(onOpenPage)),
      m_renameSignal(renameSignal), m_timers(timers ? std::move(timers) : std::make_shared<EditorQtTimers>()),
      _notesProvider(provider) {
    setObjectName(QStringLiteral("blockPageEditor"));
    setFocusPolicy(Qt::NoFocus);
    m_dark = AppTheme::isDark();
    _title = m_note.title;
    _icon = m_note.icon;
    _cover = m_note.cover;
    if (m_note.blocks.isEmpty()) {
        NoteBlock b;
        b.id = newNoteId();
        _blocks = {b};
    } else {
        _blocks = m_note.blocks;
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = _scrollController = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("noteScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("notePage"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    m_coverSlot = new QWidget(page);
    m_coverSlot->setObjectName(QStringLiteral("coverSlot"));
    {
        auto *cv = new QVBoxLayout(m_coverSlot);
        cv->setContentsMargins(0, 0, 0, 0);
    }
    pageLayout->addWidget(m_coverSlot);
    m_headerBox = new QWidget(page);
    m_headerBox->setObjectName(QStringLiteral("pageHeader"));
    auto *headerLayout = new QVBoxLayout(m_headerBox);
    headerLayout->setSpacing(4);
    m_iconButton = new QToolButton(m_headerBox);
    m_iconButton->setObjectName(QStringLiteral("pageIcon"));
    m_iconButton->setAutoRaise(true);
    m_iconButton->setCursor(Qt::PointingHandCursor);
    m_iconButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    connect(m_iconButton, &QToolButton::clicked, this, [this] { _showIconPicker(); });
    headerLayout->addWidget(m_iconButton, 0, Qt::AlignLeft);
    _titleController = new PageTitleField(m_headerBox);
    _titleController->setText(_title);
    _titleController->installEventFilter(this);
    headerLayout->addWidget(_titleController);
    pageLayout->addWidget(m_headerBox);
    pageLayout->addSpacing(12);
    m_list = new BlockList(this, page);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    pageLayout->addWidget(m_list);
    m_clickToAdd = new QWidget(page);
    m_clickToAdd->setObjectName(QStringLiteral("clickToAdd"));
    m_clickToAdd->setFixedHeight(60);
    m_clickToAdd->setCursor(Qt::IBeamCursor);
    {
        auto *h = new QHBoxLayout(m_clickToAdd);
        h->setContentsMargins(52, 0, 48, 0);
        const QColor faint = AppTheme::withOpacity(AppTheme::colors().secondaryText, 0.5);
        h->addWidget(Kit::iconLabel(QStringLiteral("add"), faint, 16, m_clickToAdd));
        h->addWidget(Kit::label(tr_("noteed_click_to_add_block"), faint, 13, QFont::Normal, m_clickToAdd));
        h->addStretch(1);
    }
    m_clickToAdd->installEventFilter(this);
    pageLayout->addWidget(m_clickToAdd);
    pageLayout->addSpacing(120);
    pageLayout->addStretch(1);
    m_scroll->setWidget(page);
    outer->addWidget(m_scroll);

    // Toolbar at the top right.
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("noteToolbar"));
    {
        const AppTheme::ColorScheme &cs = AppTheme::colors();
        auto *h = new QHBoxLayout(m_toolbar);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto *ai = Kit::iconButton(QStringLiteral("auto_awesome"), cs.primary, QStringLiteral("AI Tools"), 18, m_toolbar);
        ai->setObjectName(QStringLiteral("aiToolsButton"));
        connect(ai, &QPushButton::clicked, this, [this] { _showAiMenu(); });
        m_aiButton = ai;
        h->addWidget(ai);
        auto *exportButton = m_exportButton = new QToolButton(m_toolbar);
        exportButton->setObjectName(QStringLiteral("exportButton"));
        exportButton->setIcon(MaterialIcons::icon(QStringLiteral("ios_share"), cs.secondaryText, 18));
        exportButton->setToolTip(QStringLiteral("Export"));
        exportButton->setAutoRaise(true);
        exportButton->setPopupMode(QToolButton::InstantPopup);
        auto *exportMenu = new QMenu(exportButton);
        exportMenu->addAction(MaterialIcons::icon(QStringLiteral("description"), cs.onSurface, 16),
                              QStringLiteral("Export Markdown"))
            ->setData(QStringLiteral("md"));
        exportMenu->addAction(MaterialIcons::icon(QStringLiteral("picture_as_pdf"), cs.onSurface, 16),
                              QStringLiteral("Export / Print PDF"))
            ->setData(QStringLiteral("pdf"));
        exportButton->setMenu(exportMenu);
        connect(exportMenu, &QMenu::triggered, this, [this](QAction *a) {
            if (a->data().toString() == QLatin1String("md")) _exportMarkdown();
            else _exportPdf();
        });
        h->addWidget(exportButton);
        m_badge = new QWidget(m_toolbar);
        m_badge->setObjectName(QStringLiteral("saveBadge"));
        auto *bh = new QHBoxLayout(m_badge);
        bh->setContentsMargins(6, 0, 6, 0);
        bh->setSpacing(4);
        m_statusIcon = new QLabel(m_badge);
        m_statusText = Kit::label(QString(), cs.secondaryText, 12, QFont::Normal, m_badge);
        m_statusText->setObjectName(QStringLiteral("saveStatus"));
        bh->addWidget(m_statusIcon);
        bh->addWidget(m_statusText);
        auto *fade = new QGraphicsOpacityEffect(m_badge);
        fade->setOpacity(0.0);
        m_badge->setGraphicsEffect(fade);
        h->addWidget(m_badge);
        m_saveButton = Kit::outlinedButton(cs.primary, QStringLiteral("save"), tr_("noteed_save"), m_toolbar);
        m_saveButton->setObjectName(QStringLiteral("saveButton"));
        m_saveButton->setToolTip(tr_("noteed_save_tooltip"));
        connect(m_saveButton, &QPushButton::clicked, this, [this] { _saveNow(); });
        h->addWidget(m_saveButton);
    }

    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    shortcut->setAutoRepeat(true);
    connect(shortcut, &QShortcut::activated, this, [this] { _saveNow(); });

    connect(_titleController, &QPlainTextEdit::textChanged, this, [this] { _onTitleChanged(); });
    if (m_renameSignal) connect(m_renameSignal, &OptionalTextNotifier::changed, this, [this] { _onRenameSignal(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { _onApplicationStateChanged(s); });
    if (_notesProvider) connect(_notesProvider, &Store::changed, this, [this] { _rebuild(); });
    qApp->installEventFilter(this);

    auto growRows = [this] {
        QScrollBar *bar = m_scroll->verticalScrollBar();
        if (m_rowLimit < _blocks.size() && bar->value() >= bar->maximum() - m_scroll->viewport()->height()) {
            m_rowLimit += kRowBatch;
            QTimer::singleShot(0, this, [this] { _rebuild(); });
        }
    };
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, growRows);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, growRows);
    for (const NoteBlock &b : _blocks) _ensureController(b);
    m_lastHanded = _serialise(_title);
    _rebuild();
    _refreshStatus();
}

BlockPageEditor::~BlockPageEditor() {
    qApp->removeEventFilter(this);
    _cancelSaveTimer();
    for (PoolTimerSource::Handle h : std::as_const(m_pending)) m_timers->cancel(h);
    m_pending.clear();
    // The final commit: started, not awaited; skipped when nothing differs from what was
    // handed over last (or opened), so a page that was only viewed keeps its update time.
    _syncControllers();
    const QString title = _titleController->text();
    if (_serialise(title) != m_lastHanded && m_onSave) m_onSave(title, _blocks, _icon, _cover, true);
    m_disposed = true;
    disconnect(qApp, nullptr, this, nullptr);
    if (m_renameSignal) disconnect(m_renameSignal, nullptr, this, nullptr);
    if (_notesProvider) disconnect(_notesProvider, nullptr, this, nullptr);
    // Rows first: their fields show the controllers' documents.
    delete m_scroll;
    m_scroll = _scrollController = nullptr;
    _titleController = nullptr;
    m_rows.clear();
    delete m_menu;
    m_menu = nullptr;
    qDeleteAll(_controllers);
    _controllers.clear();
    for (BlockFocusNode *n : std::as_const(_focusNodes)) n->unbind(n->field());
    qDeleteAll(_focusNodes);
    _focusNodes.clear();
}

QWidget *BlockPageEditor::rowFor(const QString &id) const { return m_rows.value(id); }

CoverBand *BlockPageEditor::coverBand() const {
    return m_coverContent ? m_coverContent->findChild<CoverBand *>() : nullptr;
}

QPushButton *BlockPageEditor::addCoverButton() const {
    return m_coverContent ? m_coverContent->findChild<QPushButton *>(QStringLiteral("addCover")) : nullptr;
}

QTextEdit *BlockPageEditor::fieldFor(const QString &id) const {
    BlockRow *row = m_rows.value(id);
    if (!row) return nullptr;
    for (QTextEdit *f : row->findChildren<QTextEdit *>())
        if (dynamic_cast<BlockTextField *>(f)) return f;
    return nullptr;
}

QWidget *BlockPageEditor::viewFor(const QString &id) const {
    BlockRow *row = m_rows.value(id);
    if (!row || !row->content) return nullptr;
    for (QWidget *w : row->content->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->property("noteBlockView").toBool()) return w;
    return nullptr;
}

void BlockPageEditor::_setBlockData(const QString &id, const QString &data) {
    const int i = _indexOf(id);
    if (i >= 0) _blocks[i].data = data;
}

void BlockPageEditor::_setBlockLanguage(const QString &id, const QString &language) {
    const int i = _indexOf(id);
    if (i >= 0) _blocks[i].language = language;
}

QTextEdit *BlockPageEditor::_makeField(const QString &id, QWidget *parent, bool blockKeys) {
    const int i = _indexOf(id);
    if (i < 0) return new QTextEdit(parent);
    auto *f = _buildTextField(_blocks[i], parent);
    f->setBlockKeys(blockKeys);
    return f;
}

void BlockPageEditor::_releaseFields(QWidget *w) {
    if (!w) return;
    for (QTextEdit *f : w->findChildren<QTextEdit *>())
        if (auto *field = dynamic_cast<BlockTextField *>(f)) field->detach();
}

OverlayPanel *BlockPageEditor::_showCalloutIconPicker(const QString &id) {
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    auto *sheet = new OverlayPanel(window(), OverlayPanel::Placement::bottomSheet, QSize(720, 160), 0.9, 16);
    sheet->setObjectName(QStringLiteral("calloutIconSheet"));
    sheet->setFitContent(true);
    QVBoxLayout *v = sheet->bodyLayout();
    v->setContentsMargins(16, 8, 16, 12);
    auto *content = new QWidget;
    content->setFixedHeight(160 - 20);
    auto *cv = new QVBoxLayout(content);
    cv->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QFrame(content);
    bar->setFixedSize(36, 4);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(AppTheme::css(AppTheme::withOpacity(cs.onSurface, 0.25))));
    cv->addWidget(bar, 0, Qt::AlignHCenter);
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    const QStringList &icons = noteCalloutIcons();
    QPointer<OverlayPanel> guard(sheet);
    for (int i = 0; i < icons.size(); ++i) {
        auto *cell = new QToolButton(content);
        cell->setObjectName(QStringLiteral("calloutChoice"));
        cell->setText(icons[i]);
        QFont f = cell->font();
        f.setPointSizeF(22);
        cell->setFont(f);
        cell->setAutoRaise(true);
        cell->setCursor(Qt::PointingHandCursor);
        cell->setMinimumSize(44, 44);
        cell->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 8px; background: transparent; }"
                                           "QToolButton:hover { background: %1; }")
                                .arg(AppTheme::css(AppTheme::withOpacity(cs.onSurface, 0.08))));
        const QString icon = icons[i];
        connect(cell, &QToolButton::clicked, this, [this, guard, id, icon] {
            if (guard) guard->close();
            _pickCalloutIcon(id, icon);
        });
        grid->addWidget(cell, i / 8, i % 8);
    }
    cv->addLayout(grid);
    v->addWidget(content);
    sheet->open();
    return sheet;
}

void BlockPageEditor::_pickCalloutIcon(const QString &id, const QString &icon) {
    if (m_disposed) return;
    const int i = _indexOf(id);
    if (i < 0) return; // the block went while the sheet was open
    _blocks[i] = _blocks[i].copyWith({.calloutIcon = icon});
    _rebuild();
    _scheduleSave();
}

QString BlockPageEditor::numberLabelOf(const QString &id) const {
    BlockRow *row = m_rows.value(id);
    return row && row->number ? row->number->text() : QString();
}

void BlockPageEditor::_after(int ms, std::function<void()> fn) {
    auto handle = std::make_shared<PoolTimerSource::Handle>(0);
    *handle = m_timers->schedule(std::chrono::milliseconds(ms), [this, handle, fn = std::move(fn)] {
        m_pending.remove(*handle);
        fn();
    });
    m_pending.insert(*handle);
}

void BlockPageEditor::_cancelSaveTimer() {
    if (_saveTimer) m_timers->cancel(*_saveTimer);
    _saveTimer.reset();
}

int BlockPageEditor::_indexOf(const QString &id) const {
    for (int i = 0; i < _blocks.size(); ++i)
        if (_blocks[i].id == id) return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Rows

int BlockPageEditor::_numberOf(int index) const {
    const int indent = _blocks[index].indent;
    int n = 1;
    for (int j = index - 1; j >= 0; --j) {
        const NoteBlock &b = _blocks[j];
        if (b.type != BlockType::numbered || b.indent < indent) break;
        if (b.indent == indent) ++n;
    }
    return n;
}

void BlockPageEditor::_setHovered(const std::optional<QString> &id) {
    if (_hoveredBlockId == id) return;
    if (_hoveredBlockId)
        if (BlockRow *r = m_rows.value(*_hoveredBlockId)) r->setHovered(false);
    _hoveredBlockId = id;
    if (id)
        if (BlockRow *r = m_rows.value(*id)) r->setHovered(true);
}

void BlockPageEditor::_openPage(const QString &pageId) {
    if (m_onOpenPage) m_onOpenPage(pageId);
}

QWidget *BlockPageEditor::_blockKey(const QString &id) {
    QPointer<QWidget> &key = _blockKeys[id];
    if (!key)
        if (BlockRow *r = m_rows.value(id)) key = r->content;
    return key;
}

void BlockPageEditor::_scrollToBlock(const QString &id) {
    if (const int i = _indexOf(id); i >= m_rowLimit) {
        m_rowLimit = i + kRowBatch;
        _rebuild();
    }
    QWidget *w = _blockKey(id);
    if (w && w->isVisible() && m_scroll) {
        const int y = w->mapTo(m_scroll->widget(), QPoint(0, 0)).y();
        QScrollBar *bar = m_scroll->verticalScrollBar();
        const int target = std::clamp(y - m_scroll->viewport()->height() / 10, bar->minimum(), bar->maximum());
        auto *anim = new QPropertyAnimation(bar, "value", bar);
        anim->setDuration(350);
        anim->setEasingCurve(QEasingCurve::InOutCubic);
        anim->setStartValue(bar->value());
        anim->setEndValue(target);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    if (BlockFocusNode *n = _focusNodes.value(id)) n->requestFocus();
}

void BlockPageEditor::_toggleTodo(const QString &id) {
    const int i = _indexOf(id);
    if (i < 0) return;
    _blocks[i] = _blocks[i].copyWith({.checked = !_blocks[i].checked});
    // The box built for the new state moves from the old one.
    m_toggledTodo = id;
    _rebuild();
    m_toggledTodo.clear();
    _scheduleSave();
}

QMenu *BlockPageEditor::_buildHandleMenu(const QString &id) {
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("blockHandleMenu"));
    for (const BlockCommand &c : BlockCommands::all()) {
        QAction *a = menu->addAction(MaterialIcons::icon(c.icon, cs.onSurface, 15), c.label);
        a->setData(BlockTypes::name(c.type));
    }
    menu->addSeparator();
    QAction *del = menu->addAction(MaterialIcons::icon(QStringLiteral("delete_outline"), cs.error, 15), tr_("noteed_delete_block"));
    del->setData(QStringLiteral("__delete__"));
    connect(menu, &QMenu::triggered, this, [this, id](QAction *a) { _onHandleMenuChosen(id, a->data().toString()); });
    return menu;
}

void BlockPageEditor::_onHandleMenuChosen(const QString &id, const QString &value) {
    if (value == QLatin1String("__delete__")) {
        _deleteBlock(id);
        return;
    }
    _changeBlockType(id, BlockTypes::byName(value).value_or(BlockType::paragraph));
}

void BlockPageEditor::_onReorder(int oldIndex, int newIndex) {
    if (oldIndex < 0 || oldIndex >= _blocks.size()) return;
    if (oldIndex < newIndex) --newIndex;
    newIndex = std::clamp(newIndex, 0, int(_blocks.size()) - 1);
    if (newIndex == oldIndex) return;
    _blocks.move(oldIndex, newIndex);
    _rebuild();
    _scheduleSave();
}

void BlockPageEditor::_removeBlockAt(int index) {
    const QString id = _blocks[index].id;
    _blocks.removeAt(index);
    if (BlockRow *r = m_rows.take(id)) {
        r->hide();
        r->deleteLater();
        // The row's field goes with it; its document belongs to the controller below.
        for (QTextEdit *f : r->findChildren<QTextEdit *>())
            if (auto *field = dynamic_cast<BlockTextField *>(f)) field->detach();
    }
    m_rowOrder.removeAll(id);
    if (_slashBlockId == id) _closeMenu(true);
    if (MarkdownEditingController *c = _controllers.take(id)) delete c;
    if (BlockFocusNode *n = _focusNodes.take(id)) {
        n->unbind(n->field());
        delete n;
    }
    if (_hoveredBlockId == id) _hoveredBlockId.reset();
}

void BlockPageEditor::_deleteBlock(const QString &id) {
    if (_blocks.size() == 1) {
        if (_blocks[0].id != id) return;
        if (MarkdownEditingController *c = _controllers.value(id)) {
            const QSignalBlocker quiet(c);
            c->setText(QString());
        }
        _blocks[0].content.clear();
        return;
    }
    const int i = _indexOf(id);
    if (i < 0) return;
    const std::optional<QString> above = i > 0 ? std::optional<QString>(_blocks[i - 1].id) : std::nullopt;
    _removeBlockAt(i);
    _rebuild();
    if (above) {
        const QString a = *above;
        _after(30, [this, a] {
            if (BlockFocusNode *n = _focusNodes.value(a)) n->requestFocus();
            if (MarkdownEditingController *c = _controllers.value(a)) c->setCursor(int(c->text().size()));
        });
    }
    _scheduleSave();
}

BlockTextField *BlockPageEditor::_buildTextField(const NoteBlock &block, QWidget *parent) {
    MarkdownEditingController *c = _controllers.value(block.id);
    BlockFocusNode *n = _focusNodes.value(block.id);
    const NoteKindStyle style = noteBlockStyle(block, AppTheme::colors(), AppTheme::isDark());
    auto *f = new BlockTextField(this, block.id, c, n, parent);
    f->setFont(style.font);
    c->document()->setDefaultFont(style.font);
    c->setBaseColor(style.color);
    QPalette p = f->palette();
    p.setColor(QPalette::Text, style.color);
    p.setColor(QPalette::PlaceholderText, AppTheme::withOpacity(AppTheme::colors().onSurface, 0.22));
    f->setPalette(p);
    f->setPlaceholderText(noteHintText(block.type));
    {
        // Line height as a share of the size: a format of the document, not a text change.
        const QSignalBlocker quiet(c->document());
        QTextCursor all(c->document());
        all.select(QTextCursor::Document);
        QTextBlockFormat bf;
        bf.setLineHeight(style.lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        all.mergeBlockFormat(bf);
    }
    return f;
}

QWidget *BlockPageEditor::_buildBlockContent(BlockRow *row, const NoteBlock &block, int index) {
    MarkdownEditingController *c = _controllers.value(block.id);
    if (c) c->setMarkdownEnabled(block.type != BlockType::code && block.type != BlockType::math);
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    const bool dark = AppTheme::isDark();
    const NoteKindStyle style = noteBlockStyle(block, cs, dark);
    const QString id = block.id;
    auto *box = new QWidget(row);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, style.padding, 0, style.padding);
    v->setSpacing(0);
    RichBlockHost host;
    host.id = id;
    host.setData = [this, id](const QString &data) { _setBlockData(id, data); };
    host.setLanguage = [this, id](const QString &language) { _setBlockLanguage(id, language); };
    host.changed = [this] { _scheduleSave(); };
    host.makeField = [this, id](QWidget *parent, bool blockKeys) { return _makeField(id, parent, blockKeys); };
    host.releaseFields = [](QWidget *w) { _releaseFields(w); };
    host.remove = [this, id] { _deleteBlock(id); };
    host.openUrl = [](const QString &url) { _launchNoteUrl(url); };
    host.jump = [this](const QString &target) { _scrollToBlock(target); };
    auto view = [&](QWidget *w) {
        w->setProperty("noteBlockView", true);
        v->addWidget(w);
    };
    switch (block.type) {
    case BlockType::divider: {
        v->setContentsMargins(0, 12, 0, 12);
        auto *line = new QFrame(box);
        line->setObjectName(QStringLiteral("dividerLine"));
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(AppTheme::withOpacity(cs.outline, 0.5))));
        v->addWidget(line);
        break;
    }
    case BlockType::subpage: {
        const std::optional<Note> page = _notesProvider ? _notesProvider->byId(block.content) : std::nullopt;
        auto *link = new QPushButton(box);
        link->setObjectName(QStringLiteral("subpageLink"));
        link->setFlat(true);
        link->setEnabled(page.has_value());
        link->setCursor(page ? Qt::PointingHandCursor : Qt::ArrowCursor);
        auto *h = new QHBoxLayout(link);
        h->setContentsMargins(0, 4, 0, 4);
        h->setSpacing(6);
        h->addWidget(Kit::label(page ? page->icon : QStringLiteral("❓"), cs.onSurface, 16));
        const QString title = !page ? tr_("noteed_page_not_found")
                                    : (page->title.isEmpty() ? QStringLiteral("Untitled") : page->title);
        QFont f = Kit::bodyFont(14, QFont::Medium);
        f.setUnderline(true);
        QLabel *t = Kit::label(title, page ? cs.onSurface : AppTheme::withOpacity(cs.secondaryText, 0.6), f);
        t->setObjectName(QStringLiteral("subpageTitle"));
        h->addWidget(t);
        h->addWidget(Kit::iconLabel(QStringLiteral("north_east"), cs.secondaryText, 14));
        h->addStretch(1);
        link->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        for (QLabel *l : link->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        link->setFixedHeight(30);
        if (page) {
            const QString pageId = page->id;
            connect(link, &QPushButton::clicked, this, [this, pageId] { _openPage(pageId); });
        }
        v->addWidget(link);
        break;
    }
    case BlockType::image: {
        if (block.content.isEmpty()) {
            auto *pick = new QPushButton(box);
            pick->setObjectName(QStringLiteral("pickImage"));
            pick->setFixedHeight(80);
            pick->setCursor(Qt::PointingHandCursor);
            pick->setIcon(MaterialIcons::icon(QStringLiteral("add_photo_alternate"), cs.primary, 20));
            pick->setText(tr_("noteed_tap_pick_image"));
            pick->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 10px; color: %2; background: transparent; }")
                                    .arg(AppTheme::css(cs.outlineVariant), AppTheme::css(cs.primary)));
            connect(pick, &QPushButton::clicked, this, [this, id] { _insertImageBlock(id); });
            v->addWidget(pick);
            break;
        }
        v->setContentsMargins(0, 8, 0, 8);
        QImageReader reader(block.content);
        const QImage img = reader.read();
        if (img.isNull()) {
            auto *missing = Kit::label(tr_("noteed_file_not_found") + QLatin1Char(' ') + block.content.section(QLatin1Char('/'), -1),
                                       cs.error, 12);
            missing->setObjectName(QStringLiteral("imageMissing"));
            missing->setFixedHeight(80);
            missing->setAlignment(Qt::AlignCenter);
            missing->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(AppTheme::css(cs.errorContainer)));
            v->addWidget(missing);
            break;
        }
        auto *frame = new QWidget(box);
        auto *grid = new QGridLayout(frame);
        grid->setContentsMargins(0, 0, 0, 0);
        auto *pic = new QLabel(frame);
        pic->setObjectName(QStringLiteral("imageView"));
        const int w = std::max(200, m_list->width() - 140);
        pic->setPixmap(QPixmap::fromImage(img.width() > w ? img.scaledToWidth(w, Qt::SmoothTransformation) : img));
        grid->addWidget(pic, 0, 0, Qt::AlignLeft | Qt::AlignTop);
        pic->setCursor(Qt::PointingHandCursor);
        pic->installEventFilter(this);
        pic->setProperty("noteImagePath", block.content);
        auto *close = new QToolButton(frame);
        close->setObjectName(QStringLiteral("imageDelete"));
        close->setFixedSize(24, 24);
        close->setIcon(MaterialIcons::icon(QStringLiteral("close"), Qt::white, 14));
        close->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,0.55); border-radius: 12px; border: none; }"));
        connect(close, &QToolButton::clicked, this, [this, id] { _deleteBlock(id); });
        grid->addWidget(close, 0, 0, Qt::AlignRight | Qt::AlignTop);
        frame->setMaximumWidth(pic->pixmap().width());
        v->addWidget(frame);
        break;
    }
    case BlockType::table: view(new NoteTableBlock(block, host, box)); break;
    case BlockType::columns: view(new NoteColumnsBlock(block, host, box)); break;
    case BlockType::bookmark: view(new NoteBookmarkBlock(block, host, box)); break;
    case BlockType::toc: view(new NoteTocBlock(_blocks, host.jump, box)); break;
    case BlockType::toggle: view(new NoteToggleBlock(block, host, box)); break;
    case BlockType::code: view(new NoteCodeBlock(block, c, _focusNodes.value(id), dark, host, box)); break;
    case BlockType::math: view(new NoteMathBlock(c, _focusNodes.value(id), dark, host, box)); break;
    case BlockType::quote: {
        auto *frame = new QWidget(box);
        auto *h = new QHBoxLayout(frame);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(14);
        auto *bar = new QFrame(frame);
        bar->setFixedWidth(3);
        bar->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(AppTheme::withOpacity(cs.primary, 0.6))));
        h->addWidget(bar);
        h->addWidget(_buildTextField(block, frame), 1);
        v->addWidget(frame);
        break;
    }
    case BlockType::callout: {
        auto *panel = new QFrame(box);
        panel->setObjectName(QStringLiteral("calloutPanel"));
        const QColor tint = dark ? AppTheme::withOpacity(cs.primary, 0.08) : QColor(0xFFFFF8E1);
        panel->setStyleSheet(QStringLiteral("#calloutPanel { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                 .arg(AppTheme::css(tint), AppTheme::css(cs.outlineVariant)));
        auto *h = new QHBoxLayout(panel);
        h->setContentsMargins(14, 14, 14, 14);
        h->setSpacing(10);
        auto *icon = new QToolButton(panel);
        icon->setObjectName(QStringLiteral("calloutIcon"));
        icon->setText(block.calloutIcon.value_or(QStringLiteral("💡")));
        icon->setAutoRaise(true);
        icon->setCursor(Qt::PointingHandCursor);
        icon->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; font-size: 18px; }"));
        connect(icon, &QToolButton::clicked, this, [this, id] { _showCalloutIconPicker(id); });
        h->addWidget(icon, 0, Qt::AlignTop);
        h->addWidget(_buildTextField(block, panel), 1);
        v->addWidget(panel);
        break;
    }
    default: {
        // The text kinds.
        auto *line = new QWidget(box);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(block.indent * 20, 0, 0, 0);
        h->setSpacing(8);
        if (block.type == BlockType::todo) {
            auto *check = new TodoCheck(block.checked, m_toggledTodo == id, line);
            check->setObjectName(QStringLiteral("todoCheck"));
            connect(check, &QToolButton::clicked, this, [this, id] { _toggleTodo(id); });
            auto *wrap = new QVBoxLayout;
            wrap->setContentsMargins(0, 2 + 3, 0, 0);
            wrap->addWidget(check);
            wrap->addStretch(1);
            h->addLayout(wrap);
        } else if (block.type == BlockType::bullet) {
            auto *dot = new QLabel(line);
            dot->setFixedSize(5, 5);
            dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(AppTheme::css(cs.secondaryText)));
            auto *wrap = new QVBoxLayout;
            wrap->setContentsMargins(0, 8 + 2, 0, 0);
            wrap->addWidget(dot);
            wrap->addStretch(1);
            h->addLayout(wrap);
        } else if (block.type == BlockType::numbered) {
            QLabel *num = Kit::label(QString::number(_numberOf(index)) + QLatin1Char('.'), cs.secondaryText,
                                     Kit::bodyFont(14, QFont::Medium));
            num->setObjectName(QStringLiteral("listNumber"));
            num->setFixedWidth(24);
            num->setContentsMargins(0, 2, 0, 0);
            num->setAlignment(Qt::AlignTop | Qt::AlignLeft);
            h->addWidget(num, 0, Qt::AlignTop);
            row->number = num;
        }
        h->addWidget(_buildTextField(block, line), 1);
        v->addWidget(line);
        break;
    }
    }
    return box;
}

void BlockPageEditor::_rebuild() {
    if (m_disposed || !m_listLayout) return;
    const bool dark = AppTheme::isDark();
    const int narrowPad = width() >= 600 ? 56 : 12;
    m_wide = width() >= 600;
    {
        // The file of an image cover is looked up at every rebuild.
        const QString coverSig = _cover.value_or(QString()) + QLatin1Char('|') + QString::number(m_wide) +
                                 QLatin1Char('|') + QString::number(dark) + QLatin1Char('|') +
                                 QString::number(PageHeader::_coverImage(_cover).has_value());
        if (coverSig != m_coverSignature || !m_coverContent) {
            if (m_coverContent) m_coverContent->deleteLater();
            m_coverContent = _buildCover();
            m_coverSlot->layout()->addWidget(m_coverContent);
            m_coverSignature = coverSig;
        }
        _buildPageHeader();
    }
    QSet<QString> live;
    // Rows are made for the leading blocks only and more as the page scrolls towards their end;
    // blocks added or removed inside move the limit with them.
    if (m_lastBlockCount >= 0) {
        if (m_rowLimit >= m_lastBlockCount) m_rowLimit = std::max(m_rowLimit, int(_blocks.size()));
        else m_rowLimit += int(_blocks.size()) - m_lastBlockCount;
    }
    m_lastBlockCount = int(_blocks.size());
    m_rowLimit = std::max(m_rowLimit, 1);
    const int built = std::min<int>(int(_blocks.size()), m_rowLimit);
    for (const NoteBlock &b : std::as_const(_blocks)) _ensureController(b);
    bool orderChanged = m_rowOrder.size() != built;
    for (int i = 0; i < built; ++i) {
        const NoteBlock &b = _blocks[i];
        live.insert(b.id);
        if (!orderChanged && m_rowOrder[i] != b.id) orderChanged = true;
        QString sig = BlockTypes::name(b.type) + QLatin1Char('|') + QString::number(b.checked) + QLatin1Char('|') +
                      QString::number(b.indent) + QLatin1Char('|') + QString::number(dark);
        if (b.type == BlockType::numbered) sig += QLatin1Char('|') + QString::number(_numberOf(i));
        // Table, columns and bookmark views own their data while they live; the table of
        // contents follows the headings.
        if (b.type == BlockType::toc) {
            for (const NoteTocBlock::Entry &e : NoteTocBlock::entriesOf(_blocks)) sig += QLatin1Char('|') + e.id + e.text;
        } else if (b.type == BlockType::callout) {
            sig += QLatin1Char('|') + b.calloutIcon.value_or(QString());
        } else if (!BlockCommands::noteKindShowsText(b.type) && b.type != BlockType::table && b.type != BlockType::columns &&
                   b.type != BlockType::bookmark) {
            sig += QLatin1Char('|') + b.content + QLatin1Char('|') + b.data.value_or(QString());
            if (b.type == BlockType::subpage && _notesProvider) {
                const std::optional<Note> p = _notesProvider->byId(b.content);
                sig += p ? p->title + p->icon : QStringLiteral("-");
            }
        }
        BlockRow *row = m_rows.value(b.id);
        if (!row) {
            row = new BlockRow(this, b.id, m_list);
            m_rows.insert(b.id, row);
            orderChanged = true;
        }
        row->setContentsMargins(narrowPad - 42 > 0 ? narrowPad - 42 : 0, 0, narrowPad, 0);
        if (row->signature() != sig) {
            BlockFocusNode *n = _focusNodes.value(b.id);
            const bool hadFocus = n && n->hasFocus();
            row->setContent(_buildBlockContent(row, b, i), sig);
            _blockKeys[b.id] = row->content;
            if (hadFocus) n->requestFocus();
        }
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!live.contains(it.key())) {
            it.value()->deleteLater();
            it = m_rows.erase(it);
            orderChanged = true;
        } else {
            ++it;
        }
    }
    if (orderChanged) {
        m_rowOrder.clear();
        for (int i = 0; i < built; ++i) {
            BlockRow *row = m_rows.value(_blocks[i].id);
            m_listLayout->removeWidget(row);
            m_listLayout->insertWidget(i, row);
            row->show();
            m_rowOrder << _blocks[i].id;
        }
    }
    if (_hoveredBlockId)
        if (BlockRow *r = m_rows.value(*_hoveredBlockId)) r->setHovered(true);
    // The click-to-add strip follows the last block, so it waits for the last row.
    m_clickToAdd->setVisible(built == _blocks.size());
    Q_EMIT rebuilt();
}

bool BlockPageEditor::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _titleController && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->modifiers() & Qt::ControlModifier) && k->key() == Qt::Key_S) {
            _saveNow();
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (k->modifiers() & Qt::ShiftModifier) {
                _titleController->textCursor().insertText(QStringLiteral("\n"));
                return true;
            }
            if (!_blocks.isEmpty()) {
                const QString first = _blocks.first().id;
                if (MarkdownEditingController *c = _controllers.value(first)) c->setCursor(0);
                if (BlockFocusNode *n = _focusNodes.value(first)) n->requestFocus();
                _after(0, [this, first] {
                    if (MarkdownEditingController *c = _controllers.value(first)) c->setCursor(0);
                });
            }
            return true;
        }
        if (k->key() == Qt::Key_Down && !_blocks.isEmpty() &&
            _titleController->textCursor().blockNumber() == _titleController->document()->blockCount() - 1) {
            if (BlockFocusNode *n = _focusNodes.value(_blocks.first().id)) n->requestFocus();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == QLatin1String("imageView")) {
        const QImage img(watched->property("noteImagePath").toString());
        if (!img.isNull()) new NoteImageViewer(window(), img);
        return true;
    }
    if (watched == m_clickToAdd && event->type() == QEvent::MouseButtonRelease) {
        _addFromClickArea();
        return true;
    }
    // A press outside the open command menu closes it and keeps the highlight.
    if (event->type() == QEvent::MouseButtonPress && m_menu && m_menu->isVisible() && _slashBlockId) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == window() && !m_menu->isAncestorOf(w) && w != m_menu) _closeMenu(false);
    }
    return QWidget::eventFilter(watched, event);
}

void BlockPageEditor::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if ((width() >= 600) != m_wide) _rebuild();
    if (m_toolbar) {
        m_toolbar->adjustSize();
        m_toolbar->move(width() - 12 - m_toolbar->width(), 8);
        m_toolbar->raise();
    }
    if (m_clickToAdd && m_clickToAdd->layout()) {
        if (width() >= 600) m_clickToAdd->layout()->setContentsMargins(52, 0, 48, 0);
        else m_clickToAdd->layout()->setContentsMargins(16, 0, 16, 0);
    }
    _placeCommandMenu();
}

void BlockPageEditor::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_dark)) {
        m_dark = AppTheme::isDark();
        _rebuild();
        _refreshCommandMenu();
    }
}
