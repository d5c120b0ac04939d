#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "presentation/screens/sftp_manager/sftp_manager_types.h"

class QVBoxLayout;
class SftpTransfers;

// The view of one slot: the picker, the local panel or the remote panel, by the slot's mode.
// The shown panel lives on while the slot keeps its mode and record.
class PanelWrapper : public QWidget {
public:
    struct Actions {
        std::function<void(std::shared_ptr<SftpPanelData>)> onConnected;
        std::function<void()> onLocal;
        std::function<void()> onClose;
        std::function<void()> onChanged;
    };
    PanelWrapper(Actions actions, SftpTransfers *transfers, QWidget *parent = nullptr);
    void setState(const QString &label, const PanelState &panel, const PanelState &other);
    QWidget *content() const { return m_content; }
    PanelMode mode() const { return m_panel.mode; }

private:
    Actions m_actions;
    SftpTransfers *m_transfers;
    QString m_label;
    PanelState m_panel;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout;
};

