#pragma once

#include <QColor>
#include <QString>

namespace artgen {

enum class Motif { neutral, castles, spires, islands };

// The colours and mood of one window skin.
struct Theme {
    int imageNumber;  // −1 neutral, −2 … −4 the three games
    Motif motif;
    int seed;
    QColor skyTop;      // zenith
    QColor skyLow;      // above the horizon
    QColor horizon;     // the light behind the silhouettes
    QColor far;         // distant ranges
    QColor near;        // foreground silhouettes
    QColor accent;      // trim, glows, title
    QColor accentDeep;  // shadows of the trim
    QString title;      // hero title; empty for none
    QString tagline;    // small line above the title
};

const Theme& neutralTheme();
const Theme& lineageTheme();
const Theme& muTheme();
const Theme& perfectWorldTheme();

}  // namespace artgen
