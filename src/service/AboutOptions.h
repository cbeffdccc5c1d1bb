#pragma once

#include <QString>
#include <QStringList>
#include <span>

namespace qv {

// The options window's rules that need no widgets.

// Port type stored for an adapter-list position: 0 "DISABLED", 1 DS9097E,
// 5 DS9097U, 6 USB2490; any other position (the reader, or none) 7.
int portTypeForAdapter(int position);

// A number as the per-user settings hold it: a leading blank when not
// negative (" 5").
QString settingNumber(int n);

// "<title> ver: 0.10": the version's three parts with one point only.
QString versionLine(const QString& applicationTitle, int major, int minor, int revision);
// The program box: "Free Ver:0.10 / 2010.", a line break (CR LF) and the
// program file's full path.
QString programText(int major, int minor, int revision, const QString& programPath);

// The text of a driver buffer up to its first zero character (Windows-1250).
QString bufferText(std::span<const char> buffer);

// The computer's owner: the user's full name from the account database (the
// first part of the comment field), else the login name; empty when the
// account is unknown.
QString accountOwnerName();
// The user box: owner, CR LF, organisation.
QString ownerText(const QString& owner, const QString& organisation);

// The desktop's system-information programs, looked up on PATH in this order.
const QStringList& systemInfoPrograms();
// Starts the first of them that is installed and starts, detached and without
// a shell; false when none could be started.
bool startSystemInfo();

} // namespace qv
