#pragma once

#include <QRect>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "document/sondrel_doc.h"
#include "document/waveform.h"
#include "ui/level_overview.h"
#include "ui/view_colours.h"
#include "ui/view_state.h"

class QPainter;

namespace sondrel {

// Paints a view's waveform area from its state and its document: the
// decoded waveform (each column's envelope and RMS, a lane per channel) or
// the level curve (each frame's bar, below zoom 1 each column's loudest),
// the selection, the edit points, the markers with their names, and the
// cursor. It changes nothing but pixels, and the places of the marker
// labels a press may grab.
class WavePainter {
public:
    // A marker being dragged, drawn where the pointer has it.
    struct MarkerDrag {
        std::uint32_t marker = 0;
        std::uint32_t frame = 0;
    };
    // Where each drawn marker's label is, by marker index.
    using MarkerLabels = std::vector<std::pair<QRect, std::uint32_t>>;

    // waveform: what to draw instead of the level curve, when given;
    // progress: the share of a decode done, drawn as a thin line.
    WavePainter(const ViewState& state, const CSondrelDoc& doc, const ViewColours& colours, LevelOverview& overview,
                const Waveform* waveform = nullptr, std::optional<double> progress = std::nullopt);
    // What lies in clip, of a widget height pixels high.
    void Paint(QPainter& painter, const QRect& clip, int height, std::optional<MarkerDrag> dragged, MarkerLabels& labels);

private:
    // The bars from column left to right; where they end.
    int DrawFrames(QPainter& painter, int left, int right);
    void DrawBar(QPainter& painter, int x, int width, std::uint16_t level, bool selected);
    // Column x, one pixel wide, showing granules [first, end).
    void DrawWaveColumn(QPainter& painter, int x, std::uint64_t first, std::uint64_t end, bool selected, bool edit_point);
    void DrawProgress(QPainter& painter);
    // Channel c's rows of the waveform, full scale at its edges.
    struct Lane {
        int top = 0;
        int bottom = 0;
        // The row of a sample value (1: full scale up), kept in the lane.
        int Row(double value) const;
    };
    Lane LaneOf(int c) const;
    // In place of the level scale, which speaks of levels, not of samples.
    void DrawWaveScale(QPainter& painter);
    void DrawMarkers(QPainter& painter, std::optional<MarkerDrag> dragged, MarkerLabels& labels);
    void PaintCursor(QPainter& painter);

    const ViewState& state_;
    const CSondrelDoc& doc_;
    const ViewColours& colours_;
    LevelOverview& overview_;  // the columns' levels below zoom 1, built when first needed
    const Waveform* waveform_;
    std::optional<double> progress_;
};

}  // namespace sondrel
