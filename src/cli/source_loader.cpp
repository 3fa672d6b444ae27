/*
 * Opens a file as a document for the commands and scans it in the same call, so a caller gets
 * either a scanned document or the reason there is none. A full open is a partial one without
 * limits.
 */
#include "cli/source_loader.h"

#include <iostream>

namespace sondrel::cli {

Result<std::unique_ptr<CSondrelDoc>> Session::open(const std::string& path)
{
    // The two maximum values together mean no limit, so LimitScan is not called.
    return open_first_part(path, UINT64_MAX, UINT32_MAX);
}

Result<std::unique_ptr<CSondrelDoc>> Session::open_first_part(const std::string& path, std::uint64_t ms,
                                                              std::uint32_t frames)
{
    using Opened = Result<std::unique_ptr<CSondrelDoc>>;
    auto doc = std::make_unique<CSondrelDoc>(host, clipboard);
    if (!doc->OnOpenDocument(path))
        return Opened::failure(doc->OpenError());
    if (ms != UINT64_MAX || frames != UINT32_MAX)
        doc->LimitScan(ms, frames);
    doc->RunScan();
    // A scan error drops the document, even if frames were found before it.
    if (!doc->ScanError().empty())
        return Opened::failure(doc->ScanError());
    // Only a warning: the document is still returned.
    if (!doc->StoredTableProblem().empty())
        std::cerr << "sondrel-cli: warning: '" << path << "': stored frame table ignored ("
                  << doc->StoredTableProblem() << "); the audio data was scanned instead\n";
    return {std::move(doc)};
}

int report_open_failure(const std::string& path, const std::string& why)
{
    std::cerr << "sondrel-cli: cannot open '" << path << "'";
    if (!why.empty())
        std::cerr << ": " << why;
    std::cerr << "\n";
    return 1;
}

}  // namespace sondrel::cli
