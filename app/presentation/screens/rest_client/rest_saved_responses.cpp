#include "presentation/screens/rest_client/rest_saved_responses.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/utils/async.h"
#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/api_workspace/saved_response_storage.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/rest_client/rest_tree_host.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

QColor chipColor(int status) {
    return status >= 200 && status <= 299 ? RestStyle::kGreen : AppTheme::colors().error;
}

QLabel *statusChip(int status, QWidget *parent = nullptr) {
    Kit::BadgeLook look;
    look.tint = 0.15;
    return Kit::badge(QString::number(status), chipColor(status), 10, QFont::Bold, look, parent);
}

// The path of a text parsed as a URL; a text that does not parse is its own path (or, for a
// stored URL, the empty path).
std::optional<QString> pathOf(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url.path();
}

class SavedRowHead : public QWidget {
public:
    SavedRowHead(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

QString RestSavedResponses::relativeTime(const QDateTime &then, const QDateTime &now) {
    const qint64 seconds = then.secsTo(now);
    if (seconds < 60) return tr_("rest_just_now");
    if (seconds < 3600) return QString::number(seconds / 60) + tr_("rest_minutes_ago");
    if (seconds < 86400) return QString::number(seconds / 3600) + tr_("rest_hours_ago");
    return QString::number(seconds / 86400) + tr_("rest_days_ago");
}

QString RestSavedResponses::defaultName(int statusCode) {
    return QString::number(statusCode) + QLatin1Char(' ') + RestResponseText::httpStatusText(statusCode);
}

std::optional<ApiRequest> RestSavedResponses::preselect(const ApiWorkspaceProvider &store, const QString &urlText) {
    const QString path = pathOf(urlText).value_or(urlText);
    for (const ApiCollection &collection : store.collections()) {
        for (const ApiRequest &r : store.requestsOf(collection.id)) {
            const QString own = pathOf(r.url).value_or(QString());
            if (r.url.contains(path) || path.contains(own)) return r;
        }
    }
    return std::nullopt;
}

QLabel *RestSavedResponses::methodBadge(const QString &method, QWidget *parent) {
    Kit::BadgeLook look;
    look.tint = 0.15;
    return Kit::badge(method, RestStyle::methodColor(method), 9, QFont::Bold, look, parent);
}

QWidget *RestSavedResponses::buildSection(RestTreeHost *screen, bool &open) {
    RestClientState &state = screen->state();
    if (state.savedResponses.isEmpty()) return nullptr;
    const auto &c = AppTheme::colors();
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("restSavedSection"));
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    RestHostRef guard(screen);
    bool *openFlag = &open;
    auto *head = new SavedRowHead(
        [guard, openFlag] {
            if (!guard) return;
            *openFlag = !*openFlag;
            QTimer::singleShot(0, guard.widget(), [guard] {
                if (guard) guard->state().notify();
            });
        },
        section);
    head->setObjectName(QStringLiteral("restSavedSectionHead"));
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(12, 6, 12, 6);
    h->setSpacing(8);
    h->addWidget(Kit::iconLabel(open ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), c.onSurfaceVariant, 16));
    h->addWidget(Kit::iconLabel(QStringLiteral("bookmark"), RestStyle::kGreen, 16));
    auto *title = Kit::caption(QStringLiteral("SAVED RESPONSES  (%1)").arg(state.savedResponses.size()), c.onSurfaceVariant, 11, QFont::Bold,
                               0.8, head);
    title->setObjectName(QStringLiteral("restSavedSectionTitle"));
    h->addWidget(title, 1);
    col->addWidget(head);
    if (!open) return section;

    auto *scroll = new QScrollArea(section);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(260);
    auto *inner = new QWidget;
    auto *rows = new QVBoxLayout(inner);
    rows->setContentsMargins(8, 0, 8, 6);
    rows->setSpacing(2);
    for (const SavedResponse &saved : state.savedResponses) {
        const bool expanded = state.expandedSavedIds.contains(saved.id);
        const QString id = saved.id;
        auto *tile = new QWidget(inner);
        const QString name = QStringLiteral("restSavedRow_") + id;
        tile->setObjectName(name);
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                                .arg(name, css(expanded ? withOpacity(c.primaryContainer, 0.5) : QColor(Qt::transparent))));
        auto *tcol = new QVBoxLayout(tile);
        tcol->setContentsMargins(6, 2, 6, 2);
        auto *line = new SavedRowHead(
            [guard, id] {
                if (!guard) return;
                QSet<QString> &set = guard->state().expandedSavedIds;
                if (!set.remove(id)) set.insert(id);
                QTimer::singleShot(0, guard.widget(), [guard] {
                    if (guard) guard->state().notify();
                });
            },
            tile);
        auto *lh = new QHBoxLayout(line);
        lh->setContentsMargins(0, 2, 0, 2);
        lh->setSpacing(6);
        lh->addWidget(Kit::iconLabel(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), c.onSurfaceVariant, 16));
        lh->addWidget(methodBadge(saved.method, line));
        auto *n = Kit::label(saved.name, c.onSurface, 12, QFont::Normal, line);
        n->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        lh->addWidget(n, 1);
        lh->addWidget(statusChip(saved.statusCode, line));
        const QString formatted = RestResponseText::formatResponse(saved.responseBody);
        auto *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, QString(), 14, line);
        copy->setObjectName(QStringLiteral("restSavedCopy"));
        QObject::connect(copy, &QPushButton::clicked, line, [guard, formatted] {
            QApplication::clipboard()->setText(formatted);
            if (guard) FloatingMessage::show(guard.widget(), tr_("rest_copied"), 1000);
        });
        lh->addWidget(copy);
        auto *del = Kit::iconButton(QStringLiteral("delete_outline"), c.error, QString(), 14, line);
        del->setObjectName(QStringLiteral("restSavedDelete"));
        QObject::connect(del, &QPushButton::clicked, line, [guard, id] {
            SavedResponseStorage::remove(id).then(qApp, [guard, id] {
                if (!guard) return;
                guard->reloadSavedResponses().then(guard.widget(), [guard, id] {
                    if (guard) guard->state().expandedSavedIds.remove(id);
                });
            });
        });
        lh->addWidget(del);
        tcol->addWidget(line);
        if (expanded) {
            auto *panel = new QWidget(tile);
            auto *pcol = new QVBoxLayout(panel);
            pcol->setContentsMargins(22, 2, 4, 6);
            pcol->setSpacing(4);
            auto *url = Kit::label(saved.url, c.onSurfaceVariant, AppTheme::monospaceFont(8.5), panel);
            url->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            pcol->addWidget(url);
            pcol->addWidget(Kit::label(QString::number(saved.responseTimeMs) + QStringLiteral(" ms  ·  ") + tr_("rest_saved") + QLatin1Char(' ') +
                                           relativeTime(saved.savedAt.time),
                                       c.onSurfaceVariant, 10, QFont::Normal, panel));
            auto *preview = new QLabel(formatted);
            preview->setObjectName(QStringLiteral("restSavedPreview"));
            preview->setFont(AppTheme::monospaceFont(9));
            preview->setTextFormat(Qt::PlainText);
            preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
            preview->setAlignment(Qt::AlignTop | Qt::AlignLeft);
            auto *box = new QScrollArea(panel);
            box->setWidget(preview);
            box->setWidgetResizable(true);
            box->setMaximumHeight(200);
            pcol->addWidget(box);
            auto *copyAll = Kit::textButton(QStringLiteral("Copy Response"));
            Kit::setButtonIcon(copyAll, QStringLiteral("content_copy"), c.primary, 14);
            QObject::connect(copyAll, &QPushButton::clicked, panel, [guard, formatted] {
                QApplication::clipboard()->setText(formatted);
                if (guard) FloatingMessage::show(guard.widget(), tr_("rest_copied_to_clipboard"), 1000);
            });
            pcol->addWidget(copyAll, 0, Qt::AlignLeft);
            tcol->addWidget(panel);
        }
        rows->addWidget(tile);
    }
    scroll->setWidget(inner);
    col->addWidget(scroll);
    return section;
}

// ---- the dialog ----

RestSaveExampleDialog::RestSaveExampleDialog(RestTreeHost *screen, ApiWorkspaceProvider &store, const QString &urlText,
                                             const QString &method, const RestResponse &response, int responseTimeMs)
    : CardDialog(screen->hostWidget(), 360, QStringLiteral("restSaveExampleDialog")), m_screen(screen), m_store(store), m_url(urlText.trimmed()),
      m_method(method), m_response(response), m_timeMs(responseTimeMs), m_defaultName(RestSavedResponses::defaultName(response.statusCode)) {
    const auto &c = AppTheme::colors();
    setTitle(QStringLiteral("save"), QStringLiteral("Save as Example"), RestStyle::kGreen);
    setEnterConfirms(false);
    const auto match = RestSavedResponses::preselect(store, m_url);
    const QList<ApiCollection> collections = store.collections();
    if (match) {
        m_collectionId = match->collectionId;
        m_requestId = match->id;
    } else if (!collections.isEmpty()) {
        m_collectionId = collections.first().id;
    }

    auto *summary = new QWidget;
    summary->setObjectName(QStringLiteral("restExampleSummary"));
    summary->setAttribute(Qt::WA_StyledBackground);
    summary->setStyleSheet(QStringLiteral("#restExampleSummary { background: %1; border-radius: 8px; }").arg(css(c.surfaceContainer)));
    auto *sh = new QHBoxLayout(summary);
    sh->setContentsMargins(10, 8, 10, 8);
    sh->addWidget(RestSavedResponses::methodBadge(method, summary));
    auto *url = Kit::label(m_url, c.onSurface, AppTheme::monospaceFont(9), summary);
    url->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sh->addWidget(url, 1);
    sh->addWidget(statusChip(response.statusCode, summary));
    content()->addWidget(summary);

    content()->addWidget(Kit::label(tr_("rest_example_name"), c.onSurfaceVariant, 12));
    m_name = new QLineEdit(m_defaultName);
    m_name->setObjectName(QStringLiteral("restExampleName"));
    m_name->setPlaceholderText(QStringLiteral("200 OK, 404 Not Found, ..."));
    m_name->setStyleSheet(RestStyle::fieldStyle());
    content()->addWidget(m_name);

    if (collections.isEmpty()) {
        auto *hint = Kit::paragraph(tr_("rest_create_collection_first"), c.onSurfaceVariant, 12);
        hint->setObjectName(QStringLiteral("restExampleNoCollection"));
        content()->addWidget(hint);
    } else {
        content()->addWidget(Kit::label(QStringLiteral("Collection"), c.onSurfaceVariant, 12));
        m_collections = new QComboBox;
        m_collections->setObjectName(QStringLiteral("restExampleCollection"));
        m_collections->setStyleSheet(RestStyle::comboStyle());
        for (const ApiCollection &col : collections) m_collections->addItem(col.name, col.id);
        m_collections->setCurrentIndex(qMax(0, m_collections->findData(*m_collectionId)));
        connect(m_collections, &QComboBox::activated, this, [this](int i) { chooseCollection(m_collections->itemData(i).toString()); });
        content()->addWidget(m_collections);
        m_requestLabel = Kit::label(tr_("rest_save_under_request"), c.onSurfaceVariant, 12);
        content()->addWidget(m_requestLabel);
        m_requests = new QComboBox;
        m_requests->setObjectName(QStringLiteral("restExampleRequest"));
        m_requests->setStyleSheet(RestStyle::comboStyle());
        connect(m_requests, &QComboBox::activated, this, [this](int i) {
            const QString id = m_requests->itemData(i).toString();
            chooseRequest(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
        });
        content()->addWidget(m_requests);
        fillRequests();
    }

    auto *cancel = Kit::textButton(tr_("rest_cancel"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_save = Kit::filledButton(RestStyle::kGreen, QStringLiteral("save"), QStringLiteral("Save as Example"));
    m_save->setObjectName(QStringLiteral("restExampleSave"));
    m_save->setEnabled(m_collectionId.has_value());
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    actions()->addStretch(1);
    actions()->addWidget(cancel);
    actions()->addWidget(m_save);
    QTimer::singleShot(0, m_name, [f = m_name] {
        f->setFocus();
        f->selectAll();
    });
}

void RestSaveExampleDialog::chooseCollection(const QString &collectionId) {
    m_collectionId = collectionId;
    m_requestId.reset();
    if (m_collections) m_collections->setCurrentIndex(qMax(0, m_collections->findData(collectionId)));
    fillRequests();
    m_save->setEnabled(true);
}

void RestSaveExampleDialog::chooseRequest(const std::optional<QString> &requestId) {
    m_requestId = requestId;
    if (m_requests) m_requests->setCurrentIndex(qMax(0, m_requests->findData(requestId.value_or(QString()))));
}

void RestSaveExampleDialog::fillRequests() {
    if (!m_requests) return;
    m_requests->clear();
    const QList<ApiRequest> requests = m_collectionId ? m_store.requestsOf(*m_collectionId) : QList<ApiRequest>();
    m_requests->addItem(tr_("rest_choose_request"), QString());
    for (const ApiRequest &r : requests) m_requests->addItem(r.method + QStringLiteral("  ") + r.name, r.id);
    m_requests->setCurrentIndex(qMax(0, m_requests->findData(m_requestId.value_or(QString()))));
    const bool any = !requests.isEmpty();
    m_requests->setVisible(any);
    m_requestLabel->setVisible(any);
}

QFuture<void> RestSaveExampleDialog::save() {
    if (!m_collectionId) return async::ready();
    QString name = m_name->text().trimmed();
    if (name.isEmpty()) name = m_defaultName;
    SavedResponse record;
    record.id = QString::number(QDateTime::currentMSecsSinceEpoch());
    record.name = name;
    record.method = m_method;
    record.url = m_url;
    record.statusCode = m_response.statusCode;
    record.responseBody = m_response.bodyText;
    record.headers = m_response.headers;
    record.responseTimeMs = m_timeMs;
    record.savedAt = ApiTime::now();
    record.requestId = m_requestId;
    record.collectionId = m_collectionId;
    const bool underRequest = m_requestId.has_value();
    QPointer<RestSaveExampleDialog> self(this);
    RestHostRef screen(m_screen);
    m_save->setEnabled(false);
    return SavedResponseStorage::add(record)
        .then(qApp,
              [screen] {
                  return screen ? screen->reloadSavedResponses() : async::ready();
              })
        .unwrap()
        .then(qApp, [self, screen, name, underRequest] {
            if (!screen) return;
            if (self) self->close();
            const QString text = underRequest ? QStringLiteral("✓ ") + tr_("rest_saved_as") + QStringLiteral(" \"") + name +
                                                    QStringLiteral("\" ") + tr_("rest_under_request")
                                              : QStringLiteral("✓ Response \"") + name + QStringLiteral("\" ") + tr_("rest_saved");
            FloatingMessage::show(screen.widget(), text, 3000, RestStyle::kGreen);
        });
}
