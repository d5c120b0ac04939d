#pragma once
#include <QObject>

#include "domain/services/mail/mime_driver.h"

class GMimeDriver : public QObject, public MimeDriver {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WF_MIME_DRIVER_IID)
    Q_INTERFACES(MimeDriver)
public:
    GMimeDriver();
    void writeMessage(const MailDraft &draft, const QString &path) override;
    MailContent read(const QByteArray &message) override;
    QString decodeHeader(const QByteArray &raw) override;
};
