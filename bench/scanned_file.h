#pragma once

#include <cstdio>
#include <vector>

#include "formats/stream_scanner.h"
#include "stream/frame_source.h"

// Opens and scans the file a benchmark works on; nullptr, said on stderr,
// when it cannot be opened. The scanner keeps the source alive.
inline const sondrel::FrameSource* scan_file(sondrel::StreamScanner& scanner, const char* path)
{
    std::vector<sondrel::MarkerRecord> markers;
    if (!scanner.open(path, markers)) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return nullptr;
    }
    scanner.scan();
    return scanner.source().get();
}
