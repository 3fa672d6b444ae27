// How long the editor takes from its start to the first paint of a file's
// window, fitted whole: the time to the main window shown, to the document
// scanned and to that paint, on Qt's offscreen platform.
//   editor_open_bench FILE
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/settings_store.h"
#include "app/sondrel_app.h"
#include "ui/sondrel_view.h"

namespace {

QElapsedTimer g_clock;

double elapsed_ms()
{
    return static_cast<double>(g_clock.nsecsElapsed()) / 1e6;
}

// Ends the run once a document's view has painted.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<sondrel::CSondrelView*>(watched) && !seen_) {
            seen_ = true;
            // After the paint itself, when the event returns.
            QTimer::singleShot(0, [] {
                std::printf("first paint of the document, fitted: %.0f ms\n", elapsed_ms());
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    g_clock.start();
    if (argc != 2) {
        std::fprintf(stderr, "usage: editor_open_bench FILE\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("sondrel-bench");
    QCoreApplication::setApplicationName(sondrel::QtSettingsStore::kApplication);
    FirstPaint paint;
    app.installEventFilter(&paint);
    sondrel::CSondrelApp sondrel;
    std::printf("application made: %.0f ms\n", elapsed_ms());
    sondrel.InitInstance({QString::fromLocal8Bit(argv[1])});
    std::printf("window shown and the file opened: %.0f ms\n", elapsed_ms());
    std::fflush(stdout);
    return QApplication::exec();
}
