// Dialog units to pixels, from the base units of the font a window really uses.
#pragma once

#include <QRect>

class QFont;

namespace orderflip {

struct BaseUnits {
    int x;  // average character width in pixels; one dialog unit is a quarter of it
    int y;  // character height in pixels; one dialog unit is an eighth of it
};

BaseUnits baseUnitsOf(const QFont& font);

QRect toPixels(int x, int y, int width, int height, BaseUnits units);

}  // namespace orderflip
