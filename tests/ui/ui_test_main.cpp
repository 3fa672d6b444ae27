#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

// The widget tests run on Qt's offscreen platform: no display needed.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
