#pragma once
// The picker an empty slot shows: the local disk and every saved server the manager can open
// (SftpPicker has the rules), with a search above five entries, nested groups that start
// collapsed, an add chip and the error of the last failed attempt.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/services/sftp/sftp_panel_data.h"
#include "domain/services/ssh/ssh_exception.h"
#include "presentation/screens/sftp_manager/sftp_picker_model.h"

class QLineEdit;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class ConnectionPickerPanel : public QWidget {
public:
    ConnectionPickerPanel(const QString &label, std::function<void(std::shared_ptr<SftpPanelData>)> onConnected,
                          std::function<void()> onLocal, QWidget *parent = nullptr);

    bool isConnecting() const { return m_connecting; }
    std::optional<QString> error() const { return m_error; }
    const SftpPicker::State &state() const { return m_state; }
    void connectTo(const ConnectionProfile &profile);
    // The slot's side name moved with the layout.
    void setLabel(const QString &label);
    // Test seam: the limits of the attempts.
    void setLimits(SftpPanelLimits limits) { m_limits = limits; }

private:
    void rebuild();

    QString m_label;
    std::function<void(std::shared_ptr<SftpPanelData>)> m_onConnected;
    std::function<void()> m_onLocal;
    SftpPicker::State m_state;
    SftpPanelLimits m_limits;
    bool m_connecting = false;
    std::optional<QString> m_error;
    QStackedWidget *m_stack;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QLineEdit *m_search = nullptr;
    QLabel *m_errorBox;
    QPushButton *m_forgetKey = nullptr;
    std::optional<SshHostKeyChange> m_hostKeyChange;
    std::optional<ConnectionProfile> m_lastProfile;
    QLabel *m_title = nullptr;
};
