#pragma once

#include <QColor>

namespace sondrel {

// The colours a document window draws in: on the screen, light on dark;
// on paper, dark on white.
struct ViewColours {
    QColor background;
    QColor bar;
    QColor selected_bar;
    QColor selected_background;
    QColor cursor;
    QColor edit_point;
    QColor marker;
    QColor ruler_ground;
    QColor ruler_marks;
    QColor scale_ground;
    QColor scale_marks;
    QColor upper_level;  // the handles' values beside them
    QColor lower_level;
    // The waveform: its RMS inside the envelope, clipped samples, and
    // frames not decoded yet.
    QColor wave_rms;
    QColor selected_wave_rms;
    QColor clipped;
    QColor pending;

    static const ViewColours& Screen();
    static const ViewColours& Print();
};

}  // namespace sondrel
