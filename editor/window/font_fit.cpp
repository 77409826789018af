/*
 * Measures captions at 8, 7.5, 7, 6.5 and 6 points until all fit.
 */
#include "font_fit.h"

#include <QFontMetrics>

namespace zelmor {

namespace {

constexpr qreal kLargestPointSize = 8;
constexpr qreal kSmallestPointSize = 6;

} // namespace

QFont fittingFont(QFont font, const QList<CaptionRoom> &rooms)
{
    // Half steps are exact in floating point, so 6 itself is tried. Without rooms, 8 fits at once.
    for (qreal size = kLargestPointSize; size >= kSmallestPointSize; size -= 0.5) {
        font.setPointSizeF(size);
        const QFontMetrics metrics(font);
        bool fits = true;
        for (const CaptionRoom &room : rooms)
            fits = fits && metrics.horizontalAdvance(room.caption) <= room.width;
        if (fits)
            break;
    }
    return font;
}

} // namespace zelmor
