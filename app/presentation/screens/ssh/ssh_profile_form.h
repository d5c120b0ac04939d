#pragma once
// The SSH host form as plain data: what the user typed, the checks run on save and the host
// built from it. Nothing here touches a widget.
#include <QString>
#include <optional>

#include "domain/models/ssh_profile.h"

struct SshProfileForm {
    QString alias, host, port = QStringLiteral("22"), username, password, privateKey, passphrase;
    bool useKey = false;
    std::optional<QString> groupId;

    static SshProfileForm from(const SshProfile &p);
    bool operator==(const SshProfileForm &) const = default;

    // The message under the port field, empty when the text is a whole number from 1 to 65535.
    static QString portError(const QString &text);
    // label + " " + the required suffix when the trimmed text is empty, else empty.
    static QString requiredError(const QString &label, const QString &text);
    // Required fields filled and the port valid.
    bool isValid() const;

    // Trims alias, host and user; keeps the password exactly as typed; trims key and passphrase;
    // clears the other login kind's text. An edit keeps its id, order and use count and drops
    // the sharing fields; a new host gets a fresh id.
    SshProfile build(const std::optional<SshProfile> &edited) const;
};
