/*
 * Carries a logical range on a Qt scroll bar and reports the user's actions as scroll codes.
 * ScaledRange does the arithmetic, while the Qt slider mirrors its control position. An action
 * goes out through the scrolled signal, and the receiver answers with SetPos to place the thumb.
 */
#include "ui/scaled_scroll_bar.h"

#include <algorithm>

#include "ui/view_state.h"

namespace sondrel {

CScaledScrollBar::CScaledScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::NoFocus);
    QScrollBar::setRange(0, ScaledRange::kControlMaximum);
    connect(this, &QAbstractSlider::actionTriggered, this, &CScaledScrollBar::OnAction);
    // Letting go of the thumb raises no slider action, so the end of a drag is reported from this
    // signal.
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { emit scrolled(kThumbPosition, sliderPosition()); });
}

void CScaledScrollBar::SetRange(std::int64_t minimum, std::int64_t maximum)
{
    range_.SetRange(minimum, maximum);
    // An empty range shows a thumb over the whole groove.
    applying_ = true;
    QScrollBar::setRange(0, range_.scale() == 0.0 ? 0 : ScaledRange::kControlMaximum);
    applying_ = false;
}

std::int64_t CScaledScrollBar::SetPos(std::int64_t position)
{
    const std::int64_t previous = range_.SetPos(position);
    if (range_.scale() != 0.0) {
        // With tracking on, setSliderPosition raises a SliderMove action itself; the flag keeps
        // OnAction from reporting it as a drag by the user.
        applying_ = true;
        setSliderPosition(range_.control_position());
        setValue(range_.control_position());
        applying_ = false;
    }
    return previous;
}

void CScaledScrollBar::EnableArrows(int flags)
{
    range_.EnableArrows(flags);
    setEnabled(flags == 0);
}

void CScaledScrollBar::SetPageFrames(std::uint32_t frames)
{
    const double scale = range_.scale();
    // With scale 2, 1000 frames make a page of 500; an empty range takes the full page.
    const double page = scale > 0.0 ? frames / scale : ScaledRange::kControlMaximum;
    setPageStep(std::clamp(static_cast<int>(page), 1, ScaledRange::kControlMaximum));
}

void CScaledScrollBar::OnAction(int action)
{
    if (applying_)
        return;
    int code = -1;
    switch (action) {
    case SliderSingleStepSub: code = kLineLeft; break;
    case SliderSingleStepAdd: code = kLineRight; break;
    case SliderPageStepSub: code = kPageLeft; break;
    case SliderPageStepAdd: code = kPageRight; break;
    case SliderToMinimum: code = kLeftEnd; break;
    case SliderToMaximum: code = kRightEnd; break;
    case SliderMove: code = kThumbTrack; break;
    default: return;
    }
    // Read before the step is undone below, so the signal carries the position Qt had chosen.
    const int thumb = sliderPosition();
    // The view moves the thumb (or leaves it) through SetPos; the slider's
    // own step is undone first.
    if (code != kThumbTrack)
        setSliderPosition(range_.control_position());
    emit scrolled(code, thumb);
}

}  // namespace sondrel
