/*
 * Paints the launcher's window and settings skins and its icon. renderWindowSkin writes a noise
 * sky, paints the theme's motif scenery (aurora, castles, spires or floating islands) over layered
 * ridges, darkens the ground and may add an engraved title, applies a vignette, then adds the
 * control chrome. framed cuts each result to a rounded panel and adds a soft outer shadow and
 * metal trim; renderSettingsSkin ends with the same step over a grained panel. Every random choice
 * comes from seeded noise or a QRandomGenerator seeded from the theme, so a given theme always
 * yields the same pixels. Coordinates are window pixels, partly taken from the rectangles in
 * layout.h.
 */
#include "skins.h"

#include "layout.h"
#include "paint_kit.h"

#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

namespace artgen {

namespace {

constexpr float kPi = 3.14159265f;

float clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Sky from zenith to horizon with drifting cloud banks.
void paintSky(QImage& image, const Theme& theme, float horizonY) {
    // Writes straight into 32-bit scan lines, which relies on the premultiplied ARGB image
    // renderWindowSkin supplies. The base colour goes from skyTop to skyLow over the first 70% of
    // the way to horizonY, then from skyLow to horizon, and holds the horizon colour below it.
    // With horizonY 400, row 140 gives t=0.35, halfway from skyTop to skyLow; row 340 gives
    // t=0.85, halfway from skyLow to horizon.
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float t = clamp01(static_cast<float>(y) / horizonY);
        const QColor base = t < 0.7f ? mix(theme.skyTop, theme.skyLow, t / 0.7f)
                                     : mix(theme.skyLow, theme.horizon, (t - 0.7f) / 0.3f);
        for (int x = 0; x < image.width(); ++x) {
            // Cloud cells are stretched to 260 by 70 px and streak cells to 500 by 18 px, which
            // gives horizontal banks; the streak term grows toward the horizon through t.
            const float cloud = fractalNoise(x / 260.0f, y / 70.0f, theme.seed, 5);
            const float streak = fractalNoise(x / 500.0f, y / 18.0f, theme.seed + 7, 3);
            float light = (cloud - 0.5f) * 0.55f + (streak - 0.5f) * 0.25f * t;
            // The variation is damped near the zenith: factor 0.4 at the top, 1 at the horizon.
            // Positive light pulls toward the horizon colour and negative light toward skyTop.
            light *= 0.4f + 0.6f * t;
            QColor c = light > 0 ? mix(base, theme.horizon, clamp01(light))
                                 : mix(base, theme.skyTop, clamp01(-light));
            line[x] = c.rgb();
        }
    }
}

// A silhouette ridge from x0 to x1, filled down to the bottom of the window.
QPainterPath ridge(int seed, float baseY, float amplitude, float frequency, float sharpness = 1) {
    // Samples noise every 3 px across the whole window width, with the second coordinate fixed by
    // the seed, so each seed gives its own profile. Raising the 0…1 noise to a power above 1 pulls
    // low values down more than peaks, so valleys widen and summits narrow. Crest heights run from
    // baseY up to baseY minus amplitude, and the path closes along the window bottom, so a fill
    // covers everything below the crest.
    QPainterPath path;
    path.moveTo(0, kWindowHeight);
    for (int x = 0; x <= kWindowWidth; x += 3) {
        float n = fractalNoise(x * frequency, seed * 0.37f, seed, 5);
        n = std::pow(n, sharpness);
        path.lineTo(x, baseY - amplitude * n);
    }
    path.lineTo(kWindowWidth, kWindowHeight);
    path.closeSubpath();
    return path;
}

void fillRidge(QPainter& p, const QPainterPath& path, const QColor& top, const QColor& bottom,
               float topY) {
    // The gradient runs from topY to 60 px above the window bottom; below that the bottom colour
    // holds, because gradients pad past their end.
    QLinearGradient g(0, topY, 0, kWindowHeight - 60);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillPath(path, g);
}

void halo(QPainter& p, QPointF centre, qreal radius, const QColor& colour) {
    // Full colour at the centre, a third of its alpha at 35% of the radius, transparent at the
    // edge. Plus composition adds to the pixels beneath, so overlapping halos brighten instead of
    // covering each other; save and restore give the caller back its mode, pen and brush.
    QRadialGradient g(centre, radius);
    g.setColorAt(0, colour);
    g.setColorAt(0.35, withAlpha(colour, colour.alpha() / 3));
    g.setColorAt(1, withAlpha(colour, 0));
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

void stars(QPainter& p, int seed, int count, const QRectF& area, const QColor& colour) {
    // Seeded, so a seed always places the same stars.
    QRandomGenerator random(static_cast<quint32>(seed));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF at(area.left() + random.bounded(area.width()),
                         area.top() + random.bounded(area.height()));
        // The radius is 0.4 plus 1.3 times the product of two uniform draws, which skews stars
        // toward small. Only stars above 1.3 px, where the product is above about 0.69, get a halo
        // of five times their radius.
        const double r = 0.4 + random.bounded(1.0) * random.bounded(1.0) * 1.3;
        const int alpha = 60 + random.bounded(170);
        p.setBrush(withAlpha(colour, alpha));
        p.drawEllipse(at, r, r);
        if (r > 1.3) {
            halo(p, at, r * 5, withAlpha(colour, 40));
        }
    }
    p.restore();
}

// A tower: a body, a band of crenels or a pointed roof, and lit windows.
void tower(QPainter& p, qreal x, qreal groundY, qreal width, qreal height, bool roof,
           const QColor& body, const QColor& window, QRandomGenerator& random) {
    // random belongs to the caller and is used only for windows, so the order of tower calls
    // decides which windows light.
    QPainterPath path;
    const qreal top = groundY - height;
    path.addRect(x, top, width, height);
    if (roof) {
        QPainterPath cone;
        // The cone overhangs the body by 18% of the width on each side and rises 1.6 widths.
        // united merges it with the body into one outline, and a 1.2 px mast 10 px tall is added,
        // overlapping the apex by 1 px.
        cone.moveTo(x - width * 0.18, top);
        cone.lineTo(x + width / 2, top - width * 1.6);
        cone.lineTo(x + width * 1.18, top);
        cone.closeSubpath();
        path = path.united(cone);
        path.addRect(x + width / 2 - 0.6, top - width * 1.6 - 9, 1.2, 10);
    } else {
        // The crenel count is width over 5, at least 2, and every other slot is filled from the
        // left. Width 22 gives 4 slots of 5.5 px, with slots 0 and 2 filled.
        const int crenels = std::max(2, static_cast<int>(width / 5));
        for (int i = 0; i < crenels; i += 2) {
            path.addRect(x + i * width / crenels, top - 4, width / crenels, 4);
        }
    }
    p.fillPath(path, body);
    p.setPen(Qt::NoPen);
    // Rows are 18 px apart while i is below height/18, giving 5 rows for height 90 and 3 for 38.
    // Each row draws once from random and draws again when lit, which happens with chance one in
    // three. A lit window sits at a random spot in the middle half of the tower.
    for (int i = 0; i < height / 18; ++i) {
        if (random.bounded(3) == 0) {
            const QRectF lit(x + width * (0.25 + 0.5 * random.bounded(1.0)) - 1, top + 10 + i * 18,
                             2, 4);
            p.fillRect(lit, window);
            halo(p, lit.center(), 7, withAlpha(window, 70));
        }
    }
}

void castles(QPainter& p, const Theme& theme) {
    QRandomGenerator random(static_cast<quint32>(theme.seed));
    // A far citadel on the distant range.
    const QColor farBody = mix(theme.far, theme.skyLow, 0.2f);
    const qreal farGround = 338;
    for (const auto& [x, w, h, roof] :
         {std::tuple{430.0, 10.0, 38.0, true}, std::tuple{446.0, 16.0, 24.0, false},
          std::tuple{466.0, 8.0, 46.0, true}, std::tuple{478.0, 22.0, 18.0, false}}) {
        // The far windows' colour has alpha 0, so their rectangles are invisible. tower sets its
        // halos to alpha 70 regardless, so faint glows still show, and each far tower still
        // advances random before the near towers use it.
        tower(p, x, farGround, w, h, roof, farBody, QColor(255, 200, 130, 0), random);
    }
    // The great castle on the cliff to the right.
    const QColor body = theme.near;
    const QColor lit(255, 196, 110);
    const qreal ground = 352;
    QPainterPath cliff;
    // The cliff climbs from the window bottom to the ground line at x 760, runs to 960 and drops
    // back; the wall block and its 4-px merlons every 8 px stand on that ground line.
    cliff.moveTo(640, kWindowHeight);
    cliff.cubicTo(700, 420, 720, ground + 4, 760, ground);
    cliff.lineTo(960, ground - 6);
    cliff.cubicTo(990, ground + 20, 1000, 420, 1020, kWindowHeight);
    cliff.closeSubpath();
    p.fillPath(cliff, body);
    p.fillRect(QRectF(768, ground - 34, 186, 36), body);
    for (int i = 0; i < 186; i += 8) {
        p.fillRect(QRectF(768 + i, ground - 39, 4, 6), body);
    }
    for (const auto& [x, w, h, roof] :
         {std::tuple{772.0, 18.0, 90.0, true}, std::tuple{806.0, 26.0, 128.0, false},
          std::tuple{842.0, 22.0, 176.0, true}, std::tuple{874.0, 30.0, 110.0, false},
          std::tuple{912.0, 16.0, 140.0, true}, std::tuple{934.0, 20.0, 84.0, true}}) {
        tower(p, x, ground, w, h, roof, body, lit, random);
    }
    // Banners on the high keep.
    QPainterPath banner;
    // The banner is measured from the 176-high tower at 842: 853 is its centre (842 + 22/2), 35 is
    // its roof height 1.6 × 22 rounded, and 9 is the mast above the roof, so the banner flies from
    // the mast tip.
    banner.moveTo(853, ground - 176 - 35 - 9);
    banner.cubicTo(866, ground - 176 - 40, 872, ground - 176 - 30, 884, ground - 176 - 36);
    banner.lineTo(853, ground - 176 - 28);
    banner.closeSubpath();
    p.fillPath(banner, withAlpha(theme.accent, 200));
}

void spires(QPainter& p, const Theme& theme) {
    QRandomGenerator random(static_cast<quint32>(theme.seed));
    // Two cubic curves meet at a tip shifted sideways by lean, giving a tapering, slightly bent
    // spire on a base of the given width.
    const auto spire = [&p](qreal x, qreal ground, qreal width, qreal height, qreal lean,
                            const QColor& colour) {
        QPainterPath path;
        path.moveTo(x - width / 2, ground);
        path.cubicTo(x - width * 0.3, ground - height * 0.5, x + lean * 0.6 - width * 0.08,
                     ground - height * 0.8, x + lean, ground - height);
        path.cubicTo(x + lean * 0.6 + width * 0.08, ground - height * 0.8, x + width * 0.3,
                     ground - height * 0.5, x + width / 2, ground);
        path.closeSubpath();
        p.fillPath(path, colour);
    };
    const QColor far = mix(theme.far, theme.horizon, 0.12f);
    // Sixteen far spires at random x between 270 and 990, all on ground 380. Each uses four draws
    // from random, so the layout depends only on the seed.
    for (int i = 0; i < 16; ++i) {
        const qreal x = 270 + random.bounded(720.0);
        spire(x, 380, 14 + random.bounded(20.0), 40 + random.bounded(90.0),
              random.bounded(16.0) - 8, far);
    }
    const QColor near = theme.near;
    for (const auto& [x, w, h, lean] :
         {std::tuple{690.0, 40.0, 190.0, -6.0}, std::tuple{728.0, 26.0, 250.0, 4.0},
          std::tuple{760.0, 34.0, 160.0, 10.0}, std::tuple{812.0, 56.0, 300.0, -4.0},
          std::tuple{866.0, 30.0, 210.0, 12.0}, std::tuple{906.0, 44.0, 150.0, -8.0},
          std::tuple{948.0, 24.0, 236.0, 6.0}, std::tuple{990.0, 36.0, 120.0, -3.0}}) {
        spire(x, 410, w, h, lean, near);
        // Molten seams in the rock.
        QPen seam(withAlpha(QColor(255, 90, 30), 90), 1.2);
        p.setPen(seam);
        // The seam runs from 20% to 55% of the spire's height and follows part of its lean.
        p.drawLine(QPointF(x + lean * 0.2, 410 - h * 0.2), QPointF(x + lean * 0.5, 410 - h * 0.55));
    }
}

void embers(QPainter& p, int seed, const QRectF& area) {
    // 150 seeded sparks, each with a red halo six times its radius added through halo's Plus mode.
    QRandomGenerator random(static_cast<quint32>(seed));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 150; ++i) {
        const QPointF at(area.left() + random.bounded(area.width()),
                         area.top() + random.bounded(area.height()));
        const double r = 0.6 + random.bounded(1.6);
        const QColor colour(255, 120 + random.bounded(100), 40, 130 + random.bounded(120));
        p.setBrush(colour);
        p.drawEllipse(at, r, r);
        halo(p, at, r * 6, withAlpha(QColor(255, 90, 20), 50));
    }
    p.restore();
}

// The top edge is a shallow arch. The underside walks back from right to left over eight points at
// depth factor 1−|2i/7−1|^1.6, which is zero at both ends and near 1 in the middle. That factor is
// scaled by noise between 0.6 and 1 and jittered ±3 px alternately; at i=0 and i=7 the underside
// meets the corners 6 px below the top.
QPainterPath floatingIsland(qreal cx, qreal top, qreal width, qreal depth, int seed) {
    QPainterPath path;
    path.moveTo(cx - width / 2, top);
    path.cubicTo(cx - width / 4, top - 8, cx + width / 4, top - 8, cx + width / 2, top);
    const int teeth = 7;
    for (int i = teeth; i >= 0; --i) {
        const qreal x = cx - width / 2 + width * i / teeth;
        const qreal edge = 1 - std::pow(std::abs(2.0 * i / teeth - 1), 1.6);
        const qreal y = top + 6 + depth * edge * (0.6 + 0.4 * valueNoise(i * 1.7f, 0, seed));
        path.lineTo(x + (i % 2 ? 3 : -3), y);
    }
    path.closeSubpath();
    return path;
}

void pagoda(QPainter& p, qreal cx, qreal ground, qreal scale, const QColor& colour) {
    // Each tier is 6 units narrower and 14 units higher than the one below, all times scale. A
    // tier is a block 64% of its width plus a curved roof overhanging 5 units on each side. The
    // finial spans 60 to 74 units above ground, starting just above the top roof's peak at 59.
    for (int tier = 0; tier < 4; ++tier) {
        const qreal w = (34 - tier * 6) * scale;
        const qreal y = ground - tier * 14 * scale;
        p.fillRect(QRectF(cx - w * 0.32, y - 10 * scale, w * 0.64, 10 * scale), colour);
        QPainterPath roof;
        roof.moveTo(cx - w / 2 - 5 * scale, y - 12 * scale);
        roof.quadTo(cx - w / 4, y - 10 * scale, cx, y - 17 * scale);
        roof.quadTo(cx + w / 4, y - 10 * scale, cx + w / 2 + 5 * scale, y - 12 * scale);
        roof.lineTo(cx + w / 2, y - 9 * scale);
        roof.lineTo(cx - w / 2, y - 9 * scale);
        roof.closeSubpath();
        p.fillPath(roof, colour);
    }
    p.fillRect(QRectF(cx - 0.8 * scale, ground - 74 * scale, 1.6 * scale, 14 * scale), colour);
}

void mist(QPainter& p, qreal y, qreal height, const QColor& colour) {
    // Full colour at y, fading to transparent at both edges of the band, across the whole window
    // width.
    QLinearGradient g(0, y - height / 2, 0, y + height / 2);
    g.setColorAt(0, withAlpha(colour, 0));
    g.setColorAt(0.5, colour);
    g.setColorAt(1, withAlpha(colour, 0));
    p.fillRect(QRectF(0, y - height / 2, kWindowWidth, height), g);
}

// Paints back to front: far ridge, mist, nearer ridge, thinner mist, then the islands, pagoda,
// waterfall and birds, so each mist layer softens what lies behind it.
void islands(QPainter& p, const Theme& theme) {
    const QColor haze(236, 244, 230, 120);
    fillRidge(p, ridge(theme.seed, 372, 120, 0.006f, 1.6f), mix(theme.far, theme.horizon, 0.45f),
              theme.far, 250);
    mist(p, 352, 60, haze);
    fillRidge(p, ridge(theme.seed + 3, 404, 110, 0.009f, 1.8f), theme.far,
              mix(theme.far, theme.near, 0.6f), 290);
    mist(p, 392, 50, withAlpha(haze, 100));
    const QColor rock = mix(theme.near, theme.far, 0.25f);
    const QColor grass(132, 196, 150);
    struct Isle {
        qreal cx, top, width, depth;
    };
    for (const Isle& isle : {Isle{860, 196, 190, 120}, Isle{650, 150, 90, 60},
                             Isle{955, 110, 64, 40}, Isle{480, 230, 60, 36}}) {
        // The island's centre x also serves as its noise seed, so each island gets its own
        // underside.
        const QPainterPath body =
            floatingIsland(isle.cx, isle.top, isle.width, isle.depth, static_cast<int>(isle.cx));
        QLinearGradient shade(0, isle.top, 0, isle.top + isle.depth);
        shade.setColorAt(0, mix(rock, theme.horizon, 0.2f));
        shade.setColorAt(1, withAlpha(rock, 200));
        p.fillPath(body, shade);
        QPainterPath lawn;
        lawn.addEllipse(QPointF(isle.cx, isle.top - 1), isle.width / 2, 6);
        p.fillPath(lawn.intersected(body.united(lawn)), grass);
        // Vines hanging from the rock.
        p.setPen(QPen(withAlpha(grass.darker(160), 150), 1));
        for (int i = 1; i < 6; ++i) {
            const qreal x = isle.cx - isle.width / 2 + isle.width * i / 6;
            // Vine lengths are 8 plus (i·7 mod 19): 15, 22, 10, 17 and 24 px for i = 1…5.
            p.drawLine(QPointF(x, isle.top + 4), QPointF(x + 2, isle.top + 12 + (i * 7) % 19));
        }
    }
    // Stands on the largest isle, centred at 860 with its top at 196.
    pagoda(p, 872, 192, 1.3, theme.near);
    // A waterfall from the great isle.
    QLinearGradient fall(0, 200, 0, 330);
    fall.setColorAt(0, QColor(240, 250, 255, 180));
    fall.setColorAt(1, QColor(240, 250, 255, 0));
    p.fillRect(QRectF(812, 200, 5, 130), fall);
    // Birds.
    p.setPen(QPen(withAlpha(theme.near, 200), 1.3));
    for (const QPointF& b :
         {QPointF(560, 120), QPointF(585, 132), QPointF(540, 138), QPointF(700, 96)}) {
        QPainterPath bird;
        bird.moveTo(b + QPointF(-6, -2));
        bird.quadTo(b + QPointF(-3, -4), b);
        bird.quadTo(b + QPointF(3, -4), b + QPointF(6, -2));
        p.drawPath(bird);
    }
}

// Three curtains built from 2-px columns. Each column is a vertical gradient peaking at 80% of its
// height, its bottom follows a sine with a period of about 1068 px (2π·170) shifted 1.9 rad per
// band plus noise, and its height varies from 80 to 130 px. Plus composition makes overlapping
// bands add up.
void aurora(QPainter& p, int seed) {
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    const QColor colours[] = {QColor(40, 160, 150, 26), QColor(110, 80, 190, 22),
                              QColor(60, 120, 200, 20)};
    for (int band = 0; band < 3; ++band) {
        for (int x = 0; x < kWindowWidth; x += 2) {
            const float phase = x / 170.0f + band * 1.9f;
            const qreal y = 150 + band * 34 + 40 * std::sin(phase) +
                            30 * (fractalNoise(x / 120.0f, band * 3.0f, seed, 3) - 0.5f);
            const qreal height = 80 + 50 * valueNoise(x / 60.0f, band * 5.0f, seed + 9);
            QLinearGradient g(0, y - height, 0, y);
            g.setColorAt(0, withAlpha(colours[band], 0));
            g.setColorAt(0.8, colours[band]);
            g.setColorAt(1, withAlpha(colours[band], 0));
            p.fillRect(QRectF(x, y - height, 2, height), g);
        }
    }
    p.restore();
}

// Three worlds on one ring, the network's emblem.
void emblem(QPainter& p, QPointF centre, qreal radius, const Theme& theme) {
    // Layers in order: a cool halo, three rings, 72 tick marks, a V-shaped monogram with a
    // gradient fill, and three coloured dots with halos and highlights.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    halo(p, centre, radius * 1.5, withAlpha(QColor(90, 120, 170), 60));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(theme.accent, 150), 2));
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(withAlpha(theme.accent, 70), 1));
    p.drawEllipse(centre, radius * 0.86, radius * 0.86);
    p.drawEllipse(centre, radius * 1.08, radius * 1.08);
    // Tick marks.
    for (int i = 0; i < 72; ++i) {
        // Ticks step 5°; every sixth tick, one per 30°, starts at 0.9 of the radius instead of
        // 0.95, so it is longer.
        const qreal a = i * 2 * kPi / 72;
        const qreal inner = radius * (i % 6 == 0 ? 0.9 : 0.95);
        p.drawLine(centre + QPointF(std::cos(a), std::sin(a)) * inner,
                   centre + QPointF(std::cos(a), std::sin(a)) * radius);
    }
    // The monogram.
    QPainterPath v;
    v.moveTo(centre + QPointF(-radius * 0.42, -radius * 0.38));
    v.lineTo(centre + QPointF(0, radius * 0.48));
    v.lineTo(centre + QPointF(radius * 0.42, -radius * 0.38));
    v.lineTo(centre + QPointF(radius * 0.26, -radius * 0.38));
    v.lineTo(centre + QPointF(0, radius * 0.2));
    v.lineTo(centre + QPointF(-radius * 0.26, -radius * 0.38));
    v.closeSubpath();
    QLinearGradient gold(0, centre.y() - radius * 0.4, 0, centre.y() + radius * 0.5);
    gold.setColorAt(0, theme.accent.lighter(120));
    gold.setColorAt(1, theme.accentDeep.lighter(150));
    p.setPen(Qt::NoPen);
    p.fillPath(v, gold);
    // The three worlds: gold, ember and jade.
    const QColor worlds[] = {lineageTheme().accent, muTheme().accent, perfectWorldTheme().accent};
    for (int i = 0; i < 3; ++i) {
        // Starts at −π/2, straight up on screen because y grows downward, then steps 120°
        // clockwise.
        const qreal a = -kPi / 2 + i * 2 * kPi / 3;
        const QPointF at = centre + QPointF(std::cos(a), std::sin(a)) * radius;
        halo(p, at, 26, withAlpha(worlds[i], 110));
        p.setBrush(worlds[i]);
        p.drawEllipse(at, 6, 6);
        p.setBrush(QColor(255, 255, 255, 180));
        p.drawEllipse(at + QPointF(-1.6, -1.6), 1.8, 1.8);
    }
    p.restore();
}

void scenery(QPainter& p, const Theme& theme) {
    // Each motif paints its layers back to front over the sky. Stars, ridges and noise use
    // theme.seed or small offsets of it, so the layers differ from each other yet stay
    // reproducible.
    switch (theme.motif) {
        case Motif::neutral:
            aurora(p, theme.seed);
            stars(p, theme.seed, 260, QRectF(30, 44, 990, 300), QColor(220, 230, 255));
            fillRidge(p, ridge(theme.seed, 392, 70, 0.004f), theme.far,
                      mix(theme.far, theme.near, 0.5f), 320);
            fillRidge(p, ridge(theme.seed + 5, 420, 50, 0.007f), theme.near, theme.near, 370);
            emblem(p, QPointF(720, 232), 104, theme);
            break;
        case Motif::castles:
            stars(p, theme.seed, 140, QRectF(30, 44, 990, 170), QColor(255, 240, 220));
            // The moon is a warm halo, a disc and two faint crater spots.
            halo(p, QPointF(560, 130), 150, QColor(255, 230, 190, 90));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(250, 238, 214));
            p.drawEllipse(QPointF(560, 130), 26, 26);
            p.setBrush(QColor(220, 200, 180, 80));
            p.drawEllipse(QPointF(552, 124), 6, 6);
            p.drawEllipse(QPointF(568, 138), 4, 4);
            fillRidge(p, ridge(theme.seed, 360, 90, 0.005f, 1.4f), theme.far,
                      mix(theme.far, theme.near, 0.5f), 270);
            mist(p, 362, 40, withAlpha(theme.horizon, 60));
            castles(p, theme);
            fillRidge(p, ridge(theme.seed + 4, 440, 40, 0.01f), theme.near, theme.near, 400);
            break;
        case Motif::spires: {
            // A darkened sun behind the spires.
            halo(p, QPointF(600, 200), 220, QColor(255, 70, 20, 120));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 4, 6));
            p.drawEllipse(QPointF(600, 200), 58, 58);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(255, 150, 80, 200), 2));
            p.drawEllipse(QPointF(600, 200), 58, 58);
            fillRidge(p, ridge(theme.seed, 380, 60, 0.008f, 1.5f), theme.far,
                      mix(theme.far, theme.near, 0.5f), 300);
            spires(p, theme);
            fillRidge(p, ridge(theme.seed + 2, 432, 44, 0.012f), theme.near, theme.near, 380);
            embers(p, theme.seed, QRectF(240, 110, 780, 300));
            break;
        }
        case Motif::islands:
            halo(p, QPointF(420, 220), 260, QColor(255, 250, 220, 90));
            islands(p, theme);
            fillRidge(p, ridge(theme.seed + 8, 440, 40, 0.01f), theme.near, theme.near, 400);
            break;
    }
}

// Dark glass behind a group of controls.
void glass(QPainter& p, const QRectF& rect, qreal radius, const Theme& theme, int alpha = 170) {
    // Fill alpha runs from alpha to alpha+40, capped at 255. The outline rectangle is inset half a
    // pixel, so its 1-px stroke lands on pixel centres; the highlight sits one pixel further in.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, rect.top(), 0, rect.bottom());
    fill.setColorAt(0, QColor(6, 6, 10, alpha));
    fill.setColorAt(1, QColor(4, 4, 6, std::min(255, alpha + 40)));
    p.setPen(QPen(withAlpha(theme.accent, 80), 1));
    p.setBrush(fill);
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1, radius - 1);
    p.restore();
}

void diamond(QPainter& p, QPointF at, qreal size, const QColor& colour) {
    QPainterPath d;
    d.moveTo(at + QPointF(0, -size));
    d.lineTo(at + QPointF(size, 0));
    d.lineTo(at + QPointF(0, size));
    d.lineTo(at + QPointF(-size, 0));
    d.closeSubpath();
    p.fillPath(d, colour);
}

// A hairline that fades out at both ends, with a diamond in the middle.
void ornamentLine(QPainter& p, qreal x0, qreal x1, qreal y, const QColor& colour) {
    // A 1-px-tall rectangle with a horizontal gradient draws the fading line. The diamond sits at
    // its midpoint, half a pixel down so it centres on the line.
    QLinearGradient g(x0, 0, x1, 0);
    g.setColorAt(0, withAlpha(colour, 0));
    g.setColorAt(0.5, colour);
    g.setColorAt(1, withAlpha(colour, 0));
    p.fillRect(QRectF(x0, y, x1 - x0, 1), g);
    diamond(p, QPointF((x0 + x1) / 2, y + 0.5), 3, colour);
}

void chrome(QPainter& p, const Theme& theme) {
    // Part of the geometry comes from layout.h (kPanel, kNewsPanel, kTotalProgress, kStartButton)
    // and the rest is literal window coordinates. Antialiasing stays switched on in the caller's
    // painter afterwards.
    p.setRenderHint(QPainter::Antialiasing);
    // Top bar with the name of the network and room for links and window buttons.
    QLinearGradient top(0, kPanel.top(), 0, 116);
    top.setColorAt(0, QColor(0, 0, 0, 190));
    top.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(kPanel.left(), kPanel.top(), kPanel.width(), 72), top);
    ornamentLine(p, 40, 1010, 106, withAlpha(theme.accent, 150));
    drawEngraved(p, caladea(27, true, 3), QRectF(52, 62, 190, 36), Qt::AlignLeft | Qt::AlignVCenter,
                 QStringLiteral("VALMORA"), theme.accent.lighter(125),
                 theme.accentDeep.lighter(170), QColor(0, 0, 0, 220));
    p.fillRect(QRectF(236, 74, 1, 26), withAlpha(theme.accent, 90));
    glass(p, QRectF(900, 63, 88, 29), 8, theme, 120);

    // The column of the three games.
    glass(p, QRectF(40, 122, 200, 410), 10, theme, 150);
    ornamentLine(p, 56, 224, 141, withAlpha(theme.accent, 160));
    ornamentLine(p, 56, 224, 343, withAlpha(theme.accent, 110));
    emblem(p, QPointF(140, 438), 54, theme);

    // Social links under the column.
    glass(p, QRectF(66, 550, 132, 32), 14, theme, 170);

    // The news panel's frame.
    const QRectF news(kNewsPanel.adjusted(-4, -4, 4, 4));
    glass(p, news, 6, theme, 200);
    // The news area is filled almost opaque inside its glass frame, which extends 4 px beyond it
    // on every side.
    p.fillRect(QRectF(kNewsPanel), QColor(10, 9, 12, 235));

    // The console with status, bar and the Start button.
    glass(p, QRectF(234, 508, 500, 78), 10, theme, 190);
    // The trough is one pixel larger than the progress bar on every side.
    p.fillRect(QRectF(kTotalProgress.adjusted(-1, -1, 1, 1)), QColor(kTroughRgb));
    const QPointF startCentre = QRectF(kStartButton).center();
    halo(p, startCentre + QPointF(0, 8), 150, withAlpha(theme.accent, 70));
}

// Vignette and a soft fade toward the panel's edges.
void vignette(QImage& image) {
    QPainter p(&image);
    // Transparent out to 55% of a 640-px radius around (525, 300), then darkening to alpha 150 at
    // the rim; beyond the radius the last stop pads outward.
    QRadialGradient g(QPointF(525, 300), 640);
    g.setColorAt(0.55, QColor(0, 0, 0, 0));
    g.setColorAt(1.0, QColor(0, 0, 0, 150));
    p.fillRect(image.rect(), g);
}

// Cuts the picture to the rounded panel, lays a soft glow around it and a metal trim on it.
QImage framed(const QImage& interior, const QRectF& panel, qreal radius, const Theme& theme) {
    // Renders a mask of the rounded panel and keeps only the interior inside it with
    // DestinationIn, which scales each destination pixel by the mask's alpha. A fresh canvas then
    // receives the shadow rings, the cut interior and the trim. The 24 nested rings each have
    // alpha 12, so darkness builds toward the panel edge; each ring grows grow−2 px at the top and
    // grow+4 px at the bottom, so the shadow falls below the panel.
    const QPainterPath shape = roundedRect(panel, radius);
    QImage mask = canvas(interior.width(), interior.height());
    {
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        m.fillPath(shape, Qt::white);
    }
    // The scoped blocks end each QPainter before its image is read or drawn.
    QImage cut = interior.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter c(&cut);
        c.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        c.drawImage(0, 0, mask);
    }
    QImage skin = canvas(interior.width(), interior.height());
    QPainter p(&skin);
    p.setRenderHint(QPainter::Antialiasing);
    // The soft edge: a dark halo tinted by the theme fades out over 24 pixels.
    const QColor edge = mix(QColor(0, 0, 0), theme.accentDeep, 0.35f);
    p.setPen(Qt::NoPen);
    for (int grow = 24; grow >= 1; --grow) {
        p.setBrush(withAlpha(edge, 12));
        p.drawRoundedRect(panel.adjusted(-grow, -grow + 2, grow, grow + 4), radius + grow,
                          radius + grow);
    }
    p.drawImage(0, 0, cut);
    // Trim: a dark outer line, a metal line and a faint inner light.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 200), 3));
    p.drawPath(shape);
    QLinearGradient metal(0, panel.top(), 0, panel.bottom());
    metal.setColorAt(0, theme.accent.lighter(120));
    metal.setColorAt(0.5, theme.accentDeep.lighter(140));
    metal.setColorAt(1, theme.accent);
    p.setPen(QPen(QBrush(metal), 1.4));
    p.drawPath(shape);
    p.setPen(QPen(QColor(255, 255, 255, 30), 1));
    p.drawRoundedRect(panel.adjusted(3, 3, -3, -3), radius - 3, radius - 3);
    // Corner jewels.
    for (const QPointF& corner :
         {panel.topLeft() + QPointF(14, 14), panel.topRight() + QPointF(-14, 14),
          panel.bottomLeft() + QPointF(14, -14), panel.bottomRight() + QPointF(-14, -14)}) {
        diamond(p, corner, 4, theme.accent);
        diamond(p, corner, 2, theme.accent.lighter(150));
    }
    p.end();
    return skin;
}

}  // namespace

// The order matters. The sky is written pixel by pixel before any painter opens, then scenery,
// ground and title are painted, then vignette darkens all of that. The chrome comes after the
// vignette, so it is not darkened. The framed image is returned as non-premultiplied ARGB.
QImage renderWindowSkin(const Theme& theme) {
    QImage interior(kWindowWidth, kWindowHeight, QImage::Format_ARGB32_Premultiplied);
    paintSky(interior, theme, 400);
    {
        QPainter p(&interior);
        p.setRenderHint(QPainter::Antialiasing);
        scenery(p, theme);
        // The ground darkens toward the console.
        QLinearGradient ground(0, 440, 0, kWindowHeight);
        ground.setColorAt(0, withAlpha(theme.near, 0));
        ground.setColorAt(0.4, withAlpha(theme.near.darker(140), 230));
        ground.setColorAt(1, theme.near.darker(200));
        p.fillRect(QRectF(0, 440, kWindowWidth, kWindowHeight - 440), ground);
        // With an empty title there is no glow, text or underline.
        if (!theme.title.isEmpty()) {
            // A dark haze behind the title keeps it readable on a bright sky.
            QPainterPath titlePath;
            titlePath.addText(262, 370, caladea(46, true, 5), theme.title);
            // The dark glow is painted under the engraved text, which keeps the title readable on
            // a bright sky.
            softGlow(p, titlePath, QColor(0, 0, 0, 150), 10);
            drawEngraved(p, caladea(46, true, 5), QRectF(262, 318, 460, 58),
                         Qt::AlignLeft | Qt::AlignBottom, theme.title, theme.accent.lighter(135),
                         theme.accent.darker(115), QColor(0, 0, 0, 230));
            ornamentLine(p, 262, 262 + 300, 380, withAlpha(theme.accent, 170));
        }
    }
    vignette(interior);
    {
        QPainter p(&interior);
        chrome(p, theme);
    }
    return framed(interior, QRectF(kPanel), 18, theme).convertToFormat(QImage::Format_ARGB32);
}

QImage renderSettingsSkin() {
    // Accents come from the neutral theme. The gradient is laid out over the settings panel but
    // fills the whole image; framed later keeps only the panel.
    const Theme& theme = neutralTheme();
    QImage interior(kWindowWidth, kWindowHeight, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&interior);
        QLinearGradient bg(0, kSettingsPanel.top(), 0, kSettingsPanel.bottom());
        bg.setColorAt(0, QColor(30, 24, 22));
        bg.setColorAt(1, QColor(14, 11, 10));
        p.fillRect(interior.rect(), bg);
    }
    // Leather grain.
    for (int y = kSettingsPanel.top(); y < kSettingsPanel.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(interior.scanLine(y));
        for (int x = kSettingsPanel.left(); x < kSettingsPanel.right(); ++x) {
            const float n = fractalNoise(x / 6.0f, y / 6.0f, 91, 3) - 0.5f;
            const QColor c = QColor(line[x]).lighter(100 + static_cast<int>(n * 30));
            line[x] = c.rgb();
        }
    }
    QPainter p(&interior);
    p.setRenderHint(QPainter::Antialiasing);
    drawEngraved(p, caladea(13, true, 2.5), QRectF(648, 97, 240, 18),
                 Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("CLIENT SETTINGS"),
                 theme.accent.lighter(120), theme.accent, QColor(0, 0, 0, 200));
    ornamentLine(p, 640, 990, 122, withAlpha(theme.accent, 120));
    // Wells behind the text field and the resolution list.
    const QColor well(0x1a, 0x12, 0x11);
    // The wells sit 2.5 px outside the text field and list rectangles; the half-pixel offset keeps
    // their 1-px outlines crisp.
    for (const QRectF& field : {QRectF(733, 129, 211, 21), QRectF(648, 181, 296, 22)}) {
        p.setPen(QPen(withAlpha(theme.accent, 70), 1));
        p.setBrush(well);
        p.drawRoundedRect(field.adjusted(-2.5, -2.5, 2.5, 2.5), 3, 3);
    }
    // Frames around the check boxes.
    for (const QPointF& box : {QPointF(930, 160), QPointF(771, 240), QPointF(930, 240),
                               QPointF(771, 291), QPointF(930, 291)}) {
        p.setPen(QPen(withAlpha(theme.accent, 90), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(box, QSizeF(13, 13)).adjusted(-2.5, -2.5, 2.5, 2.5), 3, 3);
    }
    for (const qreal y : {209.0, 260.0, 316.0}) {
        ornamentLine(p, 648, 944, y, withAlpha(theme.accent, 60));
    }
    // A faint accent glow centred on kSettingsSave, confined to the settings panel rectangle.
    QRadialGradient glow(QRectF(kSettingsSave).center(), 140);
    glow.setColorAt(0, withAlpha(theme.accent, 50));
    glow.setColorAt(1, withAlpha(theme.accent, 0));
    p.fillRect(QRectF(kSettingsPanel), glow);
    p.end();
    return framed(interior, QRectF(kSettingsPanel), 14, theme)
        .convertToFormat(QImage::Format_ARGB32);
}

}  // namespace artgen

namespace artgen {

// Everything is drawn in a 256-unit design space scaled to size, so every size has the same
// layout; size 64 scales by 0.25. The plate leaves an 8-unit transparent margin on every side.
QImage renderLauncherIcon(int size) {
    const Theme& theme = neutralTheme();
    QImage icon = canvas(size, size);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    // A night-sky plate with the trim of the window, the emblem on it.
    const QRectF plate(8, 8, 240, 240);
    QLinearGradient sky(0, plate.top(), 0, plate.bottom());
    sky.setColorAt(0, theme.skyTop);
    sky.setColorAt(1, theme.skyLow.darker(130));
    p.setPen(QPen(withAlpha(theme.accent, 200), 3));
    p.setBrush(sky);
    p.drawRoundedRect(plate, 44, 44);
    emblem(p, QPointF(128, 134), 86, theme);
    return icon;
}

}  // namespace artgen
