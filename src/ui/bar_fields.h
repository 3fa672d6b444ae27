#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QWidget;

namespace sondrel {

// The bars' fields by control ID, which is also each field's object name
// (tests find the fields by it).
enum BarFieldId : int {
    kBitrateField = 1004,
    kRateField = 1005,
    kLayerField = 1006,
    kModeField = 1007,
    kLengthField = 1008,
    kVersionField = 1009,
    kSelBeginField = 1010,
    kSelLengthField = 1011,
    kPositionField = 1012,
    kSelEndField = 1013,
    kRemainingToggle = 1017,
};

// A centred caption.
QLabel* add_bar_label(QHBoxLayout* row, const QString& text);
// A sunken, centred value field as wide as the widest text it shows.
QLabel* add_bar_field(QHBoxLayout* row, BarFieldId id, const QString& widest);
// The widest time a field shows: an hour-long show's.
inline const char* const kWidestTime = "00:00:00.000";
// The text of a bar's field; empty when it has none of that ID.
QString bar_field_text(const QWidget& bar, int id);

}  // namespace sondrel
