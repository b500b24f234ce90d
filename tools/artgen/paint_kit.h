#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QString>

#include <vector>

class QPainter;

namespace artgen {

// Smooth value noise in 0 … 1 and its fractal sum.
float valueNoise(float x, float y, int seed);
float fractalNoise(float x, float y, int seed, int octaves = 5);

// Caladea, the launcher's text face, at a pixel size.
QFont caladea(int pixelSize, bool bold = true, qreal letterSpacing = 0);
void loadFonts();

// A transparent ARGB canvas.
QImage canvas(int width, int height);
QColor mix(const QColor& a, const QColor& b, float t);
QColor withAlpha(QColor colour, int alpha);

// Text drawn with a soft dark shadow and a vertical gradient fill.
void drawEngraved(QPainter& painter, const QFont& font, const QRectF& box, int flags,
                  const QString& text, const QColor& top, const QColor& bottom,
                  const QColor& shadow);
// A soft glow around a shape: many widening strokes of low alpha.
void softGlow(QPainter& painter, const QPainterPath& path, const QColor& colour, int radius);

// Frames of an animation stored as one vertical strip in delta form: the first band is frame 0,
// every later band holds the XOR of a frame's colour bytes with the frame before. All frames must
// share frame 0's alpha.
QImage deltaStrip(const std::vector<QImage>& frames);

// Saves as PNG, creating the folder; aborts the program on failure.
void savePng(const QImage& image, const QString& path);

}  // namespace artgen
