#pragma once

#include "ui/view_state.h"

namespace sondrel {

// The view's state with its fields open, so a test of its rules can arrange
// one directly instead of driving it there.
struct ArrangedState : ViewState {
    using ViewState::m_bLoop;
    using ViewState::m_bSelectionEmpty;
    using ViewState::m_dZoom;
    using ViewState::m_nAnchor;
    using ViewState::m_nFirstFrame;
    using ViewState::m_nPlayFrom;
    using ViewState::m_nPlayPos;
    using ViewState::m_nPlayState;
    using ViewState::m_nPlayTo;
    using ViewState::m_nSelBegin;
    using ViewState::m_nSelEnd;
    using ViewState::m_nVisibleFrames;
};

}  // namespace sondrel
