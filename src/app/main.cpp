/*
 * Runs Sondrel in one of three ways: it prints the usage text, adds or removes the desktop
 * registration, or opens the main window with the files named. The command line is parsed before a
 * Qt application object exists, so the first two need no display. Registering then makes do with a
 * QCoreApplication, while the window gets a QApplication.
 */
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

#include "app/command_line.h"
#include "app/desktop_entry.h"
#include "app/settings_store.h"
#include "app/sondrel_app.h"
#include "formats/temporary_files.h"

namespace {

QStringList arguments_of(int argc, char** argv)
{
    QStringList arguments;
    // Starts at 1 to leave out the program's own name.
    for (int k = 1; k < argc; ++k)
        arguments << QString::fromLocal8Bit(argv[k]);
    return arguments;
}

// Registering needs no display.
int register_desktop(int argc, char** argv, bool install)
{
    QCoreApplication app(argc, argv);
    const sondrel::XdgFolders folders = sondrel::XdgFolders::FromEnvironment();
    QString error;
    // applicationFilePath needs the application object above. The entry gets this binary's full
    // path, so it does not depend on the PATH.
    const bool ok = install ? sondrel::InstallDesktopEntry(QCoreApplication::applicationFilePath(), folders, &error)
                            : sondrel::RemoveDesktopEntry(folders, &error);
    if (!ok) {
        std::fprintf(stderr, "sondrel: %s\n", qPrintable(error));
        return 1;
    }
    std::printf(install ? "Sondrel's desktop entry and audio/mpeg association are installed in %s and %s.\n"
                        : "Sondrel's desktop entry and audio/mpeg association are removed from %s and %s.\n",
                qPrintable(folders.data_home), qPrintable(folders.config_home));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const sondrel::CommandLine line = sondrel::ParseCommandLine(arguments_of(argc, argv));
    if (line.help) {
        std::fputs(qPrintable(sondrel::UsageText()), stdout);
        return 0;
    }
    if (line.registration != sondrel::CommandLine::Registration::none)
        return register_desktop(argc, argv, line.registration == sondrel::CommandLine::Registration::install);

    sondrel::remove_temporary_files_on_signals();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(sondrel::QtSettingsStore::kOrganization);
    QCoreApplication::setApplicationName(sondrel::QtSettingsStore::kApplication);
    QGuiApplication::setDesktopFileName("sondrel");
    // Declared after app, so that its windows are destroyed while the QApplication still exists.
    sondrel::CSondrelApp sondrel;
    sondrel.InitInstance(line.files);
    return QApplication::exec();
}
