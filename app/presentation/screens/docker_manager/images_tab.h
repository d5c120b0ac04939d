#pragma once
// The images tab of the Docker manager: the image list (the way chosen anew for every load
// and every removal), the pull bar with its progress dialog, removal after a confirmation
// (never forced), and `docker system prune -f` through the program. Its state lives while
// the tab is shown.
#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/services/docker/docker_answers.h"
#include "presentation/widgets/card_dialog.h"

class DockerProcess;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// Pulls one reference as soon as it opens; every output line is appended unchanged; Done
// shows when the pull ends. Closing it in any way before then kills the pull.
class _PullProgressDialog : public CardDialog {
    Q_OBJECT
public:
    _PullProgressDialog(QWidget *host, const QString &image, const QColor &accent, std::function<void()> onDone);
    ~_PullProgressDialog() override;
    const QStringList &lines() const { return m_lines; }
    bool done() const { return m_done; }
    qint64 processId() const;

private:
    void startPull();
    void append(const QString &line);
    void finish();

    QString m_image;
    QColor m_accent;
    std::function<void()> m_onDone;
    QStringList m_lines;
    bool m_done = false;
    QPointer<DockerProcess> m_process;
    QPlainTextEdit *m_view = nullptr;
    QWidget *m_bar = nullptr;
    QPushButton *m_doneButton = nullptr;
};

class _ImagesTab : public QWidget {
    Q_OBJECT
public:
    _ImagesTab(const QColor &accent, bool isDark, QWidget *parent = nullptr);

    void loadImages();
    void pullImage(const QString &reference);
    void removeImage(const QString &id, const QString &reference);
    void createContainerFromImage(const QString &reference);
    void prune();

    const QList<DockerImage> &images() const { return m_images; }
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }

Q_SIGNALS:
    void changed();

private:
    void render();
    QWidget *imageCard(const DockerImage &image);
    void snack(const QString &text, const QColor &color);

    QColor m_accent;
    bool m_dark;
    QList<DockerImage> m_images;
    bool m_loading = false;
    std::optional<QString> m_error;
    QLineEdit *m_pullEdit = nullptr;
    QVBoxLayout *m_middle = nullptr;
    QPointer<QWidget> m_body;
};
