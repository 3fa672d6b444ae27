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

// The condition is asked before the clock, so it is tried at least once. The time limit is looked
// at only between tries: a slow condition, such as one that takes a screenshot, can run past
// timeout_ms, and if it then holds the result is still true.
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
        // A window manager, as on a desktop: without one some repaints
        // that a user would miss are never asked for.
        window_manager_.setProcessEnvironment(environment_);
        window_manager_.start("openbox", {});
        window_manager_.waitForStarted(5000);
        QThread::msleep(300);
    }
    ~Desktop()
    {
        app_.kill();
        app_.waitForFinished(5000);
        window_manager_.kill();
        window_manager_.waitForFinished(5000);
        xvfb_.terminate();
        xvfb_.waitForFinished(5000);
    }
    bool ok() const { return display_.size() > 1; }

    void Start(const QString& program, const QStringList& arguments)
    {
        app_.setProcessEnvironment(environment_);
        // The program's own output goes straight to the test's output, where it can be read beside
        // a failed check.
        app_.setProcessChannelMode(QProcess::ForwardedChannels);
        app_.start(program, arguments);
    }
    // waitForFinished is false both when the time runs out and when the process has already ended,
    // so the state is asked as well. The 200 ms wait also lets QProcess notice an exit, as no
    // event loop runs here.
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
    // A screenshot, also kept as keep_as to look at where that can be
    // written (an older one there must not stand in for it).
    QImage Screenshot(const QString& keep_as)
    {
        const QString shot = home_.filePath("shot.png");
        QFile::remove(shot);
        Run("ffmpeg", {"-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1280x800", "-i", display_,
                       "-frames:v", "1", shot});
        const QImage image = QImage(shot).convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(image.isNull()) << "no screenshot";
        QFile::remove(keep_as);
        QFile::copy(shot, keep_as);
        return image;
    }

private:
    QTemporaryDir home_;
    QProcess xvfb_;
    QProcess window_manager_;
    QProcess app_;
    QString display_;
    QProcessEnvironment environment_;
};

// A bounding box that starts inside out, so the first add sets all four sides: after add(3, 5),
// left and right are 3, top and bottom 5. The right and bottom sides are inclusive. With count 0
// the sides mean nothing.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
    void add(int x, int y)
    {
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        ++count;
    }
};

// Only exact matches count; a pixel blended with its neighbour's colour is left out.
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

// The editor opened on a copy of cbr-crc.mp3 (149 frames), with where its
// level curve and frames are on the screen.
struct OpenedEditor {
    QTemporaryDir work;
    QString file = work.filePath("take.mp3");
    Desktop desktop;
    QString window;
    Box bars;
    int frame0 = -1;
    double frame_width = 0;

    // Whether it opened, with the curve on the screen (failures said).
    bool Open()
    {
        if (!QFile::copy(QString::fromStdString(sondrel::test::fixture_path("cbr-crc.mp3")), file)) {
            ADD_FAILURE() << "no copy of the fixture";
            return false;
        }
        if (!desktop.ok()) {
            ADD_FAILURE() << "Xvfb did not start";
            return false;
        }
        desktop.Start(SONDREL_APP_PATH, {file});
        window = desktop.Run("xdotool", {"search", "--sync", "--limit", "1", "--name", "Sondrel - take.mp3"});
        if (window.isEmpty()) {
            ADD_FAILURE() << "the editor's window did not appear";
            return false;
        }
        desktop.Tool({"windowfocus", "--sync", window});
        // The level curve, its cursor at frame 0 and the white edit point at the end.
        QImage shot;
        Box cursor;
        if (!wait_for(
                [&] {
                    shot = desktop.Screenshot(Keep("e2e-opened.png"));
                    bars = pixels_of(shot, QColor(0, 192, 192));
                    cursor = pixels_of(shot, QColor(255, 0, 0));
                    return bars.count > 1000 && cursor.count > 0;
                },
                15000)) {
            ADD_FAILURE() << "no level curve on the screen";
            return false;
        }
        EXPECT_GT(pixels_of(shot, QColor(255, 255, 255)).count, 0);
        // Frame 0 is the cursor's column, red over the curve's whole height
        // (the lower level handle is red too, but small); the file opens
        // zoomed to fit, its 149 frames across the window.
        for (int x = 0; x < shot.width() && frame0 < 0; ++x) {
            int red = 0;
            for (int y = bars.top; y <= bars.bottom; ++y)
                red += shot.pixel(x, y) == QColor(255, 0, 0).rgb();
            if (red > (bars.bottom - bars.top) / 2)
                frame0 = x;
        }
        if (frame0 < 0) {
            ADD_FAILURE() << "no cursor column";
            return false;
        }
        frame_width = (bars.right + 1 - frame0) / 149.0;
        EXPECT_GE(frame_width, 4.0) << "the file did not open zoomed to fit";
        return true;
    }

    static QString Keep(const QString& name) { return QDir(SONDREL_SCREENSHOT_DIR).filePath(name); }
    QString MiddleOf(int frame) const { return QString::number(frame0 + static_cast<int>((frame + 0.5) * frame_width)); }
    QString CurveY() const { return QString::number((bars.top + bars.bottom) / 2); }
    int SelectedBars() { return pixels_of(desktop.Screenshot(Keep("e2e-now.png")), QColor(0, 255, 255)).count; }
    // A key for the editor's window (with no window manager here, the focus
    // does not come back to it by itself when a dialog closes).
    void Key(const QString& key)
    {
        desktop.Tool({"windowfocus", "--sync", window});
        desktop.Tool({"key", key});
    }
    QString Title() { return desktop.Run("xdotool", {"getwindowname", window}); }
    bool TitleBecomes(const QString& title)
    {
        return wait_for([&] { return Title() == title; }, 5000);
    }
    void Drag(int from, int to)
    {
        desktop.Tool({"mousemove", MiddleOf(from), CurveY()});
        desktop.Tool({"mousedown", "1"});
        desktop.Tool({"mousemove", MiddleOf((from + to) / 2), CurveY()});
        desktop.Tool({"mousemove", MiddleOf(to), CurveY()});
        desktop.Tool({"mouseup", "1"});
    }
    // Ctrl+S, and the file's bytes once they changed.
    bool Save()
    {
        const auto before = sondrel::test::read_file_bytes(file.toStdString());
        Key("ctrl+s");
        if (wait_for([&] { return sondrel::test::read_file_bytes(file.toStdString()) != before; }, 15000))
            return true;
        desktop.Screenshot(Keep("e2e-not-saved.png"));
        return false;
    }
    // The rows of sondrel-cli's answer, without its header.
    QStringList Cli(const QString& command)
    {
        QStringList rows = desktop.Run(SONDREL_CLI_PATH, {command, file}).split('\n', Qt::SkipEmptyParts);
        if (!rows.isEmpty())
            rows.removeFirst();
        return rows;
    }
};

TEST(EndToEnd, SelectEraseAndSaveWithTheMouseAndKeys)
{
    OpenedEditor editor;
    ASSERT_TRUE(editor.Open());
    Desktop& desktop = editor.desktop;
    const QString& file = editor.file;
    const auto original = sondrel::test::read_file_bytes(file.toStdString());

    // Drag frames 40..90 with the left button.
    editor.Drag(40, 90);
    const QImage selected = desktop.Screenshot(OpenedEditor::Keep("e2e-selected.png"));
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
                return pixels_of(desktop.Screenshot(OpenedEditor::Keep("e2e-erased.png")),
                                 QColor(0, 255, 255))
                           .count == 0;
            },
            4000);
    }
    ASSERT_TRUE(erased) << "the selection was not erased";

    // Ctrl+Z puts the frames back, selected; Delete erases them again;
    // Ctrl+Z and Ctrl+Y take that back and forth.
    auto selected_bars = [&] { return editor.SelectedBars(); };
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
    desktop.Screenshot(OpenedEditor::Keep("e2e-saved.png"));

    const sondrel::test::Decoded decoded = sondrel::test::decode_with_mpg123(file.toStdString());
    EXPECT_TRUE(decoded.ok);
    // 149 frames less the 51 erased; a silent carrier may stand before the
    // range behind the cut.
    EXPECT_GE(decoded.frames.size(), 98u);
    EXPECT_LE(decoded.frames.size(), 99u);
    // No temporary file is left beside it.
    EXPECT_TRUE(QFileInfo(file).dir().entryList({"." + QFileInfo(file).fileName() + ".*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(EndToEnd, NothingHiddenMarkersAppendAndUndoPastASave)
{
    OpenedEditor editor;
    ASSERT_TRUE(editor.Open());
    Desktop& desktop = editor.desktop;
    const QStringList source_frames = editor.Cli("frames");
    ASSERT_EQ(source_frames.size(), 149);
    auto level = [](const QString& row) { return row.section('\t', 2, 2); };

    // A file opens with nothing selected: Delete takes nothing.
    EXPECT_EQ(editor.Title(), "Sondrel - take.mp3");
    editor.Key("Delete");
    EXPECT_EQ(editor.SelectedBars(), 0);
    QThread::msleep(300);
    EXPECT_EQ(editor.Title(), "Sondrel - take.mp3") << "Delete changed the document";

    // A click places the cursor; M names a marker there (Enter takes the
    // proposed name); the title marks the change and a save takes it off.
    auto add_marker_at = [&](int frame) {
        desktop.Tool({"mousemove", editor.MiddleOf(frame), editor.CurveY()});
        desktop.Tool({"click", "1"});
        EXPECT_EQ(editor.SelectedBars(), 0) << "a click selected";
        editor.Key("m");
        const QString dialog = desktop.Run("xdotool", {"search", "--sync", "--limit", "1", "--name", "Add Marker"});
        ASSERT_FALSE(dialog.isEmpty());
        desktop.Tool({"windowfocus", "--sync", dialog});
        desktop.Tool({"key", "Return"});
        ASSERT_TRUE(wait_for([&] { return desktop.Run("xdotool", {"search", "--name", "Add Marker"}).isEmpty(); }, 5000));
    };
    add_marker_at(60);
    add_marker_at(100);
    ASSERT_TRUE(editor.TitleBecomes("Sondrel - take.mp3 *")) << editor.Title().toStdString();
    ASSERT_TRUE(editor.Save());
    EXPECT_TRUE(editor.TitleBecomes("Sondrel - take.mp3")) << editor.Title().toStdString();
    // Read back, the file holds the two markers (the chapter before them,
    // which every save writes, is none).
    EXPECT_EQ(editor.Cli("markers").size(), 2) << editor.Cli("markers").join('\n').toStdString();

    // Delete in the Markers list deletes the marker, not audio. The list is
    // the white area right of the curve (rows mostly white, unlike a title
    // bar's text); its first row is at its top.
    QImage shot = desktop.Screenshot(OpenedEditor::Keep("e2e-marker.png"));
    Box list;
    for (int y = 0; y < shot.height(); ++y) {
        Box row;
        for (int x = editor.bars.right + 20; x < shot.width(); ++x)
            if (shot.pixel(x, y) == QColor(255, 255, 255).rgb())
                row.add(x, y);
        if (row.count > 150) {
            list.add(row.left, y);
            list.add(row.right, y);
        }
    }
    ASSERT_GT(list.bottom - list.top, 100) << "no Markers list on the screen";
    // The rows of text the list shows (its header's too): runs of pixel
    // rows with dark pixels.
    auto text_rows = [&](const QImage& image) {
        int rows = 0;
        bool in_row = false;
        for (int y = list.top; y <= list.bottom; ++y) {
            bool dark = false;
            for (int x = list.left; x <= list.right && !dark; ++x)
                dark = qGray(image.pixel(x, y)) < 100;
            rows += dark && !in_row;
            in_row = dark;
        }
        return rows;
    };
    const int rows_before = text_rows(shot);
    desktop.Tool({"mousemove", QString::number(list.left + 20), QString::number(list.top + 8)});
    desktop.Tool({"click", "1"});
    // Everything selected while the list keeps the focus: Delete there
    // still takes only the marker.
    editor.Key("ctrl+a");
    ASSERT_TRUE(wait_for([&] { return editor.SelectedBars() > 1000; }, 4000)) << "Ctrl+A selected nothing";
    editor.Key("Delete");
    ASSERT_TRUE(editor.TitleBecomes("Sondrel - take.mp3 *")) << editor.Title().toStdString();
    // The list shows the one marker left (no row of the old list stays);
    // the pointer is moved off it, where it would join two rows of text.
    desktop.Tool({"mousemove", "1", "1"});
    EXPECT_TRUE(wait_for(
        [&] { return text_rows(desktop.Screenshot(OpenedEditor::Keep("e2e-marker-deleted.png"))) == rows_before - 1; },
        4000));
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(editor.Cli("markers").size(), 1);
    EXPECT_EQ(editor.Cli("frames").size(), 149) << "Delete in the list erased audio";

    // Undo past the save brings the marker back, and the document is
    // modified again.
    editor.Key("ctrl+z");
    ASSERT_TRUE(editor.TitleBecomes("Sondrel - take.mp3 *")) << editor.Title().toStdString();
    ASSERT_TRUE(editor.Save());
    EXPECT_EQ(editor.Cli("markers").size(), 2);

    // Copy frames 40..90, End, Paste: they are appended after the last frame.
    editor.Drag(40, 90);
    EXPECT_GT(editor.SelectedBars(), 100) << "the drag selected nothing";
    editor.Key("ctrl+c");
    editor.Key("End");
    editor.Key("ctrl+v");
    ASSERT_TRUE(editor.TitleBecomes("Sondrel - take.mp3 *")) << editor.Title().toStdString();
    ASSERT_TRUE(editor.Save());
    const QStringList saved = editor.Cli("frames");
    // The drag took frames 40..89 or 40..90 (where in the frame's column the
    // pointer stops); a silent carrier may stand at the join.
    ASSERT_GE(saved.size(), 149 + 50);
    ASSERT_LE(saved.size(), 149 + 52);
    for (int k = 0; k < 149; ++k)
        EXPECT_EQ(level(saved[k]), level(source_frames[k])) << "frame " << k;
    auto ends_with_copy_of = [&](int count) {
        for (int k = 0; k < count; ++k)
            if (level(saved[saved.size() - count + k]) != level(source_frames[40 + k]))
                return false;
        return true;
    };
    EXPECT_TRUE(ends_with_copy_of(51) || ends_with_copy_of(50)) << saved.join('\n').toStdString();
    EXPECT_TRUE(sondrel::test::decode_with_mpg123(editor.file.toStdString()).ok);
    EXPECT_TRUE(desktop.running()) << desktop.exit_text().toStdString();
}

}  // namespace

// No QApplication is made in this process: the QProcess objects are driven by their blocking
// waitFor calls.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
