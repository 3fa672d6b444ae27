// Opens FILE as a document, as the editor does, and prints the peak resident
// memory it took per frame. Usage: document_memory FILE
#include <cstdio>
#include <sys/resource.h>

#include "document/sondrel_doc.h"

namespace {

long peak_rss_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: document_memory FILE\n");
        return 2;
    }
    const long before = peak_rss_kib();
    sondrel::HeadlessHost host;
    sondrel::InProcessClipboard clipboard;
    sondrel::CSondrelDoc doc(host, clipboard);
    if (!doc.OnOpenDocument(argv[1])) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    doc.RunScan();
    const long after = peak_rss_kib();
    const double frames = doc.GetFrameCount();
    std::printf("%s: %.0f frames, %u ms, peak RSS %ld KiB (%ld KiB before opening): %.1f bytes per frame\n", argv[1],
                frames, doc.GetTimeAt(doc.GetFrameCount()), after, before,
                frames > 0 ? static_cast<double>(after - before) * 1024.0 / frames : 0.0);
    return 0;
}
