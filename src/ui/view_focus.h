#pragma once

namespace sondrel {

class CSondrelView;
class InfoBars;
class Settings;

// Which view is active, and the bars that show its document's times: one
// per main window, shared by every view in it; and where the views keep
// what the user chose of their drawing (none: the defaults, not kept).
struct ViewFocus {
    CSondrelView* active = nullptr;
    InfoBars* bars = nullptr;
    Settings* settings = nullptr;
};

}  // namespace sondrel
