#include "presentation/screens/dbi/dbi_screen_parts.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "presentation/widgets/kit/tap_row.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace {

bool g_dbiDragRunning = false;

std::optional<_DragData> dbiPayloadOf(const QMimeData *mime) {
    if (!mime || !mime->hasFormat(QString::fromLatin1(kDbiDragMime))) return std::nullopt;
    return _DragData::decode(mime->data(QString::fromLatin1(kDbiDragMime)));
}



} // namespace

// --- _DbiTile ---

_DbiTile::_DbiTile(QWidget *parent) : QFrame(parent) {}

bool _DbiTile::dragging() { return g_dbiDragRunning; }

void _DbiTile::setDrag(const _DragData &payload, qreal dimmed) {
    m_payload = payload;
    m_dimmed = dimmed;
    setCursor(Qt::OpenHandCursor);
}

void _DbiTile::setTap(std::function<void()> onTap) {
    m_onTap = std::move(onTap);
    if (!m_payload) setCursor(Qt::PointingHandCursor);
}

void _DbiTile::setDrop(HoverLook look, std::function<void(const _DragData &)> onDrop) {
    m_look = look;
    m_onDrop = std::move(onDrop);
    setAcceptDrops(true);
}

void _DbiTile::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressAt = event->position().toPoint();
    }
    QFrame::mousePressEvent(event);
}

void _DbiTile::mouseMoveEvent(QMouseEvent *event) {
    if (m_pressed && m_payload && (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressed = false;
        startDrag();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void _DbiTile::mouseReleaseEvent(QMouseEvent *event) {
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap && m_onTap) {
        const auto onTap = m_onTap; // the tap may rebuild what holds this tile
        onTap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

QMimeData *_DbiTile::dragMime() const {
    if (!m_payload) return nullptr;
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kDbiDragMime), m_payload->encode());
    return mime;
}

void _DbiTile::startDrag() {
    QPixmap shot = grab();
    if (!shot.isNull() && shot.width() > 0) shot = shot.scaledToWidth(200, Qt::SmoothTransformation);
    QPixmap image(shot.size());
    image.setDevicePixelRatio(shot.devicePixelRatio());
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setOpacity(0.9);
        p.drawPixmap(0, 0, shot);
    }
    QMimeData *mime = dragMime();
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(qMin(image.width() / 2, 24), image.height() / 2));
    auto *fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(m_dimmed);
    setGraphicsEffect(fade);
    QPointer<_DbiTile> self(this);
    g_dbiDragRunning = true;
    drag->exec(Qt::MoveAction | Qt::CopyAction);
    g_dbiDragRunning = false;
    if (self) self->setGraphicsEffect(nullptr);
}

void _DbiTile::dragEnterEvent(QDragEnterEvent *event) {
    if (!m_onDrop || !dbiPayloadOf(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setHover(true);
}

void _DbiTile::dragMoveEvent(QDragMoveEvent *event) {
    if (!m_onDrop || !dbiPayloadOf(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setHover(true);
}

void _DbiTile::dragLeaveEvent(QDragLeaveEvent *event) {
    setHover(false);
    QFrame::dragLeaveEvent(event);
}

void _DbiTile::dropEvent(QDropEvent *event) {
    setHover(false);
    const std::optional<_DragData> drag = dbiPayloadOf(event->mimeData());
    if (!m_onDrop || !drag) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const auto onDrop = m_onDrop; // the drop rebuilds what holds this tile
    onDrop(*drag);
}

void _DbiTile::setHover(bool on) {
    if (m_hover == on) return;
    m_hover = on;
    update();
    Q_EMIT hoverChanged(on);
}

void _DbiTile::paintEvent(QPaintEvent *event) {
    QFrame::paintEvent(event);
    if (!m_hover) return;
    const QColor primary = AppTheme::colors().primary;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_look == HoverLook::insertBar) {
        p.fillRect(QRect(0, 0, 2, height()), primary);
        return;
    }
    p.setPen(QPen(AppTheme::withOpacity(primary, 0.55), 1));
    p.setBrush(AppTheme::withOpacity(primary, 0.10));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// --- _TableChooser ---

_TableChooser::_TableChooser(QStringList tables, bool loading, std::function<void(const QString &)> choose,
                             std::function<void()> reload, QWidget *parent)
    : QWidget(parent), m_tables(std::move(tables)), m_choose(std::move(choose)) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("dbiTableChooser"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);
    if (loading) {
        auto *spin = new BusySpinner(24, c.primary, this);
        spin->setObjectName(QStringLiteral("dbiTablesLoading"));
        col->addStretch(1);
        col->addWidget(spin, 0, Qt::AlignHCenter);
        col->addStretch(1);
        return;
    }
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("dbiTableSearch"));
    m_search->setPlaceholderText(QStringLiteral("Cari tabel\u2026"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    col->addWidget(m_search);
    if (m_tables.isEmpty()) {
        auto *none = Kit::label(QStringLiteral("Tidak ada tabel"), c.onSurfaceVariant, 13, QFont::Normal, this);
        none->setObjectName(QStringLiteral("dbiNoTables"));
        col->addSpacing(12);
        col->addWidget(none, 0, Qt::AlignHCenter);
        auto *again = Kit::textButton(QStringLiteral("Muat ulang"), this);
        again->setObjectName(QStringLiteral("dbiReloadTables"));
        connect(again, &QPushButton::clicked, this, [reload] {
            if (reload) reload();
        });
        col->addWidget(again, 0, Qt::AlignHCenter);
        col->addStretch(1);
        return;
    }
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("dbiTableList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setUniformItemSizes(true);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; } QListWidget::item { padding: 3px 2px; }"));
    col->addWidget(m_list, 1);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (m_choose) m_choose(item->text());
    });
    connect(m_search, &QLineEdit::textChanged, this, [this] { refilter(); });
    refilter();
}

void _TableChooser::refilter() {
    if (!m_list) return;
    const QString needle = m_search->text().trimmed().toLower();
    const QIcon icon = MaterialIcons::icon(QStringLiteral("table_chart"), AppTheme::colors().onSurfaceVariant, 16);
    m_list->clear();
    for (const QString &t : std::as_const(m_tables))
        if (needle.isEmpty() || t.toLower().contains(needle)) m_list->addItem(new QListWidgetItem(icon, t));
}

QStringList _TableChooser::shown() const {
    QStringList out;
    if (!m_list) return out;
    for (int i = 0; i < m_list->count(); ++i) out << m_list->item(i)->text();
    return out;
}

namespace dbiws {

// --- _NameDialog ---

_NameDialog::_NameDialog(QWidget *host) : CardDialog(host, 400, QStringLiteral("dbiNameDialog")) {
    const auto &c = AppTheme::colors();
    setTitle(QStringLiteral("save"), QStringLiteral("Simpan Worksheet"));
    content()->addWidget(Kit::label(QStringLiteral("Nama worksheet"), c.onSurfaceVariant, 12, QFont::DemiBold));
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("dbiNameField"));
    content()->addWidget(m_field);
    auto *cancel = Kit::textButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *save = Kit::filledButton(c.primary, QString(), QStringLiteral("Simpan"));
    save->setObjectName(QStringLiteral("dialogConfirm"));
    actions()->addWidget(cancel);
    actions()->addWidget(save);
    connect(cancel, &QPushButton::clicked, this, [this] {
        Q_EMIT answered(std::nullopt);
        close();
    });
    auto submit = [this] {
        Q_EMIT answered(m_field->text());
        close();
    };
    connect(save, &QPushButton::clicked, this, submit);
    connect(m_field, &QLineEdit::returnPressed, this, submit);
    connect(this, &ModalOverlay::closed, this, [this] { Q_EMIT answered(std::nullopt); });
}

QFuture<std::optional<QString>> _NameDialog::ask(QWidget *host) {
    auto promise = async::startedPromise<std::optional<QString>>();
    auto *dialog = new _NameDialog(host);
    connect(dialog, &_NameDialog::answered, dialog, [promise](const std::optional<QString> &text) { async::settleOnce(promise, text); });
    dialog->open();
    dialog->field()->setFocus();
    return promise->future();
}

// --- _OpenWorksheetDialog ---

_OpenWorksheetDialog::_OpenWorksheetDialog(QWidget *host, const QList<DbiWorksheet> &saved)
    : CardDialog(host, 428, QStringLiteral("dbiOpenDialog")) {
    const auto &c = AppTheme::colors();
    setTitle(QStringLiteral("folder_open"), QStringLiteral("Buka Worksheet"));
    auto *list = new QWidget;
    list->setFixedWidth(380);
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (auto it = saved.crbegin(); it != saved.crend(); ++it) {
        const DbiWorksheet ws = *it;
        auto *row = new Kit::TapRow([this, ws] {
            Q_EMIT answered(ws);
            close();
        }, list);
        row->setObjectName(QStringLiteral("dbiOpenRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(6, 6, 6, 6);
        line->setSpacing(12);
        line->addWidget(Kit::iconLabel(QStringLiteral("insights"), QColor(0x4F, 0x86, 0xF7), 22, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *name = Kit::styled(new ElidedLabel(ws.name, row), c.onSurface, 14, QFont::DemiBold);
        name->setObjectName(QStringLiteral("dbiOpenRowName"));
        texts->addWidget(name);
        auto *sub = Kit::styled(new ElidedLabel(ws.table + QStringLiteral(" \u00B7 ") + dbi::chartTypeLabel(ws.chartType), row),
                                c.onSurfaceVariant, 11);
        sub->setObjectName(QStringLiteral("dbiOpenRowInfo"));
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        col->addWidget(row);
    }
    content()->addWidget(list);
    auto *closeButton = Kit::textButton(QStringLiteral("Tutup"));
    closeButton->setObjectName(QStringLiteral("dialogCancel"));
    actions()->addWidget(closeButton);
    connect(closeButton, &QPushButton::clicked, this, [this] {
        Q_EMIT answered(std::nullopt);
        close();
    });
    connect(this, &ModalOverlay::closed, this, [this] { Q_EMIT answered(std::nullopt); });
}

QFuture<std::optional<DbiWorksheet>> _OpenWorksheetDialog::ask(QWidget *host, const QList<DbiWorksheet> &saved) {
    auto promise = async::startedPromise<std::optional<DbiWorksheet>>();
    auto *dialog = new _OpenWorksheetDialog(host, saved);
    connect(dialog, &_OpenWorksheetDialog::answered, dialog,
            [promise](const std::optional<DbiWorksheet> &ws) { async::settleOnce(promise, ws); });
    dialog->open();
    return promise->future();
}

void showSqlDialog(QWidget *host, const QString &sql) {
    auto *dialog = new CardDialog(host, 560, QStringLiteral("dbiSqlDialog"));
    dialog->setTitle(QStringLiteral("code"), QStringLiteral("SQL yang dijalankan"));
    auto *text = new QPlainTextEdit(sql);
    text->setObjectName(QStringLiteral("dbiSqlText"));
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFont(AppTheme::monospaceFont(10));
    text->setMinimumHeight(160);
    dialog->content()->addWidget(text);
    auto *closeButton = Kit::textButton(QStringLiteral("Tutup"));
    closeButton->setObjectName(QStringLiteral("dialogCancel"));
    dialog->actions()->addWidget(closeButton);
    QObject::connect(closeButton, &QPushButton::clicked, dialog, &QWidget::close);
    dialog->open();
}

} // namespace dbiws
