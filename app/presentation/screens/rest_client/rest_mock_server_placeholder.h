#pragma once
// Placeholder for the API mock server screen, which the local HTTP tools will bring: it is given
// what that screen takes (a collection's requests, their saved responses and the collection's
// name) and only lists the routes it would serve.
#include <QList>
#include <QString>
#include <QWidget>

#include "domain/models/api_collection.h"
#include "domain/models/saved_response.h"

class RestMockServerPlaceholder : public QWidget {
    Q_OBJECT
public:
    RestMockServerPlaceholder(const QList<ApiRequest> &requests, const QList<SavedResponse> &responses,
                              const QString &collectionName, QWidget *parent = nullptr);
    const QList<ApiRequest> &requests() const { return m_requests; }
    const QList<SavedResponse> &responses() const { return m_responses; }
    const QString &collectionName() const { return m_name; }

private:
    QList<ApiRequest> m_requests;
    QList<SavedResponse> m_responses;
    QString m_name;
};
