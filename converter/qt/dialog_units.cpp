#include "dialog_units.h"

#include <QFont>
#include <QFontMetrics>

namespace orderflip {

namespace {

// a * b / c, rounded to nearest.
int scaled(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    return static_cast<int>((product >= 0 ? product + c / 2 : product - c / 2) / c);
}

}  // namespace

BaseUnits baseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width over the 52 Latin letters, rounded.
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect toPixels(int x, int y, int width, int height, BaseUnits units) {
    return {scaled(x, units.x, 4), scaled(y, units.y, 8), scaled(width, units.x, 4), scaled(height, units.y, 8)};
}

}  // namespace orderflip
