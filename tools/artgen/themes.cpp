/*
 * Defines the four built-in window themes, each a function-local static constant that is built on
 * its first call and returned by reference, so a caller may keep the reference for the whole run.
 * Each brace list fills Theme's fields in declaration order: image number, motif, seed, the seven
 * colours from zenith to trim shadow, then title and tagline.
 */
#include "themes.h"

namespace artgen {

const Theme& neutralTheme() {
    // The initialisation is by position, so adding or reordering a field of Theme shifts every
    // value after it; all four lists must change together.
    static const Theme theme{-1,
                             Motif::neutral,
                             11,
                             QColor(8, 12, 26),
                             QColor(24, 40, 70),
                             QColor(92, 128, 168),
                             QColor(30, 44, 68),
                             QColor(10, 14, 24),
                             QColor(214, 190, 140),
                             QColor(70, 54, 30),
                             QString(),
                             QString()};
    // Both strings are empty here, which by Theme's rule means this skin draws no hero title.
    return theme;
}

const Theme& lineageTheme() {
    // The image numbers run −1 to −4 across the four themes, one per theme, matching the range
    // given on Theme::imageNumber.
    static const Theme theme{-2,
                             Motif::castles,
                             23,
                             QColor(14, 14, 40),
                             QColor(58, 48, 96),
                             QColor(236, 168, 96),
                             QColor(66, 56, 92),
                             QColor(16, 14, 26),
                             QColor(232, 196, 120),
                             QColor(84, 60, 24),
                             QStringLiteral("LINEAGE II"),
                             QString()};
    return theme;
}

const Theme& muTheme() {
    static const Theme theme{-3,
                             Motif::spires,
                             37,
                             QColor(18, 4, 8),
                             QColor(70, 12, 16),
                             QColor(255, 96, 40),
                             QColor(60, 14, 18),
                             QColor(14, 4, 6),
                             QColor(240, 132, 72),
                             QColor(90, 20, 12),
                             QStringLiteral("MU ONLINE"),
                             QString()};
    return theme;
}

const Theme& perfectWorldTheme() {
    static const Theme theme{-4,
                             Motif::islands,
                             53,
                             QColor(20, 60, 70),
                             QColor(96, 160, 150),
                             QColor(236, 230, 190),
                             QColor(70, 128, 122),
                             QColor(16, 44, 46),
                             QColor(170, 232, 200),
                             QColor(18, 70, 60),
                             QStringLiteral("PERFECT WORLD"),
                             QString()};
    return theme;
}

}  // namespace artgen
