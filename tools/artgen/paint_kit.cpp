/*
 * Shared painting helpers for the art generator: hash-based value noise and its octave sum, font
 * registration and a font factory, colour blending, engraved text, stroke glows, a delta-encoded
 * animation strip and PNG output. caladea asks for its family by name, so loadFonts has to run
 * first for the registered faces to be used. Failing to load a font, a strip frame that changes
 * alpha, or a failed save each print a message to stderr and end the process with exit code 1.
 */
#include "paint_kit.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace artgen {

namespace {

// Mixes the lattice coordinates and seed with multiplies and an xor-shift in wrapping 32-bit
// unsigned arithmetic, then divides by the largest uint32 so the result lies in 0…1 inclusive.
// Negative coordinates wrap through the cast instead of failing.
float hashToUnit(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h) / 4294967295.0f;
}

// Cubic ease 3t²−2t³ with zero slope at both ends, so neighbouring cells meet without creases;
// t=0.5 gives 0.5 and t=0.25 gives 0.15625.
float smooth(float t) {
    return t * t * (3 - 2 * t);
}

}  // namespace

// Bilinear blend of the four hashed corners of the unit cell holding (x, y), weighted by eased
// fractions. Floor rather than truncation keeps negative inputs in the right cell: x=-0.3 lies in
// cell -1 with fraction 0.7.
float valueNoise(float x, float y, int seed) {
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const float tx = smooth(x - fx);
    const float ty = smooth(y - fy);
    const float a = hashToUnit(ix, iy, seed);
    const float b = hashToUnit(ix + 1, iy, seed);
    const float c = hashToUnit(ix, iy + 1, seed);
    const float d = hashToUnit(ix + 1, iy + 1, seed);
    // Interpolates along x on row iy and on row iy+1, then along y between those two results.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float fractalNoise(float x, float y, int seed, int octaves) {
    float sum = 0;
    float amplitude = 0.5f;
    float total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * valueNoise(x, y, seed + i * 101);
        total += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    return sum / total;
}

// Registers three faces from a fixed system folder. Any face that fails ends the program, so no
// text is painted without them.
void loadFonts() {
    const char* folder = "/usr/share/fonts/truetype/crosextra/";
    for (const char* face : {"Caladea-Regular.ttf", "Caladea-Bold.ttf", "Caladea-Italic.ttf"}) {
        const QString path = QString(folder) + face;
        if (QFontDatabase::addApplicationFont(path) < 0) {
            std::fprintf(stderr, "artgen: cannot load %s (Debian fonts-crosextra-caladea)\n",
                         qPrintable(path));
            std::exit(1);
        }
    }
}

// Hinting is off so outlines keep their drawn shape at every pixel size. Letter spacing is added
// in absolute pixels, and only when it is nonzero.
QFont caladea(int pixelSize, bool bold, qreal letterSpacing) {
    QFont font(QStringLiteral("Caladea"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    if (letterSpacing != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    return font;
}

QImage canvas(int width, int height) {
    // A new QImage has undefined contents, so the fill is needed to make every pixel transparent.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QColor mix(const QColor& a, const QColor& b, float t) {
    // Per-channel linear blend including alpha, rounded to nearest; t=0 gives a and t=1 gives b,
    // so red 100 and 200 at t=0.25 give 125.
    const auto lerp = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()),
                  lerp(a.alpha(), b.alpha()));
}

QColor withAlpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

// Builds the text as a path placed by hand from font metrics, so one outline can be filled several
// times: three offset shadow passes, then a gradient fill. Horizontal placement uses the advance
// width. The baseline sits at top plus ascent, is centred on ascent minus descent, or sits one
// descent above the bottom.
void drawEngraved(QPainter& painter, const QFont& font, const QRectF& box, int flags,
                  const QString& text, const QColor& top, const QColor& bottom,
                  const QColor& shadow) {
    QPainterPath path;
    const QFontMetricsF metrics(font);
    const QRectF bounds = metrics.boundingRect(box, flags, text);
    const qreal width = metrics.horizontalAdvance(text);
    qreal x = bounds.left();
    if (flags & Qt::AlignHCenter) {
        x = box.center().x() - width / 2;
    } else if (flags & Qt::AlignRight) {
        x = box.right() - width;
    }
    qreal baseline = box.top() + metrics.ascent();
    if (flags & Qt::AlignVCenter) {
        // Example: box centre y 80, ascent 20, descent 6 gives baseline 87, so glyphs span 67 to
        // 93, which is symmetric about 80.
        baseline = box.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    } else if (flags & Qt::AlignBottom) {
        baseline = box.bottom() - metrics.descent();
    }
    path.addText(x, baseline, font, text);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Passes run farthest first, offset 2.4, 1.6 and 0.8 px down, with alpha divided by 4, 3 and
    // 2, so the nearest and darkest copy lands on top.
    for (int i = 3; i >= 1; --i) {
        painter.setBrush(withAlpha(shadow, shadow.alpha() / (i + 1)));
        painter.drawPath(path.translated(0, i * 0.8));
    }
    // The gradient spans ascent line to baseline; descenders get the bottom colour because
    // gradients pad past their end.
    QLinearGradient fill(0, baseline - metrics.ascent(), 0, baseline);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.setBrush(fill);
    painter.drawPath(path);
    painter.restore();
}

// Strokes the path with round-joined pens of width 2r, widest and faintest first, so the strokes
// pile up near the path. Alpha factor is t²·2.2/radius. For radius 10, the outermost r=10 has
// t≈0.091 and factor ≈0.0018, and the innermost r=1 has t≈0.909 and factor ≈0.18.
void softGlow(QPainter& painter, const QPainterPath& path, const QColor& colour, int radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (int r = radius; r >= 1; --r) {
        const float t = 1.0f - static_cast<float>(r) / (radius + 1);
        QPen pen(withAlpha(colour, static_cast<int>(colour.alpha() * t * t / radius * 2.2f)));
        pen.setWidthF(r * 2.0);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPath(path);
    }
    painter.restore();
}

// Every frame is read at frame 0's width and height.
QImage deltaStrip(const std::vector<QImage>& frames) {
    const int w = frames.front().width();
    const int h = frames.front().height();
    QImage strip(w, h * static_cast<int>(frames.size()), QImage::Format_ARGB32);
    std::vector<QImage> plain;
    for (const QImage& frame : frames) {
        // Converting to non-premultiplied ARGB makes the XOR work on straight colour bytes, not
        // bytes scaled by alpha.
        plain.push_back(frame.convertToFormat(QImage::Format_ARGB32));
    }
    for (std::size_t k = 0; k < plain.size(); ++k) {
        for (int y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<QRgb*>(strip.scanLine(static_cast<int>(k) * h + y));
            const auto* now = reinterpret_cast<const QRgb*>(plain[k].constScanLine(y));
            const auto* first = reinterpret_cast<const QRgb*>(plain[0].constScanLine(y));
            const auto* before =
                k == 0 ? nullptr : reinterpret_cast<const QRgb*>(plain[k - 1].constScanLine(y));
            for (int x = 0; x < w; ++x) {
                if (k == 0) {
                    out[x] = now[x];
                } else {
                    // Only colours change; the alpha of the later bands is never read.
                    out[x] = 0xff000000u | ((now[x] ^ before[x]) & 0x00ffffffu);
                }
                // Also runs for frame 0, where it always matches. Later bands carry a fixed alpha
                // of 255, so any alpha change against frame 0 aborts instead of being encoded.
                if (qAlpha(now[x]) != qAlpha(first[x])) {
                    std::fprintf(stderr, "artgen: frame %zu changes the alpha\n", k);
                    std::exit(1);
                }
            }
        }
    }
    return strip;
}

// QImage::save does not create folders, so the path's folder is made first. For PNG, quality 0
// asks for the strongest compression, which stays lossless.
void savePng(const QImage& image, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG", 0)) {
        std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

}  // namespace artgen
