#pragma once

#include "themes.h"

#include <QImage>
#include <QString>

#include <vector>

namespace artgen {

enum class Look { normal, over, down, disabled };

// The Start button, 255 × 106: `frames` frames of a light sweep over the plate (1 for a still).
std::vector<QImage> startButtonFrames(const QString& caption, Look look, int frames);
// A game's button in the column, 181 × 55, with partially transparent edges.
QImage serverButton(const Theme& game, const QString& name, const QString& line, bool highlighted);
// The 15 × 16 full-check and pause buttons.
QImage fullCheckIcon(Look look);
QImage pauseIcon(Look look);

}  // namespace artgen
