#pragma once

#include "buttons.h"

#include <QImage>
#include <QString>

namespace artgen {

enum class Glyph { close, minimise, settings, discord, facebook, instagram, twitch, youtube };

// A small icon of the given size and look.
QImage icon(Glyph glyph, int width, int height, Look look);
// A text link such as "WEBSITE" in a box of the given size.
QImage textLink(const QString& text, int width, int height, Look look);

// Progress bar pictures. `height` 24 is the total bar, 7 the file bar.
QImage barBackground(int width, int height);
QImage barFill(int width, int height);
QImage barPeak(int width, int height);
QImage barDecoration(int width, int height);

// The settings window's Save button, 203 × 52.
QImage saveButton(Look look);
// The mark of a checked box of the settings window, 13 × 13, and the open-list arrow of its
// resolution list, 9 × 6.
QImage checkMark();
QImage listArrow();

}  // namespace artgen
