#pragma once
// Firebase Mgr (tool id "firebase_manager"): the imported service-account projects in a 280-wide
// sidebar with the three services of the connected one, and the view of the chosen service: the
// Firestore browser of the default database, the users of Authentication, or the Cloud
// Messaging sender. The state and every request live in FirebaseManagerState; this widget
// draws it again on every change, keeping its text fields (and their focus) across redraws.
//
// Requests keep the client's limits (15 s without progress, 60 s in all); a request past them
// ends in its view's failure snack bar or red text like any other failure.
//
// Unsaved work: a document in Edit with changes, a create dialog that holds text, or sender
// fields typed since the last send. Saving writes the document, creates the new one or sends.
#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "domain/services/firebase/firebase_auth_client.h"
#include "presentation/widgets/unsaved_changes.h"

class BusySpinner;
class CardDialog;
class FirebaseManagerState;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTextEdit;
class QVBoxLayout;

struct FirebaseManagerOptions {
    FirebaseEndpoints endpoints;
    std::function<void()> onBack; // the back arrow shows only when given
};

class FirebaseManagerScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    using Options = FirebaseManagerOptions;
    explicit FirebaseManagerScreen(Options options = {}, QWidget *parent = nullptr);
    ~FirebaseManagerScreen() override;

    FirebaseManagerState *state() const { return m_state; }
    // The first reading of the saved projects.
    QFuture<void> loaded() const { return m_loaded; }
    // A tap on a service tab: 1 loads the users while the list is empty.
    void selectService(int index);
    // The new-document dialog; null when closed.
    QFuture<void> _showCreateDocumentDialog();
    CardDialog *createDialog() const { return m_createDialog; }

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildUi();
    QWidget *buildSidebar();
    QWidget *buildWelcomeView();
    QWidget *buildAuthView();
    QWidget *buildFcmView();
    QWidget *buildFirestoreView();
    QWidget *headerBar(const QString &icon, const QString &title, QWidget *trailing, QLabel **titleLabel = nullptr);
    QWidget *_emptyHint(const QString &icon, const QString &text);
    QWidget *_buildServiceTab(const QString &icon, const QString &label, int index);
    QWidget *projectRow(int index);
    void redraw();
    void drawSidebar();
    void drawUsers();
    void drawCollections();
    void drawDocuments();
    void drawDocumentPane();
    void restyle();
    void snack(const QString &text, bool failure);
    QFuture<bool> confirmDelete(const QString &documentId);
    bool createDialogHoldsText() const;

    Options m_options;
    FirebaseManagerState *m_state;
    QFuture<void> m_loaded;
    bool m_shownDark = false;
    bool m_syncing = false;

    QWidget *m_sidebar = nullptr;
    QVBoxLayout *m_projectRows = nullptr;
    QLabel *m_errorBox = nullptr;
    QWidget *m_services = nullptr;
    QVBoxLayout *m_serviceTabs = nullptr;
    QLabel *m_selectProject = nullptr;
    QStackedWidget *m_main = nullptr;
    QWidget *m_welcome = nullptr;

    // Users.
    QWidget *m_usersView = nullptr;
    QStackedWidget *m_usersBody = nullptr;
    QTableWidget *m_usersTable = nullptr;

    // Sender.
    QWidget *m_fcmView = nullptr;
    QLineEdit *m_fcmTarget = nullptr;
    QLineEdit *m_fcmTitle = nullptr;
    QLineEdit *m_fcmBody = nullptr;
    QPlainTextEdit *m_fcmData = nullptr;
    QPushButton *m_sendButton = nullptr;
    BusySpinner *m_sendSpinner = nullptr;

    // Firestore.
    QWidget *m_firestoreView = nullptr;
    QVBoxLayout *m_collectionRows = nullptr;
    QStackedWidget *m_collectionMain = nullptr;
    QLabel *m_collectionTitle = nullptr;
    QLineEdit *m_queryField = nullptr;
    QComboBox *m_queryOperator = nullptr;
    QLineEdit *m_queryValue = nullptr;
    QPushButton *m_clearQuery = nullptr;
    QLineEdit *m_quickFilter = nullptr;
    QVBoxLayout *m_documentRows = nullptr;
    QWidget *m_footer = nullptr;
    QPushButton *m_prevPage = nullptr;
    QPushButton *m_nextPage = nullptr;
    QLabel *m_pageLabel = nullptr;
    QStackedWidget *m_documentPane = nullptr;
    QLabel *m_documentIdLabel = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QStackedWidget *m_documentBody = nullptr;
    QTextEdit *m_documentText = nullptr;
    QTextEdit *m_documentEditor = nullptr;

    QPointer<CardDialog> m_createDialog;
    QLineEdit *m_createId = nullptr;
    QPlainTextEdit *m_createJson = nullptr;
};
