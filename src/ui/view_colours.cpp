/*
 * Holds the two fixed palettes, one for the screen and one for paper, which drawing code switches
 * between by reference. Each is built at the first call and lives until the program ends, so a
 * view can keep a pointer to it.
 */
#include "ui/view_colours.h"

namespace sondrel {

const ViewColours& ViewColours::Screen()
{
    // The designated initialisers have to follow the order in which the struct declares its
    // fields. A field left out here would become an invalid QColor without an error, so a new
    // colour needs an entry in both palettes.
    static const ViewColours colours{
        .background = QColor(0, 0, 0),
        .bar = QColor(0, 192, 192),
        .selected_bar = QColor(0, 255, 255),
        .selected_background = QColor(192, 192, 192),
        .cursor = QColor(255, 0, 0),
        .edit_point = QColor(255, 255, 255),
        .marker = QColor(255, 170, 0),
        .ruler_ground = QColor(40, 40, 40),
        .ruler_marks = QColor(200, 200, 200),
        .scale_ground = QColor(0, 0, 0),
        .scale_marks = QColor(255, 255, 255),
        .upper_level = QColor(0, 255, 0),
        .lower_level = QColor(255, 80, 80),
        .wave_rms = QColor(150, 240, 240),
        .selected_wave_rms = QColor(0, 150, 170),
        .clipped = QColor(255, 40, 40),
        .pending = QColor(70, 70, 70),
    };
    return colours;
}

const ViewColours& ViewColours::Print()
{
    static const ViewColours colours{
        .background = QColor(255, 255, 255),
        .bar = QColor(0, 110, 140),
        .selected_bar = QColor(0, 60, 90),
        .selected_background = QColor(220, 220, 220),
        .cursor = QColor(220, 0, 0),
        .edit_point = QColor(128, 128, 128),
        .marker = QColor(200, 110, 0),
        .ruler_ground = QColor(255, 255, 255),
        .ruler_marks = QColor(0, 0, 0),
        .scale_ground = QColor(255, 255, 255),
        .scale_marks = QColor(0, 0, 0),
        .upper_level = QColor(0, 130, 0),
        .lower_level = QColor(190, 0, 0),
        .wave_rms = QColor(90, 170, 200),
        .selected_wave_rms = QColor(0, 40, 70),
        .clipped = QColor(220, 0, 0),
        .pending = QColor(200, 200, 200),
    };
    return colours;
}

}  // namespace sondrel
