/*
 * Paints the small vector pictures of the launcher's controls with QPainter: glyph icons, text
 * links, the four layers of a progress bar, and the settings window's Save button, check mark and
 * list arrow. Each public function paints one image from scratch and returns it. glyphColour gives
 * icons and links the same colour for a given Look, and gear builds the settings glyph. barGroove
 * gives barBackground and barFill the same inset channel, so the fill lines up exactly over the
 * background. barFill begins from barBackground's image, so the fill picture also carries the
 * trough around its groove.
 */
#include "icons.h"

#include "layout.h"
#include "paint_kit.h"

#include <QPainter>

#include <cmath>

namespace artgen {

namespace {

// Each Look maps to one colour. Any value outside the four named ones falls through to the normal
// colour via default. Disabled is the only look with partial alpha (140), so a disabled glyph
// blends with whatever lies behind it.
QColor glyphColour(Look look) {
    switch (look) {
        case Look::over:
            return QColor(255, 228, 168);
        case Look::down:
            return QColor(180, 148, 96);
        case Look::disabled:
            return QColor(110, 104, 98, 140);
        case Look::normal:
        default:
            return QColor(206, 190, 160);
    }
}

// Builds an eight-tooth outline by walking 16 equal steps of π/8 (22.5°) round the centre. Even
// steps run at the outer radius and odd steps 1.8 px lower, so teeth and gaps alternate. A circle
// of radius inner is then cut out as the hub. For the settings icon, outer 6.6 puts tooth tips at
// 6.6 and gaps at 4.8, with a 2.2 hole.
void gear(QPainter& p, QPointF c, qreal outer, qreal inner, const QColor& colour) {
    QPainterPath path;
    const int teeth = 8;
    // Each step adds a chord from angle a0 to a1 at radius r. The lineTo(from) of the following
    // step draws the radial jump between the two radii.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal a0 = i * 3.14159265 / teeth;
        const qreal a1 = (i + 1) * 3.14159265 / teeth;
        const qreal r = i % 2 == 0 ? outer : outer - 1.8;
        const QPointF from = c + QPointF(std::cos(a0), std::sin(a0)) * r;
        const QPointF to = c + QPointF(std::cos(a1), std::sin(a1)) * r;
        // Only the first chord starts the subpath; every later one joins on from the previous end,
        // which produces the tooth's side.
        if (i == 0) {
            path.moveTo(from);
        } else {
            path.lineTo(from);
        }
        path.lineTo(to);
    }
    path.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, inner, inner);
    // The hub is subtracted rather than painted over, so it stays as transparent as the canvas,
    // and fillPath draws no outline.
    p.fillPath(path.subtracted(hole), colour);
}

}  // namespace

// The canvas size and the centre (used by gear and the hover glow) follow width and height. The
// other glyphs use fixed pixel coordinates, so a larger canvas does not enlarge them.
QImage icon(Glyph glyph, int width, int height, Look look) {
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = glyphColour(look);
    const QPointF centre(width / 2.0, height / 2.0);
    // Hover adds a warm radial glow, radius 0.7 × width, fading to zero alpha. It is painted
    // before the glyph so the glyph stays on top.
    if (look == Look::over) {
        QRadialGradient glow(centre, width * 0.7);
        glow.setColorAt(0, QColor(255, 200, 120, 90));
        glow.setColorAt(1, QColor(255, 200, 120, 0));
        p.fillRect(image.rect(), glow);
    }
    // There is no default branch: a Glyph outside the listed cases leaves only the canvas and any
    // glow.
    switch (glyph) {
        case Glyph::close:
            p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4, 4.5), QPointF(12, 12.5));
            p.drawLine(QPointF(12, 4.5), QPointF(4, 12.5));
            break;
        case Glyph::minimise:
            p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4, 12), QPointF(12, 12));
            break;
        case Glyph::settings:
            gear(p, centre, 6.6, 2.2, c);
            break;
        case Glyph::discord: {  // a rounded game pad with two eyes
            QPainterPath pad;
            pad.moveTo(3, 5);
            pad.quadTo(9.5, 1.5, 16, 5);
            pad.quadTo(19, 10, 16.5, 13.5);
            pad.quadTo(14.5, 12, 13, 12.5);
            pad.lineTo(6, 12.5);
            pad.quadTo(4.5, 12, 2.5, 13.5);
            pad.quadTo(0, 10, 3, 5);
            QPainterPath eyes;
            eyes.addEllipse(QPointF(7, 8.6), 1.5, 1.7);
            eyes.addEllipse(QPointF(12, 8.6), 1.5, 1.7);
            // Details such as these eyes, the letter, the bars and the play mark are cut out with
            // subtracted instead of painted in a second colour. Each glyph therefore stays a
            // single colour per look, with holes showing what lies behind.
            p.fillPath(pad.subtracted(eyes), c);
            break;
        }
        case Glyph::facebook: {  // a lower-case f in a rounded square
            QPainterPath tile;
            tile.addRoundedRect(QRectF(0.5, 1, 14, 14), 3, 3);
            QPainterPath f;
            // addText places the letter with its baseline at y 14.6. Its outline is then removed
            // from the tile.
            f.addText(4.2, 14.6, caladea(15, true), QStringLiteral("f"));
            p.fillPath(tile.subtracted(f), c);
            break;
        }
        case Glyph::instagram: {  // a camera outline with a lens
            // This glyph is stroked rather than filled. The pen is turned off afterwards so the
            // lens dot is filled with the brush only.
            p.setPen(QPen(c, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(1.5, 2, 12, 12), 3.5, 3.5);
            p.drawEllipse(QPointF(7.5, 8), 2.8, 2.8);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QPointF(11, 4.6), 0.9, 0.9);
            break;
        }
        case Glyph::twitch: {  // a speech box with two bars
            QPainterPath box;
            box.moveTo(2, 1.5);
            box.lineTo(14.5, 1.5);
            box.lineTo(14.5, 10);
            box.lineTo(11, 13);
            box.lineTo(8, 13);
            box.lineTo(5.5, 15.5);
            box.lineTo(5.5, 13);
            box.lineTo(2, 13);
            box.closeSubpath();
            QPainterPath bars;
            bars.addRect(7, 4.5, 1.6, 4.5);
            bars.addRect(10.4, 4.5, 1.6, 4.5);
            p.fillPath(box.subtracted(bars), c);
            break;
        }
        case Glyph::youtube: {  // a rounded screen with a play mark
            QPainterPath screen;
            screen.addRoundedRect(QRectF(0.5, 2.5, 19, 11), 3.5, 3.5);
            QPainterPath play;
            play.moveTo(8, 5);
            play.lineTo(13, 8);
            play.lineTo(8, 11);
            play.closeSubpath();
            p.fillPath(screen.subtracted(play), c);
            break;
        }
    }
    return image;
}

// Centres the text in a width × height box using caladea(12, true, 0.8) and the shared look
// colour.
QImage textLink(const QString& text, int width, int height, Look look) {
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor c = glyphColour(look);
    QFont font = caladea(12, true, 0.8);
    p.setFont(font);
    // On hover a faint warm copy is drawn one pixel lower first, so the main text painted next
    // sits on top of it as a glow.
    if (look == Look::over) {
        p.setPen(QColor(255, 190, 100, 80));
        p.drawText(QRectF(0, 1, width, height), Qt::AlignCenter, text);
    }
    p.setPen(c);
    p.drawText(QRectF(0, 0, width, height), Qt::AlignCenter, text);
    return image;
}

namespace {

// The rounded channel inside a bar picture, where background and fill are drawn.
QRectF barGroove(int width, int height) {
    // Bars taller than 10 px get a 3 px inset, thinner ones 1 px. The 24 px total bar gets a
    // groove from y 3 to 21; the 7 px file bar gets one from y 1 to 6.
    const qreal inset = height > 10 ? 3 : 1;
    return QRectF(0, 0, width, height).adjusted(inset, inset, -inset, -inset);
}

}  // namespace

// The whole image is first filled with opaque kTroughRgb, so everything outside the groove matches
// the colour the skins leave around the bars. A pill with radius half the groove height, shaded
// dark to slightly lighter, then forms the groove.
QImage barBackground(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(kTroughRgb));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF groove = barGroove(width, height);
    QLinearGradient g(0, groove.top(), 0, groove.bottom());
    g.setColorAt(0, QColor(4, 3, 3));
    g.setColorAt(1, QColor(30, 24, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(groove, groove.height() / 2, groove.height() / 2);
    // Faint notches every tenth of the way.
    p.setPen(QPen(QColor(255, 220, 160, 22), 1));
    // Nine notches at tenths of the groove width. For 488 px the groove starts at x 3 and is 482
    // wide, so the first notch falls at 51.2.
    for (int i = 1; i < 10; ++i) {
        const qreal x = groove.left() + groove.width() * i / 10;
        p.drawLine(QPointF(x, groove.top() + 2), QPointF(x, groove.bottom() - 2));
    }
    return image;
}

// Starting from barBackground keeps the trough and notches outside the fill, and barGroove places
// the fill pill exactly over the background pill.
QImage barFill(int width, int height) {
    QImage image = barBackground(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF groove = barGroove(width, height);
    QLinearGradient g(0, groove.top(), 0, groove.bottom());
    g.setColorAt(0, QColor(255, 226, 140));
    g.setColorAt(0.45, QColor(232, 160, 56));
    g.setColorAt(1, QColor(150, 72, 14));
    QPainterPath shape;
    shape.addRoundedRect(groove, groove.height() / 2, groove.height() / 2);
    p.fillPath(shape, g);
    // Slanted stripes and a highlight line.
    p.setClipPath(shape);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 26));
    // Each stripe is a parallelogram 7 px wide that rises one pixel for each pixel across, and
    // stripes are 16 px apart. Starting at x = −height lets the first stripe's lower end begin
    // left of the image, so the left edge is covered too; for height 24, stripes start at −24, −8,
    // 8 and so on.
    for (qreal x = -height; x < width; x += 16) {
        QPainterPath stripe;
        stripe.moveTo(x, height);
        stripe.lineTo(x + height, 0);
        stripe.lineTo(x + height + 7, 0);
        stripe.lineTo(x + 7, height);
        stripe.closeSubpath();
        p.drawPath(stripe);
    }
    // A one-pixel highlight line, one pixel below the groove top.
    p.fillRect(QRectF(groove.left(), groove.top() + 1, groove.width(), 1),
               QColor(255, 250, 220, 140));
    return image;
}

// The streak narrows from a point at the left middle to a band at the right end. half is 0.32 ×
// height for tall bars and 0.45 × height otherwise, so a 24 px peak ends at 12 ± 6.144. The radial
// head, centred 3 px in from the right with radius 0.6 × height, is laid over the whole image on
// top of the streak.
QImage barPeak(int width, int height) {
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A comet of light whose head sits at the right end, on the edge of the fill.
    QLinearGradient tail(0, 0, width, 0);
    tail.setColorAt(0, QColor(255, 230, 170, 0));
    tail.setColorAt(0.85, QColor(255, 240, 200, 120));
    tail.setColorAt(1, QColor(255, 255, 240, 210));
    QPainterPath streak;
    const qreal mid = height / 2.0;
    const qreal half = height > 10 ? height * 0.32 : height * 0.45;
    streak.moveTo(0, mid);
    streak.quadTo(width * 0.7, mid - half, width, mid - half * 0.8);
    streak.lineTo(width, mid + half * 0.8);
    streak.quadTo(width * 0.7, mid + half, 0, mid);
    p.fillPath(streak, tail);
    QRadialGradient head(QPointF(width - 3, mid), height * 0.6);
    head.setColorAt(0, QColor(255, 255, 245, 230));
    head.setColorAt(1, QColor(255, 220, 150, 0));
    p.fillRect(image.rect(), head);
    return image;
}

// A 2 px metal rim, inset 1.5 px so the stroke stays inside the image, with a glass sheen over the
// upper half of the groove and a small gold triangle at each end.
QImage barDecoration(int width, int height) {
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF rim = QRectF(0, 0, width, height).adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient metal(0, 0, 0, height);
    metal.setColorAt(0, QColor(236, 206, 140));
    metal.setColorAt(0.5, QColor(110, 80, 40));
    metal.setColorAt(1, QColor(200, 164, 100));
    p.setPen(QPen(QBrush(metal), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rim, rim.height() / 2, rim.height() / 2);
    // Glass over the upper half of the groove.
    QLinearGradient glass(0, 3, 0, height / 2.0);
    glass.setColorAt(0, QColor(255, 255, 255, 46));
    glass.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawRoundedRect(QRectF(6, 3, width - 12, height / 2.0 - 3), 4, 4);
    // End caps.
    for (const qreal x : {2.0, width - 2.0}) {
        QPainterPath cap;
        cap.moveTo(x, height / 2.0 - 6);
        // The cap on the left half points 5 px right and the one on the right half points 5 px
        // left, so both point inward.
        cap.lineTo(x + (x < width / 2 ? 5 : -5), height / 2.0);
        cap.lineTo(x, height / 2.0 + 6);
        cap.closeSubpath();
        p.fillPath(cap, QColor(240, 214, 150));
    }
    return image;
}

QImage saveButton(Look look) {
    QImage image = canvas(203, 52);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plate(8, 7, 187, 38);
    QPainterPath shape;
    shape.addRoundedRect(plate, 10, 10);
    softGlow(p, shape, look == Look::over ? QColor(255, 190, 90, 190) : QColor(0, 0, 0, 160), 7);
    const int lift = look == Look::over ? 116 : 100;
    QLinearGradient body(0, plate.top(), 0, plate.bottom());
    body.setColorAt(0, QColor(250, 220, 140).lighter(lift));
    body.setColorAt(0.5, QColor(210, 146, 52).lighter(lift));
    body.setColorAt(1, QColor(124, 68, 18).lighter(lift));
    p.setPen(QPen(QColor(70, 36, 8), 1.6));
    p.setBrush(body);
    p.drawPath(shape);
    p.setPen(QPen(QColor(255, 255, 255, 100), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(plate.adjusted(2.5, 2.5, -2.5, -2.5), 8, 8);
    drawEngraved(p, caladea(22, true, 3), plate, Qt::AlignCenter, QStringLiteral("SAVE"),
                 QColor(64, 28, 4), QColor(36, 14, 2), QColor(255, 240, 200, 150));
    return image;
}

// A darker, wider stroke (3.2 px), shifted 0.6 px down, is drawn first, and the 2 px gold tick on
// top of it. The dark edge therefore shows around and below the tick.
QImage checkMark() {
    QImage image = canvas(13, 13);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tick;
    tick.moveTo(2.5, 6.8);
    tick.lineTo(5.3, 9.6);
    tick.lineTo(10.6, 3.2);
    p.setPen(QPen(QColor(0, 0, 0, 150), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick.translated(0, 0.6));
    QLinearGradient gold(0, 3, 0, 10);
    gold.setColorAt(0, QColor(255, 230, 170));
    gold.setColorAt(1, QColor(214, 160, 76));
    p.setPen(QPen(QBrush(gold), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    return image;
}

// A down-pointing triangle filled with the same colour lookshot uses for its speed and amount
// labels.
QImage listArrow() {
    QImage image = canvas(9, 6);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(0.5, 0.8);
    arrow.lineTo(8.5, 0.8);
    arrow.lineTo(4.5, 5.4);
    arrow.closeSubpath();
    p.fillPath(arrow, QColor(0xab, 0x91, 0x74));
    return image;
}

}  // namespace artgen
