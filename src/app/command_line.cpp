/*
 * Sorts the arguments into files, a help request and a registration action, and holds the usage
 * text. ParseCommandLine looks at the last argument for registration, then goes through them all
 * for help and files, with is_flag deciding what counts as a file. The caller must leave out the
 * program name, which would be listed as a file.
 */
#include "app/command_line.h"

#include <QFileInfo>

namespace sondrel {
namespace {

bool is_flag(const QString& argument)
{
    // A lone "-" is no flag and so counts as a file.
    if (argument.startsWith('-'))
        return argument.size() > 1;
    // "/p", "/Embedding": a word after a slash, and no file of that name.
    return argument.startsWith('/') && argument.size() > 1 && !argument.mid(1).contains('/') &&
           !QFileInfo::exists(argument);
}

QString flag_word(const QString& argument)
{
    QString word = argument;
    // Strips the whole run of leading marks, so "--RegServer" and "/RegServer" both give
    // "RegServer".
    while (word.startsWith('-') || word.startsWith('/'))
        word.remove(0, 1);
    return word;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    // A registration word anywhere but last is dropped by the loop below like other flags.
    if (!arguments.isEmpty() && is_flag(arguments.back())) {
        const QString word = flag_word(arguments.back());
        if (word.compare("RegServer", Qt::CaseInsensitive) == 0)
            line.registration = CommandLine::Registration::install;
        else if (word.compare("UnregServer", Qt::CaseInsensitive) == 0)
            line.registration = CommandLine::Registration::remove;
    }
    for (const QString& argument : arguments) {
        // Tested before is_flag, which would otherwise discard these words; unlike the
        // registration words, they are case-sensitive.
        if (argument == "--help" || argument == "-h" || argument == "/?")
            line.help = true;
        else if (!is_flag(argument))
            line.files << argument;
    }
    return line;
}

QString UsageText()
{
    return "Usage: sondrel [FILE...]\n"
           "Opens up to three MPEG audio files (.mp3, .mp2, .l3, .rif) in the editor.\n"
           "\n"
           "  -RegServer    install a desktop entry and icon for Sondrel and make it the\n"
           "                program for audio/mpeg files, in your XDG folders\n"
           "                ($XDG_DATA_HOME/applications, $XDG_CONFIG_HOME/mimeapps.list)\n"
           "  -UnregServer  remove them again\n"
           "  -h, --help    show this text\n"
           "\n"
           "Either may also be written with \"/\". Other options (such as /p, /pt, /dde,\n"
           "/Automation, /Embedding, /Unregister) have no meaning on Linux and are ignored.\n";
}

}  // namespace sondrel
