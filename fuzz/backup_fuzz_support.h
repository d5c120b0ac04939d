#pragma once
// What the backup fuzz targets share: SecureStore's keychain and key file in the scratch folder.
#include <QDir>
#include <QString>
#include <memory>

#include "fuzz_input.h"
#include "platform/keychain.h"

namespace backup_fuzz {

inline void useScratchKeychain() {
    const QString keys = fuzz::scratchFile("keys");
    QDir().mkpath(keys);
    Keychain::setInstance(std::make_unique<FileKeychain>(keys));
    Keychain::setKeyFile(std::make_unique<FileKeychain>(keys + QStringLiteral("/local")));
}

} // namespace backup_fuzz
