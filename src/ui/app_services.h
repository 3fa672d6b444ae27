#pragma once

#include <QString>

class QPrinter;

namespace sondrel {

class Dialogs;
struct ViewFocus;

// What a document window needs of the application.
class AppServices {
public:
    virtual ~AppServices() = default;
    virtual Dialogs& dialogs() = 0;
    virtual void AddToRecentFileList(const QString& path) = 0;
    virtual QPrinter& printer() = 0;
    // A folder of copies handed to another program, removed when the
    // application ends (that program may read them until then).
    virtual void RemoveAtExit(const QString& folder) = 0;
    // The main window's active view and bars, for every view in it.
    virtual ViewFocus& view_focus() = 0;
};

}  // namespace sondrel
