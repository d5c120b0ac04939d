#pragma once
// Plausible sample values for one column, chosen from its name and declared type: names,
// e-mail addresses, phone numbers, prices, dates, enum members and so on. Used to fill the
// insert-row dialog with test data in one click; no AI service is involved.
#include <QDateTime>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace sample_values {

// The reserved documentation domain (RFC 2606) of generated addresses.
inline constexpr const char *kExampleDomain = "example.com";

const QStringList &firstNames();
const QStringList &lastNames();
const QStringList &sentences();
const QStringList &cities();
const QStringList &countries();
const QStringList &provinces();
const QStringList &companies();
const QStringList &statuses();
const QStringList &roles();
const QStringList &categories();

// A value for the column; each call draws from its own unseeded generator.
QString generateSmartDummy(const QString &columnName, const QString &columnType);
// The same with a given generator and clock (tests).
QString generateSmartDummy(const QString &columnName, const QString &columnType, QRandomGenerator &rng, const QDateTime &now);

} // namespace sample_values
