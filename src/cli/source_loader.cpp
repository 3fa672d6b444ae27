#include "cli/source_loader.h"

#include <iostream>

namespace sondrel::cli {

Result<std::unique_ptr<CSondrelDoc>> Session::open(const std::string& path)
{
    using Opened = Result<std::unique_ptr<CSondrelDoc>>;
    auto doc = std::make_unique<CSondrelDoc>(host, clipboard);
    if (!doc->OnOpenDocument(path))
        return Opened::failure(doc->OpenError());
    doc->RunScan();
    if (!doc->ScanError().empty())
        return Opened::failure(doc->ScanError());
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
