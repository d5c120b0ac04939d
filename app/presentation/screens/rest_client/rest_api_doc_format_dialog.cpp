#include "presentation/screens/rest_client/rest_api_doc_format_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

namespace {

class FormatRow : public QWidget {
public:
    std::function<void()> onTap;
    using QWidget::QWidget;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && onTap) onTap();
    }
};

} // namespace

const QList<RestApiDocFormatDialog::Format> &RestApiDocFormatDialog::formats() {
    static const QList<Format> list{
        {QStringLiteral("openapi_json"), QStringLiteral("OpenAPI 3.0 — JSON"), QStringLiteral("Standar Swagger/OpenAPI (.json)"), QStringLiteral("data_object")},
        {QStringLiteral("openapi_yaml"), QStringLiteral("OpenAPI 3.0 — YAML"), QStringLiteral("Standar Swagger/OpenAPI (.yaml)"), QStringLiteral("list")},
        {QStringLiteral("markdown"), QStringLiteral("Markdown"), QStringLiteral("Dokumentasi rapi (GitHub/Notion) (.md)"), QStringLiteral("article")},
        {QStringLiteral("html"), QStringLiteral("HTML"), QStringLiteral("Halaman standalone siap dibuka (.html)"), QStringLiteral("language")},
    };
    return list;
}

RestApiDocFormatDialog::RestApiDocFormatDialog(QWidget *host, std::function<void(std::optional<QString>)> answer)
    : CardDialog(host, 444, QStringLiteral("restApiDocFormatDialog")), m_answer(std::move(answer)) {
    setTitle(QStringLiteral("schema"), QStringLiteral("Export API Docs"), RestStyle::kAccent);
    for (const Format &f : formats()) {
        auto *row = new FormatRow;
        row->setObjectName(QStringLiteral("restDocFormat_") + f.key);
        row->setAttribute(Qt::WA_StyledBackground);
        row->setCursor(Qt::PointingHandCursor);
        row->setFixedWidth(380);
        row->onTap = [this, key = f.key] { QTimer::singleShot(0, this, [this, key] { select(key); }); };
        content()->addWidget(row, 0, Qt::AlignHCenter);
        m_rows << row;
    }
    auto *cancel = Kit::textButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("restDocFormatCancel"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    auto *exportButton = Kit::filledButton(RestStyle::kAccent, QStringLiteral("file_download"), QStringLiteral("Export"));
    exportButton->setObjectName(QStringLiteral("restDocFormatExport"));
    connect(exportButton, &QPushButton::clicked, this, &RestApiDocFormatDialog::confirm);
    actions()->addStretch(1);
    actions()->addWidget(cancel);
    actions()->addWidget(exportButton);
    // Any close without Export answers nothing.
    connect(this, &ModalOverlay::closed, this, [this] {
        if (auto answer = std::exchange(m_answer, nullptr)) answer(std::nullopt);
    });
    restyleRows();
}

void RestApiDocFormatDialog::select(const QString &key) {
    m_selected = key;
    restyleRows();
}

void RestApiDocFormatDialog::confirm() {
    const auto answer = std::exchange(m_answer, nullptr);
    const QString key = m_selected;
    close();
    if (answer) answer(key);
}

void RestApiDocFormatDialog::restyleRows() {
    const auto &c = AppTheme::colors();
    for (int i = 0; i < m_rows.size(); ++i) {
        QWidget *row = m_rows[i];
        const Format &f = formats()[i];
        const bool on = f.key == m_selected;
        delete row->layout();
        for (QWidget *child : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) delete child;
        row->setProperty("marked", on);
        row->setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 10px; }")
                               .arg(row->objectName(), AppTheme::css(on ? AppTheme::withAlpha(RestStyle::kAccent, 0.08) : QColor(Qt::transparent)),
                                    on ? QStringLiteral("2") : QStringLiteral("1"),
                                    AppTheme::css(on ? RestStyle::kAccent : c.outlineVariant)));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(10);
        h->addWidget(Kit::iconLabel(f.icon, on ? RestStyle::kAccent : c.onSurfaceVariant, 22, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Kit::label(f.title, on ? RestStyle::kAccent : c.onSurface, 13, QFont::DemiBold, row));
        texts->addWidget(Kit::label(f.description, c.onSurfaceVariant, 11, QFont::Normal, row));
        h->addLayout(texts, 1);
        h->addWidget(Kit::iconLabel(on ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                                    on ? RestStyle::kAccent : c.onSurfaceVariant, 20, row));
    }
}
