#pragma once

#include <QFont>
#include <QList>
#include <QString>

namespace zelmor {

// A caption and the width it has on screen, in pixels.
struct CaptionRoom
{
    QString caption;
    int width;
};

// The largest size from 8 points down to 6, in half points, at which every caption of rooms fits
// its room in font; 6 points when none does. The window's places were made for a small dialog
// font, which the form cannot measure: this fits the font at run time instead.
QFont fittingFont(QFont font, const QList<CaptionRoom> &rooms);

} // namespace zelmor
