#pragma once

namespace sondrel {

class CSondrelView;
class InfoBars;

// Which view is active, and the bars that show its document's times: one
// per main window, shared by every view in it.
struct ViewFocus {
    CSondrelView* active = nullptr;
    InfoBars* bars = nullptr;
};

}  // namespace sondrel
