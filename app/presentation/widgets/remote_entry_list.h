#pragma once
// The rows of one remote folder as the path picker and the SFTP browser show them: a rounded
// badge (a folder icon on a tint of the primary colour, a file's icon on a neutral square), the
// name, the size under a file of at least 1 byte, and a chevron after a folder. Rows are
// painted, so a folder of thousands of entries lists at once; a click on a row emits
// entryClicked with its index in entries().
#include <QList>
#include <QListView>
#include <functional>

#include "domain/services/ssh/sftp_packet.h"

class RemoteEntryRows;

class RemoteEntryList : public QListView {
    Q_OBJECT
public:
    struct Look {
        std::function<QString(const QString &name)> fileIcon; // Material icon of a file row
        bool openIconOnFiles = false; // an "open" mark at the end of file rows
        bool collapseFiles = false;   // file rows take no room; only their divider shows
    };
    static constexpr int kRowHeight = 56;

    explicit RemoteEntryList(Look look, QWidget *parent = nullptr);
    void setEntries(QList<SftpEntry> entries);
    const QList<SftpEntry> &entries() const { return m_entries; }
    const Look &look() const { return m_look; }
    // Where row `index` is drawn, in the viewport's coordinates.
    QRect rowRect(int index) const;

Q_SIGNALS:
    void entryClicked(int index);

private:
    Look m_look;
    QList<SftpEntry> m_entries;
    RemoteEntryRows *m_rows;
};
