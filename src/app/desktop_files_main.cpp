// sondrel-desktop-files FOLDER: writes the desktop entry and icons that
// `cmake --install` puts under PREFIX/share (the entry runs `sondrel`
// from the PATH).
#include <QCoreApplication>
#include <cstdio>

#include "app/desktop_entry.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: sondrel-desktop-files FOLDER\n", stderr);
        return 2;
    }
    QString error;
    if (!sondrel::WriteDesktopFiles("sondrel", QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "sondrel-desktop-files: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
