#include "cli/source_loader.h"

#include <iostream>

namespace sondrel::cli {

std::unique_ptr<CSondrelDoc> Session::open(const std::string& path, std::string* why)
{
    auto doc = std::make_unique<CSondrelDoc>(host, clipboard);
    if (!doc->OnOpenDocument(path)) {
        if (why)
            *why = doc->OpenError();
        return nullptr;
    }
    doc->RunScan();
    if (!doc->StoredTableProblem().empty())
        std::cerr << "sondrel-cli: warning: '" << path << "': stored frame table ignored ("
                  << doc->StoredTableProblem() << "); the audio data was scanned instead\n";
    return doc;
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
