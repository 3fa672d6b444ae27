/*
 * Registers the program with an XDG desktop for one user and takes the registration back.
 * Installing writes the icons, then the desktop entry, then edits mimeapps.list; removing goes
 * through the same three in the same order. The paths come from two small helpers that both
 * directions share, so they name the same files. Writes go through write_file, and the first one
 * to fail ends the run with its text in *error.
 */
#include "app/desktop_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QImage>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include "ui/command_icons.h"

namespace sondrel {
namespace {

const char* const kIconSizes[] = {"48", "256"};

QString icon_path(const XdgFolders& folders, const char* size)
{
    // Both "%2" take the size, so "48" gives the folder 48x48.
    return QString("%1/icons/hicolor/%2x%2/apps/sondrel.png").arg(folders.data_home, size);
}

QString entry_path(const XdgFolders& folders)
{
    return folders.data_home + "/applications/" + kDesktopFileName;
}

bool write_file(const QString& path, const QByteArray& bytes, QString* error)
{
    // A folder that could not be made shows up as a failed open below. QSaveFile replaces the
    // target only on commit, so a failed write leaves the old file whole.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *error = QString("%1: %2").arg(path, file.errorString());
    return false;
}

// mimeapps.list with our entry added to (or taken from) the two groups that
// name default and added programs for a type.
QByteArray edit_mime_apps(const QString& old_text, bool add)
{
    const QString ours = kDesktopFileName;
    QStringList lines = old_text.split('\n');
    // Trailing blank lines go, so that what is added at the end follows the last entry directly
    // and the result ends in one newline. Empty text leaves no lines at all.
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    QStringList out;
    QString group;
    QStringList seen_groups;
    auto finish_group = [&]() {
        if (!add || (group != "Default Applications" && group != "Added Associations"))
            return;
        // Types of ours the group did not mention yet.
        for (const char* type : kMimeTypes) {
            const QString key = QString(type) + "=";
            bool found = false;
            for (const QString& line : out)
                found = found || line.startsWith(key);
            if (!found)
                out << key + ours + (group == "Added Associations" ? ";" : "");
        }
    };
    for (const QString& line : lines) {
        if (line.startsWith('[')) {
            // Has to run while group still holds the old name and before the new header goes out,
            // or added lines would land under the wrong header.
            finish_group();
            // In "[Default Applications]" the closing bracket is at 21, so 20 characters are taken
            // from position 1.
            group = line.mid(1, line.indexOf(']') - 1);
            seen_groups << group;
            out << line;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        const QString key = equals > 0 ? line.left(equals) : QString();
        bool ours_type = false;
        for (const char* type : kMimeTypes)
            ours_type = ours_type || key == type;
        if (!ours_type || (group != "Default Applications" && group != "Added Associations")) {
            out << line;
            continue;
        }
        // Ours is taken out first in both directions, so adding twice leaves it once, in front:
        // "a.desktop;sondrel.desktop" becomes "sondrel.desktop;a.desktop" when adding and
        // "a.desktop" when removing.
        QStringList apps = line.mid(equals + 1).split(';', Qt::SkipEmptyParts);
        apps.removeAll(ours);
        if (add)
            apps.prepend(ours);
        // When removing leaves no other program, the whole line goes instead of staying with an
        // empty value.
        if (!apps.isEmpty())
            out << key + "=" + apps.join(';') + (group == "Added Associations" ? ";" : "");
    }
    // The last group has no header after it that would close it.
    finish_group();
    if (add) {
        for (const char* name : {"Default Applications", "Added Associations"}) {
            if (seen_groups.contains(name))
                continue;
            out << QString("[%1]").arg(name);
            group = name;
            finish_group();
        }
    }
    return (out.join('\n') + '\n').toUtf8();
}

bool update_mime_apps(const XdgFolders& folders, bool add, QString* error)
{
    const QString path = folders.config_home + "/mimeapps.list";
    QFile file(path);
    QString text;
    if (file.exists()) {
        // A list that exists but cannot be read is an error: going on with empty text would
        // replace the user's other associations.
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QString("%1: %2").arg(path, file.errorString());
            return false;
        }
        text = QString::fromUtf8(file.readAll());
        file.close();
    } else if (!add) {
        // Without a list there is no association to take out, and removing should not create the
        // file.
        return true;
    }
    return write_file(path, edit_mime_apps(text, add), error);
}

}  // namespace

XdgFolders XdgFolders::FromEnvironment()
{
    const QString home = QDir::homePath();
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset.
    return {data.isEmpty() ? home + "/.local/share" : data, config.isEmpty() ? home + "/.config" : config};
}

QString QuotedExecArgument(const QString& argument)
{
    // Quoted, with the characters the Exec rules reserve escaped, then
    // escaped once more as a desktop-entry string; "%" doubled.
    QString quoted;
    for (QChar c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    // Runs after the loop so that the backslashes added there are doubled too: a$b becomes a\$b
    // and then a\\$b, and a single backslash in the path ends up as four.
    quoted.replace("\\", "\\\\");
    quoted.replace("%", "%%");
    return '"' + quoted + '"';
}

QString DesktopEntryText(const QString& executable)
{
    QStringList types;
    for (const char* type : kMimeTypes)
        types << type;
    // Both values go in through one arg call, so a "%" in the executable's path is not taken for a
    // place marker.
    return QString("[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Sondrel\n"
                   "GenericName=MP3 frame editor\n"
                   "Comment=Cut, copy, paste and erase MP3 frames without re-encoding\n"
                   "Exec=%1 %F\n"
                   "Icon=sondrel\n"
                   "Terminal=false\n"
                   "Categories=AudioVideo;Audio;AudioVideoEditing;\n"
                   "MimeType=%2;\n")
        .arg(QuotedExecArgument(executable), types.join(';'));
}

bool WriteDesktopFiles(const QString& executable, const QString& data_folder, QString* error)
{
    // config_home can stay empty, because the two path helpers read data_home alone.
    const XdgFolders folders{data_folder, {}};
    for (const char* size : kIconSizes) {
        const QImage icon = ApplicationImage(QString(size).toInt());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        icon.save(&buffer, "PNG");
        if (!write_file(icon_path(folders, size), png, error))
            return false;
    }
    return write_file(entry_path(folders), DesktopEntryText(executable).toUtf8(), error);
}

bool InstallDesktopEntry(const QString& executable, const XdgFolders& folders, QString* error)
{
    // The order matters: mimeapps.list names the entry only once the entry's file is in place.
    return WriteDesktopFiles(executable, folders.data_home, error) && update_mime_apps(folders, true, error);
}

bool RemoveDesktopEntry(const XdgFolders& folders, QString* error)
{
    // The results are ignored, so an icon that is already gone does not stop the removal.
    for (const char* size : kIconSizes)
        QFile::remove(icon_path(folders, size));
    // An entry that does not exist counts as removed, so removing can be repeated. One that stays
    // ends the call before the associations are touched.
    if (QFile::exists(entry_path(folders)) && !QFile::remove(entry_path(folders))) {
        *error = entry_path(folders) + ": cannot be removed";
        return false;
    }
    return update_mime_apps(folders, false, error);
}

}  // namespace sondrel
