#pragma once
// Blocks web sites for the whole machine through one managed block of the hosts file
// (HelperPaths' entry, "/etc/hosts" on a real system). Only the block is ever rewritten; the
// write goes through the privileged helper when it is ready, else through one administrator
// prompt. The text functions are pure, so the fuzz target drives them without a write.
#include <QFuture>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/app_exception.h"

// A failed block or unblock, with the message the caller shows unchanged.
class HostBlockerException : public AppException {
public:
    using AppException::AppException;
    void raise() const override { throw *this; }
    HostBlockerException *clone() const override { return new HostBlockerException(*this); }
};

class HostBlockerService {
public:
    static const QString kStartMarker;
    static const QString kEndMarker;

    // Fail with HostBlockerException, or with the file system's own error (a plain
    // AppException) when the hosts file cannot be read.
    static QFuture<void> applyBlock(const QStringList &domains);
    static QFuture<void> clearBlock();
    // Never fail: a read error reads as no block.
    static bool isBlocking();
    static QStringList activeDomains();

    // Text functions.
    // Bare lower-case domains of a to z, 0 to 9, "." and "-", unique and sorted.
    static QStringList _normalize(const QStringList &raw);
    // The text between the first paired markers, or none.
    static std::optional<QString> _extractBlock(const QString &hosts);
    // Every block and every start marker line without an end marker removed; ends in one line break.
    static QString _stripBlock(const QString &hosts);
    static QString _buildBlock(const QStringList &domains);
    // The blocked names of a block's text, "www." lines folded onto their domain.
    static QStringList _parseDomains(const QString &block);
    // The whole file after an apply: no old block, one empty line, the block, one line break.
    static QString _appliedText(const QString &hosts, const QStringList &normalizedDomains);

    // Synchronous forms (the futures run these on a worker).
    static void applyBlockNow(const QStringList &domains);
    static void clearBlockNow();
    static QString _readHosts();
    static void _writeElevated(const QString &text);
    // The prompt path's one shell line.
    static QString _promptLine(const QString &tempPath, const QString &hostsPath);
};
