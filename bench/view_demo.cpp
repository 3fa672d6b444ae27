// Shows a file in the waveform view in a real window, selects frames
// 200..320, puts the cursor at frame 260, and writes a screenshot of the
// screen the window is on. Run it under a display, for example:
//   xvfb-run -s "-screen 0 1024x600x24" build/bench/view_demo FILE shot.png
#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cstdio>

#include "document/clipboard.h"
#include "document/sondrel_doc.h"
#include "ui/qt_document_host.h"
#include "ui/sondrel_view.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: view_demo FILE SCREENSHOT.png\n");
        return 2;
    }
    sondrel::QtDocumentHost host;
    sondrel::InProcessClipboard clipboard;
    sondrel::CSondrelDoc doc(host, clipboard);
    sondrel::ViewFocus focus;
    sondrel::CSondrelView view(doc, host, focus);
    view.setWindowTitle(QString("Sondrel - %1").arg(argv[1]));
    host.SetProgressParent(&view);
    if (!doc.OnOpenDocument(argv[1]))
        return 1;
    view.resize(900, 415);
    view.move(20, 20);
    view.show();
    view.OnInitialUpdate();
    view.SelectFrames(200, 320);
    view.SetPlayCursor(260);
    view.UpdateSelectionInfo();
    view.update();
    for (int k = 0; k < 20; ++k) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    const QPixmap shot = view.screen()->grabWindow(0);
    if (!shot.save(argv[2]))
        return 1;
    std::printf("%s: %u frames, screenshot %dx%d in %s\n", argv[1], doc.GetFrameCount(), shot.width(), shot.height(),
                argv[2]);
    return 0;
}
