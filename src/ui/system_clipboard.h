#pragma once

#include <QString>

#include "document/clipboard.h"

namespace sondrel {

// The system clipboard as the documents' clipboard: it carries only this
// running program's mark and a token of the in-process registry, under a
// private MIME type. Anything else on it, a token of another program run
// included, reads as no token.
class SystemClipboard : public ClipboardService {
public:
    static constexpr const char* kMimeType = "application/x-sondrel-frames";

    SystemClipboard();
    void place(std::uint64_t token) override;
    std::uint64_t token() const override;
    // What place() puts on the clipboard for a token of a program run with
    // this mark.
    static QByteArray Payload(std::uint64_t run_mark, std::uint64_t token);

private:
    std::uint64_t run_mark_;
};

}  // namespace sondrel
