#pragma once
// The row under the tab bar: a 46-pixel box with the method picker (the seven methods, each in
// its colour, on a 12 % tint of the active tab's method colour) and the URL field, then the
// Send button. Below 440 pixels of width the row is compact and Send shows only its icon.
// While the active tab is loading, Send shows a progress circle and cannot be pressed.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "presentation/screens/rest_client/url_field_with_var_popup.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class BusySpinner;
class CodeTextController;
class RestClientState;

class RestUrlRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactWidth = 440;
    static constexpr int kHeight = 46;
    RestUrlRow(RestClientState &state, std::function<void()> onSend, QWidget *parent = nullptr);

    // Binds the active tab's URL editor and shows its method and loading state.
    void refresh();
    bool isCompact() const { return m_compact; }
    QComboBox *methodPicker() const { return m_method; }
    UrlFieldWithVarPopup *urlField() const { return m_url; }
    QPushButton *sendButton() const { return m_send; }
    BusySpinner *spinner() const { return m_spinner; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applySendLook();
    void styleMethodBox();

    RestClientState &m_state;
    std::function<void()> m_onSend;
    QWidget *m_box;
    QComboBox *m_method;
    UrlFieldWithVarPopup *m_url;
    QPushButton *m_send;
    BusySpinner *m_spinner;
    QPointer<CodeTextController> m_bound;
    QMetaObject::Connection m_boundConnection;
    bool m_compact = false;
};
