#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace sondrel {

// Times as the user types them: a start and an end, or a start and a length.
struct TypedRange {
    QString start;
    QString end;
    bool end_is_length = false;
};

// Where typed times land (the frames and their times), or why they land
// nowhere; dialogs show it while the user types.
struct Landing {
    bool ok = false;
    QString text;
};
using RangeLanding = std::function<Landing(const TypedRange&)>;
using TimeLanding = std::function<Landing(const QString&)>;

// The desktop's dialogs for them: OK only while the times land.
std::optional<TypedRange> AskRangeDialog(QWidget* parent, const TypedRange& initial, const RangeLanding& landing);
std::optional<QString> AskTimeDialog(QWidget* parent, const QString& initial, const TimeLanding& landing);

}  // namespace sondrel
