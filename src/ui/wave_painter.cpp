#include "ui/wave_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace sondrel {

WavePainter::WavePainter(const ViewState& state, const CSondrelDoc& doc, const ViewColours& colours,
                         LevelOverview& overview)
    : state_(state), doc_(doc), colours_(colours), overview_(overview)
{
}

void WavePainter::Paint(QPainter& painter, const QRect& clip, int height, std::optional<MarkerDrag> dragged,
                        MarkerLabels& labels)
{
    painter.fillRect(QRect(0, state_.WaveHeight(), kLevelStripWidth, height - state_.WaveHeight()), colours_.background);
    // Only the columns in the clip are drawn.
    const int left = std::max(clip.left(), kLevelStripWidth);
    const int right = std::min(clip.right(), kLevelStripWidth + state_.WaveWidth() - 1);
    const int drawn_to = left <= right ? DrawFrames(painter, left, right) : left;
    if (drawn_to <= right)
        painter.fillRect(QRect(drawn_to, 0, right + 1 - drawn_to, state_.WaveHeight()), colours_.background);
    DrawMarkers(painter, dragged, labels);
    PaintCursor(painter);
}

void WavePainter::DrawMarkers(QPainter& painter, std::optional<MarkerDrag> dragged, MarkerLabels& labels)
{
    // A line at each marker's frame across the curve, its name at the top,
    // cut short (or left out) where the next marker's line comes: the
    // whole name shows on hover.
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    struct Shown {
        int x;
        std::uint32_t k;
    };
    std::vector<Shown> shown;
    const int wave_right = kLevelStripWidth + state_.WaveWidth();
    for (std::uint32_t k = 0; k < doc_.markers().size(); ++k) {
        const auto frame = dragged && dragged->marker == k ? dragged->frame
                                               : static_cast<std::uint32_t>(std::max(doc_.markers()[k].position, 0));
        if (state_.LastFrame() == 0 || frame > state_.LastFrame() || !state_.IsVisible(frame))
            continue;
        if (const int x = state_.ColumnOf(frame); x < wave_right)
            shown.push_back({x, k});
    }
    std::stable_sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.x < b.x; });
    labels.clear();
    const int label_height = metrics.height();
    for (std::size_t n = 0; n < shown.size(); ++n) {
        const int x = shown[n].x;
        painter.fillRect(QRect(x, 0, 1, state_.WaveHeight()), colours_.marker);
        const int room = (n + 1 < shown.size() ? shown[n + 1].x : wave_right) - (x + 2) - 2;
        const QString name = metrics.elidedText(QString::fromUtf8(doc_.markers()[shown[n].k].name), Qt::ElideRight,
                                                std::max(room - 4, 0));
        QRect label(x + 2, 2, 0, label_height);
        if (!name.isEmpty() && room >= metrics.horizontalAdvance(QStringLiteral("M…"))) {
            label.setWidth(metrics.horizontalAdvance(name) + 4);
            painter.fillRect(label, colours_.background);
            painter.setPen(colours_.marker);
            painter.drawText(label, Qt::AlignCenter, name);
        }
        // The label, or a strip at the top of the line, takes the press that drags it.
        labels.emplace_back(QRect(x - ViewState::kGrabPixels, 0, ViewState::kGrabPixels + 2, label_height + 2).united(label), shown[n].k);
    }
}

void WavePainter::DrawBar(QPainter& painter, int x, int width, std::uint16_t level, bool selected)
{
    const int h = state_.WaveHeight();
    const float k = static_cast<float>(h) / static_cast<float>(state_.LevelHigh() - state_.LevelLow());
    const bool edit_point = (level & CSondrelDoc::kEditPointBit) != 0;
    float v = static_cast<float>((level & ~CSondrelDoc::kEditPointBit) - state_.LevelLow()) * k;
    if (v < 0)
        v = 0;
    const int top = static_cast<int>(static_cast<float>(h) - v);
    const QColor& bar = edit_point ? colours_.edit_point : selected ? colours_.selected_bar : colours_.bar;
    painter.fillRect(QRect(x, top, width, h - top), bar);
    if (top > 0)
        painter.fillRect(QRect(x, 0, width, top), selected ? colours_.selected_background : colours_.background);
}

int WavePainter::DrawFrames(QPainter& painter, int left, int right)
{
    // A document of fewer than two frames shows no bars.
    if (state_.LastFrame() == 0)
        return left;
    if (state_.Zoom() >= 1.0) {
        std::uint32_t f = state_.FrameAt(left);
        int x = state_.ColumnOf(f);
        for (; x <= right; ++f) {
            const int width = state_.ColumnWidthOf(f);
            DrawBar(painter, x, width, doc_.GetFrameLevel(f), state_.IsSelected(f));
            x += width;
            if (f == state_.LastFrame())
                return x;
        }
        return x;
    }
    // Below zoom 1 a column shows the largest level of all its frames, an
    // edit point when any of them is one, the selection when it reaches in.
    if (!overview_.IsBuilt() || overview_.Count() != state_.LastFrame() + 1)
        overview_.Build(state_.LastFrame() + 1, [this](std::uint32_t i) { return doc_.GetFrameLevel(i); });
    // Each column starts where the one before it ended.
    std::int64_t column = state_.GlobalColumn(state_.FirstFrame()) + (left - kLevelStripWidth);
    std::uint32_t begin = state_.FirstFrameOfColumn(column);
    for (int x = left; x <= right; ++x) {
        if (begin > state_.LastFrame())
            return x;
        const std::uint32_t next = state_.FirstFrameOfColumn(++column);
        const std::uint32_t end = std::min(next, state_.LastFrame() + 1);
        const bool selected = state_.HasSelection() && begin <= state_.SelEnd() && end > state_.SelBegin();
        DrawBar(painter, x, 1, overview_.Max(begin, end), selected);
        begin = next;
    }
    return right + 1;
}

void WavePainter::PaintCursor(QPainter& painter)
{
    if (state_.LastFrame() == 0 || !state_.IsVisible(state_.PlayPos()))
        return;
    painter.fillRect(QRect(state_.ColumnOf(state_.PlayPos()), 0, state_.ColumnWidthOf(state_.PlayPos()), state_.WaveHeight()), colours_.cursor);
}

}  // namespace sondrel
