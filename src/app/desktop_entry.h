#pragma once

#include <QString>

namespace sondrel {

// The user's XDG folders: $XDG_DATA_HOME (~/.local/share) and
// $XDG_CONFIG_HOME (~/.config).
struct XdgFolders {
    QString data_home;
    QString config_home;
    static XdgFolders FromEnvironment();
};

// What registering means here: a desktop entry and icon for Sondrel and
// Sondrel as the user's program for audio/mpeg. False with *error set when
// a file cannot be written; files written before stay.
bool InstallDesktopEntry(const QString& executable, const XdgFolders& folders, QString* error);
// The entry and icons alone, under data_folder (applications/, icons/):
// what an installation puts under PREFIX/share.
bool WriteDesktopFiles(const QString& executable, const QString& data_folder, QString* error);
// Removes the entry, the icon and the association; other programs'
// associations stay.
bool RemoveDesktopEntry(const XdgFolders& folders, QString* error);

QString DesktopEntryText(const QString& executable);
// A path as one argument of a desktop entry's Exec key.
QString QuotedExecArgument(const QString& argument);

inline constexpr const char* kDesktopFileName = "sondrel.desktop";
inline constexpr const char* kMimeTypes[] = {"audio/mpeg", "audio/x-mp3", "audio/mp3", "audio/x-mpeg"};

}  // namespace sondrel
