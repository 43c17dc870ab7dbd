// Builds the widgets of a window from its control table.
#pragma once

#include "controls.h"

#include <map>

class QWidget;

namespace orderflip {

// Sets the template's font, caption and fixed client size on `window` and creates
// one child widget per control, in tab order. Returns the controls that have an id.
std::map<int, QWidget*> buildControls(QWidget& window, const DialogTemplate& layout);

}  // namespace orderflip
