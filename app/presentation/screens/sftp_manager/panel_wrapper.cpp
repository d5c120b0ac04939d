#include "presentation/screens/sftp_manager/panel_wrapper.h"

#include <QVBoxLayout>

#include "domain/services/sftp/sftp_panel_data.h"
#include "presentation/screens/sftp_manager/connection_picker_panel.h"
#include "presentation/screens/sftp_manager/local_file_panel.h"
#include "presentation/screens/sftp_manager/sftp_file_panel.h"
#include "presentation/screens/sftp_manager/sftp_manager_widgets.h"

PanelWrapper::PanelWrapper(Actions actions, SftpTransfers *transfers, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)), m_transfers(transfers), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void PanelWrapper::setState(const QString &label, const PanelState &panel, const PanelState &other) {
    // The shown panel keeps its state across redraws and layout switches.
    const bool same = m_content && panel.mode == m_panel.mode && panel.data == m_panel.data;
    m_panel = panel;
    m_label = label;
    if (!same) {
        delete m_content;
        switch (panel.mode) {
        case PanelMode::none:
            m_content = new ConnectionPickerPanel(label, m_actions.onConnected, m_actions.onLocal, this);
            break;
        case PanelMode::local: m_content = new LocalFilePanel(m_transfers, m_actions.onClose, this); break;
        case PanelMode::remote:
            m_content = new SftpFilePanel(panel.data, m_transfers, m_actions.onClose, m_actions.onChanged, this);
            break;
        }
        m_layout->addWidget(m_content);
    }
    if (auto *picker = dynamic_cast<ConnectionPickerPanel *>(m_content)) picker->setLabel(label);
    if (auto *remote = dynamic_cast<SftpFilePanel *>(m_content))
        remote->setOtherPanel(other.mode == PanelMode::remote ? other.data : nullptr);
    if (auto *local = dynamic_cast<LocalFilePanel *>(m_content)) local->setOtherPanel(other.mode == PanelMode::remote ? other.data : nullptr);
}

