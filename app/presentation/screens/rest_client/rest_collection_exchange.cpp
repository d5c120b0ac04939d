#include "presentation/screens/rest_client/rest_collection_exchange.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/api_workspace/collection_share_service.h"
#include "domain/services/api_workspace/rest_api_doc_service.h"
#include "domain/services/api_workspace/saved_response_storage.h"
#include "domain/services/db/service_threads.h"
#include "domain/services/rest_client/postman_collection.h"
#include "platform/durable_file.h"
#include "platform/url_launcher.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/rest_client/rest_api_doc_format_dialog.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/screens/api_mock_server/api_mock_server_screen.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/route_stack.h"
#include "utils/api_doc_generator.h"

namespace RestCollectionExchange {

namespace {

const QColor kIndigo{0x63, 0x66, 0xF1};
const QColor kSky{0x0E, 0xA5, 0xE9};

QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }
QString lastPart(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString failureText(const std::exception &e) {
    if (const auto *app = dynamic_cast<const AppException *>(&e)) return app->message();
    return QString::fromUtf8(e.what());
}

// One document to save: asked where, written through DurableFile off the UI thread, then the
// message. `done` receives the written path, `failed` the failure's text.
struct SaveJob {
    QString title;
    QString suggestedName;
    QString extension;
    QByteArray bytes;
};

QFuture<void> saveDocument(QWidget *anchor, const SaveJob &job, std::function<void(QWidget *, const QString &)> done,
                           std::function<void(QWidget *, const QString &)> failed) {
    auto finished = async::startedPromise<void>();
    const QPointer<QWidget> guard(anchor);
    const auto fail = [guard, failed, finished](const QString &why) {
        if (guard) failed(guard, why);
        finished->finish();
    };
    FilePicker::Options options;
    options.filter = QStringLiteral("%1 (*.%1)").arg(job.extension);
    options.startIn = job.suggestedName;
    const QByteArray bytes = job.bytes;
    FilePicker::saveFile(anchor, job.title, options)
        .then(qApp,
              [guard, bytes, done, fail, finished](const std::optional<QString> &path) {
                  if (!path) return finished->finish();
                  const QString target = *path;
                  ServiceThreads::run<void>([target, bytes] {
                      QString why;
                      if (!DurableFile::write(target, bytes, &why)) throw AppException(why);
                  })
                      .then(qApp,
                            [guard, target, done, finished] {
                                if (guard) done(guard, target);
                                finished->finish();
                            })
                      .onFailed(qApp, [fail](const std::exception &e) { fail(failureText(e)); })
                      .onFailed(qApp, [fail] { fail(QStringLiteral("the file could not be written")); });
              })
        .onFailed(qApp, [fail](const std::exception &e) { fail(failureText(e)); })
        .onFailed(qApp, [fail] { fail(QStringLiteral("the dialog could not open")); });
    return finished->future();
}

void openFile(const QString &path) {
    try {
        UrlLauncher::open(QUrl::fromLocalFile(path));
    } catch (const AppException &) {
        // The outcome of opening is not reported.
    }
}

// The message of a saved document: stays until dismissed, with "Open".
void savedMessage(QWidget *anchor, const QString &text, const QColor &color, const QString &icon, const QString &path) {
    FloatingMessage::show(anchor, text, 0, color, FloatingMessage::LeadingIcon{icon, {}},
                          FloatingMessage::Action{tr_("rest_open"), [path] { openFile(path); }});
}

void errorMessage(QWidget *anchor, const QString &text) { FloatingMessage::show(anchor, text, 4000, AppTheme::colors().error); }

QList<Json> jsonOf(const auto &records) {
    QList<Json> out;
    for (const auto &r : records) out << r.toJson();
    return out;
}

} // namespace

QList<ApiRequest> docRequests(const ApiWorkspaceProvider &store, const QString &collectionId) {
    QList<ApiRequest> out;
    for (const ApiRequest &r : store.requests())
        if (r.collectionId == collectionId) out << r;
    return out;
}

QList<ApiFolder> docFolders(const ApiWorkspaceProvider &store, const QString &collectionId) {
    QList<ApiFolder> top = store.foldersOf(collectionId);
    QList<ApiFolder> out = top;
    for (const ApiFolder &f : top) out << store.subFoldersOf(f.id);
    return out;
}

QList<SavedResponse> examplesOf(const QList<SavedResponse> &all, const QList<ApiRequest> &requests) {
    QSet<QString> ids;
    for (const ApiRequest &r : requests) ids.insert(r.id);
    QList<SavedResponse> out;
    for (const SavedResponse &s : all)
        if (s.requestId && ids.contains(*s.requestId)) out << s;
    return out;
}

namespace {

// The bundle goes up behind a progress card that cannot be dismissed and is always closed.
void upload(QWidget *anchor, const Json &bundle, const QString &name, const QList<CollectionShareService::Replaced> &replaced,
            std::shared_ptr<QPromise<void>> finished) {
    auto *progress = new CardDialog(anchor, 300, QStringLiteral("restShareProgress"));
    progress->setDismissible(false);
    auto *row = new QWidget;
    auto *v = new QVBoxLayout(row);
    v->setContentsMargins(0, 8, 0, 8);
    v->setSpacing(16);
    v->addWidget(new BusySpinner(28, RestStyle::kGreen, row), 0, Qt::AlignHCenter);
    v->addWidget(Kit::label(tr_("rest_uploading_collection"), AppTheme::colors().onSurface, 13, QFont::Normal, row), 0, Qt::AlignHCenter);
    progress->content()->addWidget(row);
    progress->open();
    const QPointer<CardDialog> progressGuard(progress);
    const QPointer<QWidget> guard(anchor);

    // Closed before any outcome is shown, however early the upload ends.
    const auto closeProgress = [progressGuard] {
        if (progressGuard) progressGuard->close();
    };
    QFuture<QString> sent;
    try {
        sent = CollectionShareService::uploadToPublicPaste(CollectionShareService::encodeBundle(bundle));
    } catch (const std::exception &e) {
        sent = async::failed<QString>(AppException(failureText(e)));
    }
    const auto fail = [guard, closeProgress, finished](const QString &why) {
        closeProgress();
        if (guard) errorMessage(guard, tr_("rest_share_failed") + QStringLiteral(": ") + why);
        finished->finish();
    };
    sent.then(qApp,
              [guard, closeProgress, finished, name, replaced](const QString &url) {
                  closeProgress();
                  if (guard) showShareResult(guard, url, name, replaced);
                  finished->finish();
              })
        .onFailed(qApp, [fail](const std::exception &e) { fail(failureText(e)); })
        .onFailed(qApp, [fail] { fail(QStringLiteral("upload failed")); });
}

// The list of what is replaced, before anything leaves: Cancel ends the share.
void review(QWidget *anchor, const Json &bundle, const QString &name, const QList<CollectionShareService::Replaced> &replaced,
            std::shared_ptr<QPromise<void>> finished) {
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(anchor, 520, QStringLiteral("restShareReview"));
    dialog->setTitle(QStringLiteral("key_off"), tr_("rest_share_review_title"), RestStyle::kGreen);
    dialog->content()->addWidget(Kit::paragraph(tr_("rest_share_review_intro"), c.onSurface, 13));
    for (const auto &r : replaced) {
        auto *line = Kit::paragraph(RestCollectionExchange::replacedText(r), c.onSurfaceVariant, 12);
        line->setObjectName(QStringLiteral("restShareReplaced"));
        line->setFont(AppTheme::monospaceFont(10));
        dialog->content()->addWidget(line);
    }
    auto *cancel = Kit::textButton(tr_("rest_cancel"));
    cancel->setObjectName(QStringLiteral("restShareCancel"));
    auto *confirm = Kit::filledButton(RestStyle::kGreen, QStringLiteral("share"), tr_("rest_share_confirm"));
    confirm->setObjectName(QStringLiteral("restShareConfirm"));
    auto confirmed = std::make_shared<bool>(false);
    const QPointer<QWidget> guard(anchor);
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, confirmed] {
        *confirmed = true;
        dialog->close();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    // Every way of closing but the confirming button is a Cancel.
    QObject::connect(dialog, &ModalOverlay::closed, qApp, [guard, bundle, name, replaced, finished, confirmed] {
        if (*confirmed && guard) return upload(guard, bundle, name, replaced, finished);
        finished->finish();
    });
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(confirm);
    dialog->open();
}

QString placeText(CollectionShareService::Replaced::Place place) {
    using Place = CollectionShareService::Replaced::Place;
    switch (place) {
    case Place::header: return tr_("rest_share_place_header");
    case Place::query: return tr_("rest_share_place_query");
    case Place::body: return tr_("rest_share_place_body");
    case Place::urlUser: return tr_("rest_share_place_url_user");
    case Place::urlPassword: return tr_("rest_share_place_url_password");
    case Place::auth: return tr_("rest_share_place_auth");
    }
    return {};
}

} // namespace

QString replacedText(const CollectionShareService::Replaced &r) {
    const bool url = r.place == CollectionShareService::Replaced::Place::urlUser ||
                     r.place == CollectionShareService::Replaced::Place::urlPassword;
    return r.request + QStringLiteral(" · ") + placeText(r.place) + (url ? QString() : QLatin1Char(' ') + r.key) +
           QStringLiteral(" → {{") + r.variable + QStringLiteral("}}");
}

QFuture<void> share(QWidget *anchor, ApiWorkspaceProvider &store, const ApiCollection &collection) {
    QList<ApiFolder> folders;
    for (const ApiFolder &f : store.allFolders())
        if (f.collectionId == collection.id) folders << f;
    const QList<ApiRequest> requests = docRequests(store, collection.id);
    auto finished = async::startedPromise<void>();
    QList<CollectionShareService::Replaced> replaced;
    Json bundle;
    try {
        bundle = CollectionShareService::buildBundle(collection.toJson(), jsonOf(folders), jsonOf(requests), nullptr, &replaced);
    } catch (const std::exception &e) {
        errorMessage(anchor, tr_("rest_share_failed") + QStringLiteral(": ") + failureText(e));
        finished->finish();
        return finished->future();
    }
    if (replaced.isEmpty())
        upload(anchor, bundle, collection.name, replaced, finished);
    else
        review(anchor, bundle, collection.name, replaced, finished);
    return finished->future();
}

void showShareResult(QWidget *anchor, const QString &url, const QString &collectionName,
                     const QList<CollectionShareService::Replaced> &replaced) {
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(anchor, 460, QStringLiteral("restShareResult"));
    dialog->setTitle(QStringLiteral("share"), tr_("rest_collection_ready_share"), RestStyle::kGreen);
    dialog->content()->addWidget(Kit::paragraph(tr_("rest_collection") + QLatin1Char(' ') + quoted(collectionName) + QLatin1Char(' ') +
                                                    tr_("rest_upload_success"),
                                                c.onSurface, 13));
    dialog->content()->addSpacing(4);
    dialog->content()->addWidget(Kit::label(tr_("rest_share_url_label"), c.onSurfaceVariant, 11));
    auto *link = new QLabel(url);
    link->setObjectName(QStringLiteral("restShareUrl"));
    link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    link->setWordWrap(true);
    link->setFont(AppTheme::monospaceFont(10));
    link->setStyleSheet(QStringLiteral("#restShareUrl { color: %1; border: 1px solid %2; border-radius: 8px; padding: 8px; }")
                            .arg(AppTheme::css(RestStyle::kGreen), AppTheme::css(AppTheme::withAlpha(RestStyle::kGreen, 0.4))));
    dialog->content()->addWidget(link);
    dialog->content()->addWidget(Kit::paragraph(tr_("rest_paste_url_hint"), c.onSurfaceVariant, 12));
    auto *note = Kit::paragraph(shareNote(replaced), c.onSurfaceVariant, 11);
    note->setObjectName(QStringLiteral("restShareCredentialsNote"));
    dialog->content()->addWidget(note);
    auto *close = Kit::textButton(tr_("rest_close"));
    close->setObjectName(QStringLiteral("restShareClose"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QWidget::close);
    auto *copy = Kit::filledButton(RestStyle::kGreen, QStringLiteral("content_copy"), QStringLiteral("Copy URL"));
    copy->setObjectName(QStringLiteral("restShareCopy"));
    const QPointer<QWidget> guard(anchor);
    QObject::connect(copy, &QPushButton::clicked, dialog, [dialog, url, guard] {
        QGuiApplication::clipboard()->setText(url);
        dialog->close();
        if (guard) FloatingMessage::show(guard, tr_("rest_url_copied"), 2000, RestStyle::kGreen);
    });
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(close);
    dialog->actions()->addWidget(copy);
    dialog->open();
}

QString shareNote(const QList<CollectionShareService::Replaced> &replaced) {
    if (replaced.isEmpty()) return tr_("rest_share_nothing_found");
    constexpr int kNamed = 10; // the review listed every one
    QStringList named;
    for (const auto &r : replaced.mid(0, kNamed)) named << replacedText(r);
    QString text = trCount_(replaced.size(), "rest_share_replaced") + QLatin1Char(' ') + named.join(QStringLiteral("; "));
    if (replaced.size() > kNamed) text += QStringLiteral("; ") + tr_("rest_share_and_more").arg(replaced.size() - kNamed);
    return text;
}

QFuture<void> exportPostman(QWidget *anchor, ApiWorkspaceProvider &store, const ApiCollection &collection) {
    // The import keeps a collection's variables as an environment of the collection's name.
    QList<EnvVariable> variables;
    for (const ApiEnvironment &env : store.environments())
        if (env.name == collection.name) variables = env.variables;
    const Json file = PostmanCollection::collectionFile(collection, store.allFolders(), store.requests(), true, {}, variables);
    SaveJob job;
    job.title = QStringLiteral("Export: ") + collection.name;
    job.suggestedName = PostmanCollection::fileNameBase(collection.name) + QLatin1Char('_') +
                        PostmanCollection::fileTimeStamp(QDateTime::currentDateTime()) + QStringLiteral(".json");
    job.extension = QStringLiteral("json");
    job.bytes = QByteArray::fromStdString(file.dump(2, ' ', false, Json::error_handler_t::replace));
    const QString name = collection.name;
    return saveDocument(
        anchor, job,
        [name](QWidget *a, const QString &path) {
            FloatingMessage::show(a, quoted(name) + QLatin1Char(' ') + tr_("rest_exported_to") + QLatin1Char(' ') + lastPart(path), 3000,
                                  RestStyle::kGreen, FloatingMessage::LeadingIcon{QStringLiteral("check_circle"), {}});
        },
        [](QWidget *a, const QString &why) { errorMessage(a, tr_("rest_export_failed") + QStringLiteral(": ") + why); });
}

QFuture<void> exportApiDocs(QWidget *anchor, ApiWorkspaceProvider &store, const ApiCollection &collection) {
    auto finished = async::startedPromise<void>();
    const QPointer<QWidget> guard(anchor);
    ApiWorkspaceProvider *storePtr = &store;
    auto *dialog = new RestApiDocFormatDialog(anchor, [guard, storePtr, collection, finished](std::optional<QString> format) {
        if (!format || !guard) return finished->finish();
        const QList<ApiRequest> requests = docRequests(*storePtr, collection.id);
        const QList<ApiFolder> folders = docFolders(*storePtr, collection.id);
        const QString code = *format;
        SavedResponseStorage::load()
            .then(qApp,
                  [guard, collection, requests, folders, code](const QList<SavedResponse> &all) {
                      if (!guard) return async::ready();
                      const QList<SavedResponse> examples = examplesOf(all, requests);
                      QString document, label, extension;
                      if (code == QLatin1String("openapi_json")) {
                          document = RestApiDocService::openApiJson(collection, examples, requests);
                          label = QStringLiteral("OpenAPI (JSON)");
                          extension = QStringLiteral("json");
                      } else if (code == QLatin1String("openapi_yaml")) {
                          document = RestApiDocService::openApiYaml(collection, examples, requests);
                          label = QStringLiteral("OpenAPI (YAML)");
                          extension = QStringLiteral("yaml");
                      } else if (code == QLatin1String("markdown")) {
                          document = RestApiDocService::markdown(collection, examples, folders, requests);
                          label = QStringLiteral("Markdown");
                          extension = QStringLiteral("md");
                      } else {
                          document = RestApiDocService::html(collection, examples, folders, requests);
                          label = QStringLiteral("HTML");
                          extension = QStringLiteral("html");
                      }
                      SaveJob job;
                      job.title = QStringLiteral("Export API Docs (") + label + QStringLiteral("): ") + collection.name;
                      job.suggestedName = PostmanCollection::fileNameBase(collection.name) + QLatin1Char('_') +
                                          (code.startsWith(QLatin1String("openapi")) ? QStringLiteral("openapi") : QStringLiteral("docs")) +
                                          QLatin1Char('.') + extension;
                      job.extension = extension;
                      job.bytes = document.toUtf8();
                      const QString name = collection.name;
                      return saveDocument(
                          guard, job,
                          [label, name](QWidget *a, const QString &path) {
                              savedMessage(a, label + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') + tr_("rest_saved_to") + QLatin1Char(' ') + lastPart(path),
                                           RestStyle::kAccent, QStringLiteral("schema"), path);
                          },
                          [](QWidget *a, const QString &why) { errorMessage(a, tr_("rest_export_failed") + QStringLiteral(": ") + why); });
                  })
            .unwrap()
            .then(qApp, [finished] { finished->finish(); })
            .onFailed(qApp, [guard, finished](const std::exception &e) {
                if (guard) errorMessage(guard, tr_("rest_export_failed") + QStringLiteral(": ") + failureText(e));
                finished->finish();
            });
    });
    dialog->open();
    return finished->future();
}

QFuture<void> exportDocumentation(QWidget *anchor, ApiWorkspaceProvider &store, const ApiCollection &collection, bool html) {
    const QList<ApiRequest> requests = docRequests(store, collection.id);
    const QList<ApiFolder> folders = docFolders(store, collection.id);
    const QPointer<QWidget> guard(anchor);
    auto finished = async::startedPromise<void>();
    const QString failedText = html ? tr_("rest_export_failed") : tr_("rest_export_md_failed");
    SavedResponseStorage::load()
        .then(qApp,
              [guard, collection, requests, folders, html, failedText](const QList<SavedResponse> &all) {
                  if (!guard) return async::ready();
                  const QList<SavedResponse> examples = examplesOf(all, requests);
                  SaveJob job;
                  const QString base = PostmanCollection::fileNameBase(collection.name);
                  if (html) {
                      job.bytes = ApiDocGenerator::generate(collection, examples, folders, requests).toUtf8();
                      job.title = tr_("rest_export_documentation") + QStringLiteral(": ") + collection.name;
                      job.suggestedName = base + QStringLiteral("_docs.html");
                      job.extension = QStringLiteral("html");
                  } else {
                      job.bytes = ApiDocGenerator::generateMarkdown(collection, examples, folders, requests).toUtf8();
                      job.title = QStringLiteral("Export Markdown: ") + collection.name;
                      job.suggestedName = base + QStringLiteral("_docs.md");
                      job.extension = QStringLiteral("md");
                  }
                  const QString name = collection.name;
                  return saveDocument(
                      guard, job,
                      [html, name](QWidget *a, const QString &path) {
                          const QString head = html ? tr_("rest_documentation") : QStringLiteral("Markdown");
                          savedMessage(a, head + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') + tr_("rest_saved_to") + QLatin1Char(' ') + lastPart(path),
                                       html ? kIndigo : kSky, html ? QStringLiteral("description") : QStringLiteral("article"), path);
                      },
                      [failedText](QWidget *a, const QString &why) { errorMessage(a, failedText + QStringLiteral(": ") + why); });
              })
        .unwrap()
        .then(qApp, [finished] { finished->finish(); })
        .onFailed(qApp, [guard, finished, failedText](const std::exception &e) {
            if (guard) errorMessage(guard, failedText + QStringLiteral(": ") + failureText(e));
            finished->finish();
        });
    return finished->future();
}

QFuture<void> openMockServer(QWidget *anchor, ApiWorkspaceProvider &store, const ApiCollection &collection) {
    const QList<ApiRequest> requests = docRequests(store, collection.id);
    const QPointer<QWidget> guard(anchor);
    const QString name = collection.name;
    return SavedResponseStorage::load()
        .then(qApp,
              [guard, requests, name](const QList<SavedResponse> &all) {
                  if (guard) RouteStack::pushFrom(guard, new ApiMockServerScreen(requests, examplesOf(all, requests), name));
              })
        .onFailed(qApp, [] {});
}

QFuture<void> exportAll(QWidget *anchor, ApiWorkspaceProvider &store, const QList<SavedResponse> &savedResponses) {
    const QList<ApiCollection> collections = store.collections();
    if (collections.isEmpty() && savedResponses.isEmpty()) {
        FloatingMessage::show(anchor, tr_("rest_nothing_to_export"), 3000);
        return async::ready();
    }
    const Json file = PostmanCollection::workspaceFile(collections, store.allFolders(), store.requests(), savedResponses);
    SaveJob job;
    job.title = tr_("rest_save_collection_dialog");
    job.suggestedName = QStringLiteral("wrenfold_rest_") + PostmanCollection::fileTimeStamp(QDateTime::currentDateTime()) + QStringLiteral(".json");
    job.extension = QStringLiteral("json");
    job.bytes = QByteArray::fromStdString(file.dump(2, ' ', false, Json::error_handler_t::replace));
    const qsizetype count = savedResponses.size();
    return saveDocument(
        anchor, job,
        [count](QWidget *a, const QString &path) {
            FloatingMessage::show(a,
                                  QStringLiteral("✓ ") + tr_("rest_exported") + QStringLiteral(": ") + lastPart(path) +
                                      QStringLiteral("  —  %1 saved response(s)").arg(count),
                                  3000, RestStyle::kGreen);
        },
        [](QWidget *a, const QString &why) { errorMessage(a, tr_("rest_save_failed") + QStringLiteral(": ") + why); });
}

} // namespace RestCollectionExchange
