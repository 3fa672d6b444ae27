#pragma once

#include <QString>
#include <vector>

#include "document/sondrel_doc.h"
#include "ui/qt_document_host.h"

namespace sondrel {

class CChildFrame;

// One open document with its host and the windows that show it.
struct OpenDocument {
    explicit OpenDocument(ClipboardService& clipboard) : doc(host, clipboard) {}
    QtDocumentHost host;  // outlives the document
    CSondrelDoc doc;
    QString title;  // the file's name, or "Untitled"
    std::vector<CChildFrame*> frames;
    // Its changes were let go when the application was asked to quit:
    // closing its windows asks no more.
    bool changes_let_go = false;
};

}  // namespace sondrel
