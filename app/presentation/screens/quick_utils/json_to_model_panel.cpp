#include "presentation/screens/quick_utils/json_to_model_panel.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/quick_utils/quick_panel_parts.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

namespace QuickUtils {

JsonToModelPanel::JsonToModelPanel(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *body = panelColumn(this, QStringLiteral("jsonToModelPanel"), QStringLiteral("JSON → Model"), tr_("qu_json_model_subtitle"));
    const auto &c = AppTheme::colors();
    m_input = panelInput(QStringLiteral("jsonModelInput"),
                         QStringLiteral("{\n  \"id\": 1,\n  \"name\": \"Zora\",\n  \"active\": true\n}"), 8);
    m_input->setMinimumHeight(QFontMetrics(m_input->font()).lineSpacing() * 6 + 20);
    body->addWidget(m_input);

    auto *row = new QHBoxLayout;
    auto *rootCol = new QVBoxLayout;
    rootCol->setSpacing(2);
    rootCol->addWidget(Kit::label(tr_("qu_json_root_class"), c.secondaryText, 12));
    m_root = new QLineEdit(QStringLiteral("RootModel"));
    m_root->setObjectName(QStringLiteral("jsonModelRoot"));
    rootCol->addWidget(m_root);
    row->addLayout(rootCol, 1);
    m_language = new QComboBox;
    m_language->setObjectName(QStringLiteral("jsonModelLanguage"));
    m_language->addItems(JsonModel::languages());
    row->addWidget(m_language, 1, Qt::AlignBottom);
    body->addLayout(row);
    const QString fieldCss = QStringLiteral("background:%1;color:%2;border:1px solid %3;border-radius:8px;padding:5px 8px;")
                                 .arg(AppTheme::css(c.inputFill), AppTheme::css(c.mainText), AppTheme::css(c.inputBorder));
    m_root->setStyleSheet(QStringLiteral("QLineEdit{") + fieldCss + QLatin1Char('}'));
    m_language->setStyleSheet(QStringLiteral("QComboBox{") + fieldCss + QLatin1Char('}'));
    connect(m_language, &QComboBox::currentTextChanged, this, [this] {
        if (!m_input->toPlainText().trimmed().isEmpty()) generate();
    });

    auto *gen = Kit::filledButton(QColor(kJsonModelAccent), QStringLiteral("auto_awesome"), QStringLiteral("Generate"));
    gen->setObjectName(QStringLiteral("jsonModelGenerate"));
    connect(gen, &QPushButton::clicked, this, &JsonToModelPanel::generate);
    body->addWidget(gen);

    m_error = panelErrorBox(QStringLiteral("jsonModelError"));
    body->addWidget(m_error);

    QVBoxLayout *inner = nullptr;
    m_box = panelBox(QStringLiteral("jsonModelOutputBox"), &inner);
    auto *head = new QHBoxLayout;
    m_header = Kit::label(QString(), c.secondaryText, 12);
    m_header->setObjectName(QStringLiteral("jsonModelHeader"));
    head->addWidget(m_header);
    head->addStretch();
    auto *copy = Kit::textButton(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("jsonModelCopy"));
    Kit::setButtonIcon(copy, QStringLiteral("content_copy"), c.primary);
    connect(copy, &QPushButton::clicked, this, [this] { copyToClipboard(this, m_generated.output); });
    head->addWidget(copy);
    inner->addLayout(head);
    m_output = panelValueLabel(QString());
    m_output->setObjectName(QStringLiteral("jsonModelOutput"));
    inner->addWidget(m_output);
    m_box->hide();
    body->addWidget(m_box);
    body->addStretch();
}

QString JsonToModelPanel::header() const { return m_header->text(); }

void JsonToModelPanel::generate() {
    const QString language = m_language->currentText().isEmpty() ? QStringLiteral("Dart") : m_language->currentText();
    m_generated = JsonModel::generate(m_input->toPlainText(), m_root->text(), language);
    setPanelError(m_error, m_generated.error);
    m_header->setText(JsonModel::headerText(m_generated, language));
    m_output->setText(m_generated.output);
    m_box->setVisible(!m_generated.output.isEmpty());
}

} // namespace QuickUtils
