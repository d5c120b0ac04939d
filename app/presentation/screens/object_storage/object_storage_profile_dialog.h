#pragma once
// The storage account dialog: provider chips, the account fields, the path-style switch, a
// connection test with its result box, and Cancel / Test Connection / Save. It opens window-
// modal without blocking; `finished` gives the collected account on Save, nothing otherwise.
// While it holds typed changes it answers UnsavedChanges (saving runs Save), so closing the
// screen's tab or the window asks first.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "domain/models/s3_profile.h"
#include "presentation/widgets/unsaved_changes.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class ToggleSwitch;
class BusySpinner;

class ObjectStorageProfileDialog : public QDialog, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    // `profile`: a copy to edit; none for a new account (made now, so its id is fixed).
    explicit ObjectStorageProfileDialog(std::optional<S3Profile> profile, QWidget *parent = nullptr);
    ~ObjectStorageProfileDialog() override;

    bool isNew() const { return m_new; }
    const S3Profile &profile() const { return m_p; }
    // The result: the collected account on Save.
    std::function<void(std::optional<S3Profile>)> finishedWith;

    void pickProvider(S3Provider provider);
    S3Profile collect();
    void test();
    void save();
    bool testing() const { return m_testing; }
    const QString &testMessage() const { return m_testMessage; }
    bool testOk() const { return m_testOk; }

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

    // Parts the tests reach.
    QLineEdit *labelField() const { return m_label; }
    QLineEdit *endpointField() const { return m_endpoint; }
    QLineEdit *regionField() const { return m_region; }
    QLineEdit *accessField() const { return m_access; }
    QLineEdit *secretField() const { return m_secret; }
    QLineEdit *bucketField() const { return m_bucket; }
    QPushButton *testButton() const { return m_testButton; }
    ToggleSwitch *pathStyleSwitch() const { return m_pathStyle; }

private:
    QLineEdit *field(QWidget *parent, const QString &label, const QString &hint, QWidget **box);
    void refresh();
    void end(std::optional<S3Profile> result);
    S3Profile fieldsAsProfile() const;

    bool m_new;
    S3Profile m_p;
    S3Profile m_opened; // as it was when the dialog opened (for "typed changes")
    bool m_testing = false;
    QString m_testMessage;
    bool m_testOk = false;
    bool m_ended = false;
    QList<QPushButton *> m_chips;
    QLineEdit *m_label, *m_endpoint, *m_region, *m_access, *m_secret, *m_bucket;
    QPushButton *m_eye;
    ToggleSwitch *m_pathStyle;
    QWidget *m_result;
    QLabel *m_resultIcon, *m_resultText;
    QPushButton *m_testButton;
    BusySpinner *m_spinner;
};
