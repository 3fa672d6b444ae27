#pragma once

#include <QStringList>

namespace sondrel {

// What the command line asks for.
struct CommandLine {
    enum class Registration { none, install, remove };
    QStringList files;
    Registration registration = Registration::none;
    bool help = false;
};

// Plain arguments are files. "RegServer" / "UnregServer" after "/" or "-"
// as the last word install or remove the desktop integration. Other flags
// ("-x", "--x", or "/word" that names no file) are printing and automation
// switches with no meaning here, and are ignored.
CommandLine ParseCommandLine(const QStringList& arguments);

QString UsageText();

}  // namespace sondrel
