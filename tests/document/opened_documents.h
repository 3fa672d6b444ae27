#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "document/clipboard.h"
#include "document/document_host.h"
#include "document/sondrel_doc.h"
#include "support/mpg123_decode.h"
#include "support/segment_writer.h"
#include "support/test_files.h"

namespace sondrel::test {

// Documents opened and scanned as the editor opens them, with a host and a
// clipboard of their own.
struct OpenedDocuments {
    HeadlessHost host;
    InProcessClipboard clipboard;

    std::unique_ptr<CSondrelDoc> open(const std::string& path)
    {
        auto doc = std::make_unique<CSondrelDoc>(host, clipboard);
        if (!doc->OnOpenDocument(path))
            return nullptr;
        doc->RunScan();
        return doc;
    }
};

// libmpg123's decode of the document as a save writes it (a copy: the
// document stays as it is), from its first frame on: the frames the save
// wrote before it (a preroll, a leading carrier) are left out.
inline Decoded decode_saved_copy(CSondrelDoc& doc)
{
    TempFile saved;
    EXPECT_TRUE(doc.OnSaveDocument(saved.path(), SaveKind::copy)) << doc.SaveError();
    Decoded decoded = decode_with_mpg123(saved.path());
    const std::size_t lead = ScannedFile(saved.path()).source->lead_frames().size();
    decoded.frames.erase(decoded.frames.begin(),
                         decoded.frames.begin() + static_cast<std::ptrdiff_t>(std::min(lead, decoded.frames.size())));
    return decoded;
}

}  // namespace sondrel::test
