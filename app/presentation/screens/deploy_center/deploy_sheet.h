#pragma once
// The deploy center's bottom sheets, what its step pickers (the git repository and the Cloud
// DNS host helpers) share on top of one, and the dialogs its sheets open.
//
// A picker's listing still running when the user steps back or closes the sheet is not
// cancelled: each load carries the generation of the step it was started for, and a result
// whose generation has passed is dropped; a closed sheet takes nothing.
#include <QFuture>
#include <QString>
#include <functional>
#include <utility>

#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/table_tool_support.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The window's full width up to 760 px, sized to its content up to maxHeight of the window's
// height, with a handle over the body layout that drags it between 30 % and maxHeight.
class _DeploySheet : public OverlayPanel {
    Q_OBJECT
protected:
    _DeploySheet(QWidget *host, const QString &name, qreal maxHeight);

    // The upper bound, not the height the handle has dragged the sheet to.
    qreal maxHeight() const { return m_maxHeight; }

private:
    qreal m_maxHeight;
};

// A back button, the picker's icon and the step's title, an error line, and the step's rows in
// a list that scrolls; each part is named after the picker's prefix.
class _DeployPickerSheet : public _DeploySheet {
    Q_OBJECT
public:
    bool isLoading() const { return m_loading; }
    QString errorText() const { return m_error; }
    // To the step before; a listing still running for the one left is dropped.
    void _back();

protected:
    _DeployPickerSheet(QWidget *host, const QString &name, const QString &prefix, const QString &icon, qreal maxHeight);

    // The list, below whatever the picker put under the error line.
    void addList();
    // A new listing begins: the older ones are dropped, and so is the error.
    int startLoading();
    // The listing of the step now shown settles: apply takes a value, errorText makes the
    // error line of a failure.
    template <typename T, typename Apply>
    void loadStep(QFuture<T> future, Apply apply, std::function<QString(const QString &)> errorText);
    void rebuild();
    // The muted line of an empty step.
    void addMuted(const QString &text);

    bool m_loading = false;
    QString m_error;
    int m_generation = 0;
    bool m_done = false;
    QHBoxLayout *m_header = nullptr;
    QLabel *m_title = nullptr;
    QVBoxLayout *m_body = nullptr;

private:
    virtual bool atFirstStep() const = 0;
    virtual void stepBack() = 0;
    // The title and what else of the picker's own the step shows or hides.
    virtual void showStep() = 0;
    // The rows of a step that is not loading.
    virtual void fillBody() = 0;

    QString m_prefix;
    QPushButton *m_backButton = nullptr;
    QLabel *m_errorLine = nullptr;
    QScrollArea *m_scroll = nullptr;
};

// Centred, sized to its content up to width x 640, under a bold title; Enter does not confirm,
// the dialog's own buttons do.
class _DeployDialog : public OverlayPanel {
    Q_OBJECT
protected:
    _DeployDialog(QWidget *host, const QString &name, int width, const QString &title);
};

template <typename T, typename Apply>
void _DeployPickerSheet::loadStep(QFuture<T> future, Apply apply, std::function<QString(const QString &)> errorText) {
    const int gen = m_generation;
    table_tools::onSettled(
        this, std::move(future),
        [this, gen, apply](const T &value) {
            if (gen != m_generation || m_done) return;
            apply(value);
            m_loading = false;
            rebuild();
        },
        [this, gen, errorText](const QString &message) {
            if (gen != m_generation || m_done) return;
            m_error = errorText(message);
            m_loading = false;
            rebuild();
        });
}
