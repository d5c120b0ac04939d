// The FileZilla site-manager export: parseXml, the promises each site record keeps, and every
// importable site turned into an SSH host that survives a JSON round trip. The same file with a
// DOCTYPE (entities declared) in front of its content is always refused, whatever follows.
#include "domain/models/ssh_profile.h"
#include "domain/services/sftp/filezilla_import_service.h"
#include "fuzz_input.h"

namespace {

bool refused(const QString &text) {
    try {
        (void)FileZillaImportService::parseXml(text);
    } catch (const AppException &) {
        return true;
    }
    return false;
}

bool knownProtocol(const QString &p) {
    return p == QLatin1String("SFTP") || p == QLatin1String("FTP") || p == QLatin1String("FTPS") || p == QLatin1String("FTP_TLS");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    try {
        for (const FileZillaServerDraft &d : FileZillaImportService::parseXml(text)) {
            fuzz::require(!d.name.isEmpty() && !d.host.isEmpty());
            fuzz::require(knownProtocol(d.protocol));
            fuzz::require(d.importable == (d.protocol == QLatin1String("SFTP")) && d.selected == d.importable);
            fuzz::require(!d.keyFile || (d.useKey && !d.keyFile->isEmpty()));
            fuzz::require(!d.folder || !d.folder->trimmed().isEmpty());
            if (!d.importable) continue;
            const SshProfile p = FileZillaImportService::toProfile(d, d.folder);
            fuzz::require(!d.useKey || p.password.isEmpty());
            const SshProfile back = SshProfile::fromJson(p.toJson());
            fuzz::require(back.toJson() == p.toJson());
        }
    } catch (const AppException &) {}

    qsizetype at = 0;
    if (text.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = text.indexOf(QLatin1String("?>"));
        if (end < 0) return 0;
        at = end + 2;
    }
    QString withDoctype = text;
    withDoctype.insert(at, QLatin1String("<!DOCTYPE c [<!ENTITY e \"v\">]>"));
    fuzz::require(refused(withDoctype));
    return 0;
}
