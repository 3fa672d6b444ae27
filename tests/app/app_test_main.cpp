#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <cstdlib>

// Offscreen, with settings and XDG folders in a fresh folder of their own,
// so that no test sees the user's (or another run's) recent files.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char folder[] = "/tmp/sondrel-app-test-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    setenv("XDG_CONFIG_HOME", (std::string(folder) + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (std::string(folder) + "/data").c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(folder).removeRecursively();
    return result;
}
