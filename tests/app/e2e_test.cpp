// Sondrel as a user meets it: the real program on a virtual X display,
// driven with the mouse and the keyboard through xdotool, seen through
// screenshots, and its saved file checked by libmpg123.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "support/mpg123_decode.h"
#include "support/test_files.h"

namespace {

bool wait_for(const std::function<bool()>& done, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

class Desktop {
public:
    Desktop()
    {
        xvfb_.setProgram("Xvfb");
        xvfb_.setArguments({"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        xvfb_.start();
        if (xvfb_.waitForReadyRead(10000))
            display_ = ":" + QString::fromLatin1(xvfb_.readLine()).trimmed();
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("DISPLAY", display_);
        environment_.insert("QT_QPA_PLATFORM", "xcb");
        environment_.insert("XDG_CONFIG_HOME", home_.filePath("config"));
        environment_.insert("XDG_DATA_HOME", home_.filePath("data"));
    }
    ~Desktop()
    {
        app_.kill();
        app_.waitForFinished(5000);
        xvfb_.terminate();
        xvfb_.waitForFinished(5000);
    }
    bool ok() const { return display_.size() > 1; }

    void Start(const QString& program, const QStringList& arguments)
    {
        app_.setProcessEnvironment(environment_);
        app_.setProcessChannelMode(QProcess::ForwardedChannels);
        app_.start(program, arguments);
    }
    bool running() { return !app_.waitForFinished(200) && app_.state() == QProcess::Running; }
    QString exit_text() const { return QString("exit %1, %2").arg(app_.exitCode()).arg(app_.errorString()); }

    QString Run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.start(program, arguments);
        process.waitForFinished(20000);
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }
    void Tool(const QStringList& arguments)
    {
        Run("xdotool", arguments);
        QThread::msleep(150);
    }
    QImage Screenshot(const QString& path)
    {
        Run("ffmpeg", {"-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1280x800", "-i", display_,
                       "-frames:v", "1", path});
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

private:
    QTemporaryDir home_;
    QProcess xvfb_;
    QProcess app_;
    QString display_;
    QProcessEnvironment environment_;
};

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
    void add(int x, int y)
    {
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        ++count;
    }
};

Box pixels_of(const QImage& image, QColor colour)
{
    Box box;
    const QRgb wanted = colour.rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == wanted)
                box.add(x, y);
    return box;
}

TEST(EndToEnd, SelectEraseAndSaveWithTheMouseAndKeys)
{
    QTemporaryDir work;
    const QString file = work.filePath("take.mp3");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(sondrel::test::fixture_path("cbr-crc.mp3")), file));
    const auto original = sondrel::test::read_file_bytes(file.toStdString());

    Desktop desktop;
    ASSERT_TRUE(desktop.ok()) << "Xvfb did not start";
    desktop.Start(SONDREL_APP_PATH, {file});
    const QString window = desktop.Run("xdotool", {"search", "--sync", "--limit", "1", "--name", "Sondrel - take.mp3"});
    ASSERT_FALSE(window.isEmpty()) << "the editor's window did not appear";
    desktop.Tool({"windowfocus", "--sync", window});

    // The level curve, its cursor at frame 0 and the white edit point at the end.
    const QString first = QDir(SONDREL_SCREENSHOT_DIR).filePath("e2e-opened.png");
    QImage shot;
    Box bars, cursor;
    ASSERT_TRUE(wait_for(
        [&] {
            shot = desktop.Screenshot(first);
            bars = pixels_of(shot, QColor(0, 192, 192));
            cursor = pixels_of(shot, QColor(255, 0, 0));
            return bars.count > 1000 && cursor.count > 0;
        },
        15000))
        << "no level curve on the screen";
    EXPECT_GT(pixels_of(shot, QColor(255, 255, 255)).count, 0);
    // Frame 0 is the cursor's column, red over the curve's whole height (the
    // lower level handle is red too, but small); the file opens zoomed to
    // fit, its 149 frames across the window.
    int frame0 = -1;
    for (int x = 0; x < shot.width() && frame0 < 0; ++x) {
        int red = 0;
        for (int y = bars.top; y <= bars.bottom; ++y)
            red += shot.pixel(x, y) == QColor(255, 0, 0).rgb();
        if (red > (bars.bottom - bars.top) / 2)
            frame0 = x;
    }
    ASSERT_GE(frame0, 0) << "no cursor column";
    const double frame_width = (bars.right + 1 - frame0) / 149.0;
    EXPECT_GE(frame_width, 4.0) << "the file did not open zoomed to fit";
    auto middle_of = [&](int frame) { return QString::number(frame0 + static_cast<int>((frame + 0.5) * frame_width)); };

    // Drag frames 40..90 with the left button.
    const int y = (bars.top + bars.bottom) / 2;
    desktop.Tool({"mousemove", middle_of(40), QString::number(y)});
    desktop.Tool({"mousedown", "1"});
    desktop.Tool({"mousemove", middle_of(65), QString::number(y)});
    desktop.Tool({"mousemove", middle_of(90), QString::number(y)});
    desktop.Tool({"mouseup", "1"});
    const QImage selected = desktop.Screenshot(QDir(SONDREL_SCREENSHOT_DIR).filePath("e2e-selected.png"));
    EXPECT_GT(pixels_of(selected, QColor(0, 255, 255)).count, 100) << "no selected bars";
    EXPECT_GT(pixels_of(selected, QColor(192, 192, 192)).count, 1000) << "no selection ground";

    // Edit, Erase selection through the menu's keys (again if the menu was
    // slow to open: Escape closes it first, where in the curve it would
    // select nothing); the selected bars are gone then. Then Ctrl+S.
    bool erased = false;
    for (int attempt = 0; attempt < 3 && !erased; ++attempt) {
        if (attempt > 0)
            desktop.Tool({"key", "Escape"});
        desktop.Tool({"key", "alt+e"});
        QThread::msleep(500);
        desktop.Tool({"key", "e"});
        erased = wait_for(
            [&] {
                return pixels_of(desktop.Screenshot(QDir(SONDREL_SCREENSHOT_DIR).filePath("e2e-erased.png")),
                                 QColor(0, 255, 255))
                           .count == 0;
            },
            4000);
    }
    ASSERT_TRUE(erased) << "the selection was not erased";

    // Ctrl+Z puts the frames back, selected; Delete erases them again;
    // Ctrl+Z and Ctrl+Y take that back and forth.
    const QString history_shot = QDir(SONDREL_SCREENSHOT_DIR).filePath("e2e-history.png");
    auto selected_bars = [&] { return pixels_of(desktop.Screenshot(history_shot), QColor(0, 255, 255)).count; };
    desktop.Tool({"key", "ctrl+z"});
    EXPECT_TRUE(wait_for([&] { return selected_bars() > 100; }, 4000)) << "undo did not bring the frames back";
    desktop.Tool({"key", "Delete"});
    EXPECT_TRUE(wait_for([&] { return selected_bars() == 0; }, 4000)) << "Delete did not erase";
    desktop.Tool({"key", "ctrl+z"});
    EXPECT_TRUE(wait_for([&] { return selected_bars() > 100; }, 4000)) << "the second undo";
    desktop.Tool({"key", "ctrl+y"});
    EXPECT_TRUE(wait_for([&] { return selected_bars() == 0; }, 4000)) << "redo did not erase again";
    desktop.Tool({"key", "ctrl+s"});
    ASSERT_TRUE(wait_for([&] { return sondrel::test::read_file_bytes(file.toStdString()) != original; }, 15000))
        << "the file was not saved";
    EXPECT_TRUE(desktop.running()) << desktop.exit_text().toStdString();
    desktop.Screenshot(QDir(SONDREL_SCREENSHOT_DIR).filePath("e2e-saved.png"));

    const sondrel::test::Decoded decoded = sondrel::test::decode_with_mpg123(file.toStdString());
    EXPECT_TRUE(decoded.ok);
    // 149 frames less the 51 erased; a silent carrier may stand before the
    // range behind the cut.
    EXPECT_GE(decoded.frames.size(), 98u);
    EXPECT_LE(decoded.frames.size(), 99u);
    // No temporary file is left beside it.
    EXPECT_TRUE(QFileInfo(file).dir().entryList({"." + QFileInfo(file).fileName() + ".*"}, QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
