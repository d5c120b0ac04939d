#include "presentation/widgets/ai_model_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

QString idHint(AiProviderType type) {
    switch (type) {
    case AiProviderType::claude: return QStringLiteral("mis. claude-opus-4-5-20251101");
    case AiProviderType::openai: return QStringLiteral("mis. gpt-4.1");
    case AiProviderType::groq: return QStringLiteral("mis. llama-3.3-70b-versatile");
    case AiProviderType::gemini: break;
    }
    return QStringLiteral("mis. gemini-2.5-pro");
}

// One custom model: a radio mark, the id and a delete button; a click picks it.
class CustomModelRow : public QWidget {
public:
    CustomModelRow(const QString &id, bool current, const QColor &accent, std::function<void()> onPick,
                   std::function<void()> onRemove, QWidget *parent)
        : QWidget(parent), m_onPick(std::move(onPick)) {
        setObjectName(QStringLiteral("customModelRow"));
        setProperty("modelId", id);
        setProperty("current", current);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
        const auto &c = AppTheme::colors();
        if (current)
            setStyleSheet(QStringLiteral("#customModelRow { background: %1; border-radius: 8px; }")
                              .arg(AppTheme::css(AppTheme::withOpacity(accent, 0.10))));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 4, 4);
        row->setSpacing(8);
        auto *mark = new QLabel(this);
        mark->setPixmap(
            MaterialIcons::pixmap(current ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                                  current ? accent : c.onSurfaceVariant, 16, devicePixelRatioF()));
        row->addWidget(mark);
        auto *name = new ElidedLabel(id, this);
        name->setObjectName(QStringLiteral("customModelName"));
        name->setFont(AppTheme::monospaceFont(9));
        Kit::setTextColor(name, c.onSurface);
        row->addWidget(name, 1);
        auto *del = new QToolButton(this);
        del->setObjectName(QStringLiteral("removeModel"));
        del->setAutoRaise(true);
        del->setToolTip(QStringLiteral("Hapus"));
        del->setIcon(MaterialIcons::icon(QStringLiteral("delete_outline"), c.onSurfaceVariant, 16));
        QObject::connect(del, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
        row->addWidget(del);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onPick) m_onPick();
    }

private:
    std::function<void()> m_onPick;
};

} // namespace

QStringList aiModelDropdownValues(const AiProviderConfig &config) { return config.availableModels() << kAiAddCustomModel; }

QString aiModelLabel(const QString &value) { return value == kAiAddCustomModel ? QStringLiteral("＋ Model custom…") : value; }

void fillAiModelDropdown(QComboBox *box, const AiProviderConfig &config, const QColor &accent, const QString &current) {
    const QSignalBlocker block(box);
    box->clear();
    for (const QString &value : aiModelDropdownValues(config)) {
        box->addItem(aiModelLabel(value), value);
        if (value == kAiAddCustomModel) {
            const int i = box->count() - 1;
            QFont bold = box->font();
            bold.setBold(true);
            box->setItemData(i, bold, Qt::FontRole);
            box->setItemData(i, accent, Qt::ForegroundRole);
        }
    }
    box->setCurrentIndex(box->findData(current));
}

QString aiModelShortLabel(const QString &value) {
    if (value == kAiAddCustomModel) return QStringLiteral("＋ Custom");
    const qsizetype slash = value.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? value.mid(slash + 1) : value;
}

QFuture<void> onAiModelChanged(QWidget *context, AiAssistantProvider &store, const std::optional<QString> &value) {
    if (!value) return async::ready();
    if (*value == kAiAddCustomModel) return showAiCustomModelDialog(context, store);
    return store.updateConfig(store.activeConfig().copyWith(std::nullopt, *value));
}

QFuture<void> showAiCustomModelDialog(QWidget *context, AiAssistantProvider &store) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto *dialog = new AiCustomModelDialog(store, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [promise] { promise->finish(); });
    QObject::connect(dialog, &QObject::destroyed, [promise] {
        if (!promise->future().isFinished()) promise->finish();
    });
    dialog->open();
    return promise->future();
}

AiCustomModelDialog::AiCustomModelDialog(AiAssistantProvider &store, QWidget *parent) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("aiCustomModelDialog"));
    setWindowTitle(QStringLiteral("Model Custom"));
    setFixedWidth(420);
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 14);
    col->setSpacing(10);

    auto *title = new QHBoxLayout;
    title->setSpacing(10);
    m_glyph = Kit::label(QString(), c.onSurface, 16, 700, this);
    m_glyph->setObjectName(QStringLiteral("customModelGlyph"));
    m_glyph->setFixedSize(30, 30);
    m_glyph->setAlignment(Qt::AlignCenter);
    title->addWidget(m_glyph);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(Kit::label(QStringLiteral("Model Custom"), c.onSurface, 15, 700, this));
    m_kindName = Kit::label(QString(), c.onSurfaceVariant, 11, 400, this);
    m_kindName->setObjectName(QStringLiteral("customModelKind"));
    titles->addWidget(m_kindName);
    title->addLayout(titles, 1);
    col->addLayout(title);

    auto *addRow = new QHBoxLayout;
    auto *fieldCol = new QVBoxLayout;
    fieldCol->setSpacing(2);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("customModelId"));
    m_field->setFont(AppTheme::monospaceFont(10));
    connect(m_field, &QLineEdit::returnPressed, this, &AiCustomModelDialog::add);
    fieldCol->addWidget(m_field);
    m_error = Kit::label(QString(), c.error, 11, 400, this);
    m_error->setObjectName(QStringLiteral("customModelError"));
    m_error->hide();
    fieldCol->addWidget(m_error);
    addRow->addLayout(fieldCol, 1);
    m_addButton = new QPushButton(MaterialIcons::icon(QStringLiteral("add"), Qt::white, 16), QStringLiteral("Tambah"), this);
    m_addButton->setObjectName(QStringLiteral("customModelAdd"));
    m_addButton->setAutoDefault(false);
    connect(m_addButton, &QPushButton::clicked, this, &AiCustomModelDialog::add);
    addRow->addWidget(m_addButton, 0, Qt::AlignTop);
    col->addLayout(addRow);
    auto *help = Kit::label(
        QStringLiteral("Ketik model ID persis seperti di dokumentasi provider. Model langsung dipakai setelah ditambahkan."),
        c.onSurfaceVariant, 11, 400, this);
    help->setWordWrap(true);
    col->addWidget(help);

    m_listBox = new QWidget(this);
    m_listLayout = new QVBoxLayout(m_listBox);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_listBox);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("Tutup"), this);
    close->setObjectName(QStringLiteral("customModelClose"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    col->addLayout(buttons);

    connect(&m_store, &Store::changed, this, &AiCustomModelDialog::rebuild);
    rebuild();
    m_field->setFocus();
}

QString AiCustomModelDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

void AiCustomModelDialog::add() {
    const QString id = m_field->text().trimmed();
    if (id.isEmpty()) {
        m_error->setText(QStringLiteral("Model ID tidak boleh kosong"));
        m_error->show();
        return;
    }
    const AiProviderConfig config = m_store.activeConfig();
    // A dialog closed while the save runs does nothing more once it is done.
    QPointer<AiCustomModelDialog> self(this);
    if (config.availableModels().contains(id)) {
        m_store.updateConfig(config.copyWith(std::nullopt, id)).then(this, [self] {
            if (self && self->isVisible()) self->accept();
        });
        return;
    }
    m_store.updateConfig(config.copyWith(std::nullopt, id, config.customModels + QStringList{id})).then(this, [self] {
        if (!self || !self->isVisible()) return;
        self->m_field->clear();
        self->m_error->clear();
        self->m_error->hide();
    });
}

void AiCustomModelDialog::pick(const QString &id) { m_store.updateConfig(m_store.activeConfig().copyWith(std::nullopt, id)); }

void AiCustomModelDialog::removeModel(const QString &id) {
    const AiProviderConfig config = m_store.activeConfig();
    QStringList rest = config.customModels;
    rest.removeAll(id);
    const QString model = config.model == id ? AiProviders::defaultModel(config.type) : config.model;
    m_store.updateConfig(config.copyWith(std::nullopt, model, rest));
}

void AiCustomModelDialog::rebuild() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_listLayout);
    const AiProviderConfig config = m_store.activeConfig();
    const QColor accent = QColor::fromRgba(config.accentColor());
    m_glyph->setText(AiProviders::glyph(config.type));
    m_glyph->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                               .arg(AppTheme::css(accent), AppTheme::css(AppTheme::withOpacity(accent, 0.12))));
    m_kindName->setText(AiProviders::displayName(config.type));
    m_field->setPlaceholderText(idHint(config.type));
    m_addButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px; "
                                              "padding: 6px 12px; font-weight: 600; }")
                                   .arg(AppTheme::css(accent)));
    m_listBox->setVisible(!config.customModels.isEmpty());
    if (config.customModels.isEmpty()) return;
    auto *heading =
        Kit::label(QStringLiteral("MODEL CUSTOM (%1)").arg(config.customModels.size()), c.onSurfaceVariant, 10, 700, m_listBox);
    heading->setObjectName(QStringLiteral("customModelHeading"));
    m_listLayout->addWidget(heading);
    auto *scroll = new QScrollArea(m_listBox);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (const QString &id : config.customModels)
        rows->addWidget(new CustomModelRow(
            id, id == config.model, accent, [this, id] { pick(id); }, [this, id] { removeModel(id); }, body));
    rows->addStretch();
    scroll->setWidget(body);
    // As tall as the rows, up to the limit; a scroll area alone would shrink to a row and a half.
    scroll->setFixedHeight(qMin(220, body->sizeHint().height()));
    m_listLayout->addWidget(scroll);
    if (isVisible()) adjustSize();
}
