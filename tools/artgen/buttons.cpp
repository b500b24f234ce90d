/*
 * Paints launcher button art with QPainter onto images from canvas(). The start button is one
 * plate per Look, drawn by startPlate. startButtonFrames returns that plate alone, or as an
 * animation in which shimmer adds a breathing tint and a passing light band to copies of it.
 * serverButton tints a plate with a Theme's accent colours and puts the Theme's motif, drawn by
 * gameGlyph, in a medallion. The 15×16 icons take their colour from iconColour according to the
 * Look.
 */
#include "buttons.h"

#include "paint_kit.h"

#include <QPainter>

#include <cmath>

namespace artgen {

namespace {

// Disabled is the only look drawn partly transparent, and any value not listed falls back to the
// normal colour.
QColor iconColour(Look look) {
    switch (look) {
        case Look::over:
            return QColor(255, 226, 160);
        case Look::down:
            return QColor(196, 160, 100);
        case Look::disabled:
            return QColor(120, 112, 104, 150);
        case Look::normal:
        default:
            return QColor(214, 196, 160);
    }
}

QImage startPlate(const QString& caption, Look look) {
    QImage image = canvas(255, 106);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The plate spans x 14 to 241 and y 16 to 92 inside the 255×106 canvas, which leaves a margin
    // for the glow painted next.
    const QRectF plate(14, 16, 227, 76);
    QPainterPath shape;
    shape.addRoundedRect(plate, 16, 16);
    const bool off = look == Look::disabled;
    const QColor glowColour =
        off ? QColor(60, 60, 60, 90)
            : (look == Look::over ? QColor(255, 190, 90, 200) : QColor(255, 170, 70, 150));
    softGlow(p, shape, glowColour, 12);
    QLinearGradient body(0, plate.top(), 0, plate.bottom());
    if (off) {
        body.setColorAt(0, QColor(112, 108, 102));
        body.setColorAt(0.5, QColor(78, 74, 70));
        body.setColorAt(1, QColor(52, 50, 48));
    } else {
        // lighter(118) brightens every stop by 18% for the hover look, while 100 leaves the
        // colours unchanged.
        const int lift = look == Look::over ? 118 : 100;
        body.setColorAt(0, QColor(255, 228, 150).lighter(lift));
        body.setColorAt(0.45, QColor(226, 164, 62).lighter(lift));
        body.setColorAt(0.55, QColor(196, 128, 36).lighter(lift));
        body.setColorAt(1, QColor(128, 70, 18).lighter(lift));
    }
    p.setPen(QPen(off ? QColor(30, 30, 30) : QColor(70, 36, 8), 2));
    p.setBrush(body);
    p.drawPath(shape);
    // Inner bevel and a glassy upper half.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, off ? 40 : 110), 1.2));
    p.drawRoundedRect(plate.adjusted(3, 3, -3, -3), 13, 13);
    QLinearGradient gloss(0, plate.top(), 0, plate.center().y());
    gloss.setColorAt(0, QColor(255, 255, 255, off ? 30 : 90));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    QPainterPath upper;
    // Cutting half the plate height (38) from the bottom keeps the gloss in the upper half, from y
    // 20 to 54.
    upper.addRoundedRect(plate.adjusted(5, 4, -5, -plate.height() / 2), 11, 11);
    p.fillPath(upper, gloss);
    // Side ornaments.
    for (const qreal x : {34.0, 221.0}) {
        QPainterPath d;
        d.moveTo(x, 54 - 7);
        d.lineTo(x + 5, 54);
        d.lineTo(x, 54 + 7);
        d.lineTo(x - 5, 54);
        d.closeSubpath();
        p.fillPath(d, off ? QColor(40, 40, 40, 160) : QColor(90, 44, 8, 200));
    }
    const QColor ink = off ? QColor(150, 146, 140) : QColor(64, 28, 4);
    const QColor inkLow = off ? QColor(120, 116, 110) : QColor(36, 14, 2);
    // Shrinking the box by 2 at the top moves the centred caption down by 1 px.
    drawEngraved(p, caladea(40, true, 4), plate.adjusted(0, 2, 0, 0), Qt::AlignCenter, caption, ink,
                 inkLow, off ? QColor(0, 0, 0, 120) : QColor(255, 240, 200, 160));
    return image;
}

// Frame `frame` of `count`: a bright diagonal band crosses the plate in the first two thirds of
// the loop, then the plate rests; the glow breathes through the whole loop.
QImage shimmer(const QImage& plate, int frame, int count) {
    QImage image = plate;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);  // colours change, alpha never
    // A raised cosine: 0 at frame 0 and 1 halfway through the loop. With 30 frames, frame 15 gives
    // cos(π) = −1, a breath of 1 and a tint alpha of 26.
    const float breath = 0.5f - 0.5f * std::cos(2 * 3.14159265f * frame / count);
    p.fillRect(image.rect(), QColor(255, 200, 120, static_cast<int>(breath * 26)));
    // With 30 frames, the band moves during frames 0 to 19, and frames 20 to 29 show only the
    // tint.
    const int sweep = count * 2 / 3;
    if (frame < sweep) {
        const qreal t = static_cast<qreal>(frame) / (sweep - 1);
        // t runs from 0 to 1 over the sweep frames, so x goes from −70 to 325. The slanted shape
        // spans x − 40 to x + 60, so it lies wholly left of the image at the start (−110 to −10)
        // and wholly right of its 255 px at the end (285 to 385).
        const qreal x = -70 + t * (255 + 140);
        QLinearGradient band(x - 34, 0, x + 34, 0);
        band.setColorAt(0, QColor(255, 255, 255, 0));
        band.setColorAt(0.5, QColor(255, 250, 225, 150));
        band.setColorAt(1, QColor(255, 255, 255, 0));
        QPainterPath slant;
        slant.moveTo(x - 40, 106);
        slant.lineTo(x + 10, 0);
        slant.lineTo(x + 60, 0);
        slant.lineTo(x + 10, 106);
        slant.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(band);
        p.translate(0, 0);
        p.drawPath(slant);
    }
    return image;
}

QPainterPath plateShape(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A small glyph for each game on its button.
void gameGlyph(QPainter& p, const Theme& game, QPointF c, const QColor& colour) {
    // save and restore keep this function's pen and brush changes from reaching the caller's
    // painter.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    switch (game.motif) {
        case Motif::castles: {  // a keep with two towers
            QPainterPath keep;
            keep.addRect(c.x() - 9, c.y() - 2, 18, 10);
            keep.addRect(c.x() - 11, c.y() - 9, 5, 17);
            keep.addRect(c.x() + 6, c.y() - 9, 5, 17);
            keep.addRect(c.x() - 3, c.y() - 12, 6, 10);
            QPainterPath roof;
            roof.moveTo(c.x() - 4, c.y() - 12);
            roof.lineTo(c.x(), c.y() - 19);
            roof.lineTo(c.x() + 4, c.y() - 12);
            // united merges the overlapping rectangles and the roof into one outline. Filled as
            // separate subpaths, the default odd-even rule would leave the overlaps empty.
            p.fillPath(keep.united(roof), colour);
            p.fillRect(QRectF(c.x() - 2, c.y() + 2, 4, 6), QColor(0, 0, 0, 160));
            break;
        }
        case Motif::spires: {  // a pair of wings
            // The same wing is drawn twice, mirrored by multiplying each x offset by −1 and then
            // by 1.
            for (const int side : {-1, 1}) {
                QPainterPath wing;
                wing.moveTo(c.x() + side * 1.5, c.y() + 6);
                wing.cubicTo(c.x() + side * 6, c.y() - 4, c.x() + side * 12, c.y() - 10,
                             c.x() + side * 15, c.y() - 12);
                wing.cubicTo(c.x() + side * 13, c.y() - 4, c.x() + side * 12, c.y() + 2,
                             c.x() + side * 8, c.y() + 6);
                wing.cubicTo(c.x() + side * 6, c.y() + 5, c.x() + side * 4, c.y() + 8,
                             c.x() + side * 1.5, c.y() + 6);
                p.drawPath(wing);
            }
            p.drawEllipse(c + QPointF(0, 2), 2.2, 5);
            break;
        }
        case Motif::islands:  // a pagoda of three roofs
        default: {
            for (int tier = 0; tier < 3; ++tier) {
                // Tiers narrow from 22 to 17 to 12 px and rise 8 px each, from c.y() + 10 to c.y()
                // − 6. The rect after the loop is a finial standing on the top roof's peak at
                // c.y() − 13.
                const qreal w = 22 - tier * 5;
                const qreal y = c.y() + 10 - tier * 8;
                QPainterPath roof;
                roof.moveTo(c.x() - w / 2 - 2, y - 4);
                roof.quadTo(c.x() - w / 4, y - 3, c.x(), y - 7);
                roof.quadTo(c.x() + w / 4, y - 3, c.x() + w / 2 + 2, y - 4);
                roof.lineTo(c.x() + w / 2 - 1, y - 2);
                roof.lineTo(c.x() - w / 2 + 1, y - 2);
                roof.closeSubpath();
                p.drawPath(roof);
                p.drawRect(QRectF(c.x() - w * 0.3, y - 2, w * 0.6, 3.2));
            }
            p.drawRect(QRectF(c.x() - 0.7, c.y() - 17, 1.4, 4));
            break;
        }
    }
    p.restore();
}

}  // namespace

std::vector<QImage> startButtonFrames(const QString& caption, Look look, int frames) {
    const QImage plate = startPlate(caption, look);
    std::vector<QImage> result;
    for (int i = 0; i < frames; ++i) {
        // A single frame is the still plate, and zero or negative frames give an empty vector.
        result.push_back(frames == 1 ? plate : shimmer(plate, i, frames));
    }
    return result;
}

QImage serverButton(const Theme& game, const QString& name, const QString& line, bool highlighted) {
    QImage image = canvas(181, 55);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The plate is inset 5 px on every side of the 181×55 canvas, which leaves a margin for the
    // glow.
    const QRectF plate(5, 5, 171, 45);
    const QPainterPath shape = plateShape(plate, 9);
    softGlow(p, shape, highlighted ? withAlpha(game.accent, 210) : QColor(0, 0, 0, 170),
             highlighted ? 5 : 4);
    QLinearGradient body(0, plate.top(), 0, plate.bottom());
    if (highlighted) {
        body.setColorAt(0, mix(game.accentDeep, game.accent, 0.35f));
        body.setColorAt(1, game.accentDeep.darker(170));
    } else {
        body.setColorAt(0, QColor(44, 40, 46, 235));
        body.setColorAt(1, QColor(18, 16, 20, 235));
    }
    p.setPen(QPen(highlighted ? game.accent : withAlpha(game.accent, 110), 1.3));
    p.setBrush(body);
    p.drawPath(shape);
    // A tinted band at the left edge and the game's glyph in a medallion.
    QLinearGradient band(plate.left(), 0, plate.left() + 70, 0);
    band.setColorAt(0, withAlpha(game.accent, highlighted ? 120 : 60));
    band.setColorAt(1, withAlpha(game.accent, 0));
    p.fillPath(shape, band);
    // The medallion's centre is at x 28 with radius 16, so it reaches x 44, and the text boxes
    // starting at x 50 and 51 clear it.
    const QPointF medal(plate.left() + 23, plate.center().y());
    p.setPen(QPen(withAlpha(game.accent, highlighted ? 255 : 160), 1.3));
    p.setBrush(QColor(0, 0, 0, 140));
    p.drawEllipse(medal, 16, 16);
    gameGlyph(p, game, medal + QPointF(0, 1),
              highlighted ? game.accent.lighter(130) : withAlpha(game.accent, 200));
    const QColor top = highlighted ? QColor(255, 248, 232) : QColor(214, 204, 190);
    const QColor low = highlighted ? game.accent.lighter(115) : QColor(160, 150, 136);
    drawEngraved(p, caladea(17, true, 0.6), QRectF(50, 10, 124, 22),
                 Qt::AlignLeft | Qt::AlignVCenter, name, top, low, QColor(0, 0, 0, 230));
    p.setFont(caladea(11, false, 0.4));
    p.setPen(highlighted ? withAlpha(game.accent.lighter(140), 230) : QColor(150, 140, 128, 220));
    p.drawText(QRectF(51, 30, 124, 14), Qt::AlignLeft | Qt::AlignVCenter, line);
    // A glass sheen.
    QLinearGradient sheen(0, plate.top(), 0, plate.center().y());
    sheen.setColorAt(0, QColor(255, 255, 255, highlighted ? 50 : 24));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    // The sheen covers only the upper half, because the inset plate loses 22.5 px, half of 45, at
    // the bottom.
    p.fillPath(plateShape(plate.adjusted(2, 2, -2, -plate.height() / 2), 7), sheen);
    return image;
}

QImage fullCheckIcon(Look look) {
    QImage image = canvas(15, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = iconColour(look);
    // A magnifier over a check mark: look at every file again.
    p.setPen(QPen(c, 1.6));
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(QPointF(6.2, 6.4), 4.4, 4.4);
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
    // The handle starts just outside the ring, whose radius of 4.4 around (6.2, 6.4) reaches about
    // 9.3 on the diagonal, and runs to the lower right corner.
    p.drawLine(QPointF(9.6, 9.8), QPointF(13.2, 13.6));
    p.setPen(QPen(c, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(4.2, 6.6);
    tick.lineTo(5.8, 8.2);
    tick.lineTo(8.4, 4.8);
    // The brush is cleared so that the open tick path is only stroked, not filled into a triangle.
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    return image;
}

QImage pauseIcon(Look look) {
    QImage image = canvas(15, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = iconColour(look);
    p.setPen(QPen(c, 1.2));
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(QPointF(7.5, 8), 6.6, 6.6);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Two 2 px bars spanning x 4.8 to 10.2 and y 4.8 to 11.2 are centred on (7.5, 8), which is
    // also the circle's centre.
    p.drawRoundedRect(QRectF(4.8, 4.8, 2.0, 6.4), 0.6, 0.6);
    p.drawRoundedRect(QRectF(8.2, 4.8, 2.0, 6.4), 0.6, 0.6);
    return image;
}

}  // namespace artgen
