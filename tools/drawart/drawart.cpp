// Draws Tarnfly's pictures and writes them as PNG files.
//
// usage: drawart [OUTDIR] [--preview FILE]
//   OUTDIR defaults to "assets". --preview also writes an enlarged contact
//   sheet of all pictures, handy for checking the small icons by eye.

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// Shared colours so the pictures sit well together in the window.
const QColor kDarkBlue(0, 51, 102);
// Lamp images are filled with this colour instead of being left transparent, so every lamp is
// fully opaque and blends into a background of the same colour; changing it here changes all three
// lamp files.
const QColor kWindowBlue(0, 102, 153);
const QColor kTitleRed(204, 0, 0);
const QColor kFolder(255, 206, 99);
const QColor kFolderDark(255, 184, 51);
const QColor kFolderEdge(153, 102, 0);
const QColor kOutline(64, 64, 64);
const QColor kSkin(240, 196, 160);
// Outline colour for every skin shape that goes through skinFill, and for the creases and knuckle
// lines drawn over them.
const QColor kSkinDark(176, 122, 88);

// QFont falls back to another installed family when this one is missing, so text in the splash,
// banner and pictures can come out differently on machines without it.
const QString kFontFamily = QStringLiteral("DejaVu Sans");

// All drawing happens on premultiplied ARGB images. main later converts the ones that end up fully
// opaque to RGB32, so the fill chosen here decides whether a picture is stored with alpha.
QImage canvas(int w, int h, const QColor &fill = Qt::transparent)
{
    // Transparent is the default fill, so icons keep a see-through ground unless a caller passes a
    // colour.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

// The render hints are set after begin() because begin() resets the painter's settings; set
// earlier, they would be lost and the small icons would draw with jagged edges.
void beginPainter(QPainter &p, QImage &img)
{
    p.begin(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// setPixelSize takes an int, so fractional sizes are rounded: 16.6 becomes 17. Turning hinting off
// keeps glyph shapes the same at every size instead of snapping them to the pixel grid.
QFont font(qreal pixelSize, bool bold = false, bool italic = false)
{
    QFont f(kFontFamily);
    f.setPixelSize(qRound(pixelSize));
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The gradient is vertical only (x is fixed at 0), so it shades from y0 to y1 across the full
// width of whatever it fills. Coordinates are in the painter's current frame, not the image's.
QLinearGradient vgrad(qreal y0, qreal y1, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Horizontal counterpart of vgrad: x0 to x1 in the painter's current coordinates, constant along
// y.
QLinearGradient hgrad(qreal x0, qreal x1, const QColor &left, const QColor &right)
{
    QLinearGradient g(x0, 0, x1, 0);
    g.setColorAt(0, left);
    g.setColorAt(1, right);
    return g;
}

// Stroking the single segment with round caps gives the outline of a bar with width/2 added past
// each end. For a=(0,0), b=(10,0), width 4 that is a 14 by 4 rounded bar. Callers fill the result
// like any other shape.
QPainterPath capsule(QPointF a, QPointF b, qreal width)
{
    // A rounded bar from a to b; used for fingers, handles and strokes.
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(Qt::RoundCap);
    QPainterPath line(a);
    line.lineTo(b);
    // simplified() merges the stroker's overlapping pieces into one outline, so filling it leaves
    // no holes under the default odd-even rule.
    return s.createStroke(line).simplified();
}

// Builds a closed star with 2*points corners that alternate between the outer and inner radius.
// rotDeg places the first outer point; -90 puts it straight up because y grows downward.
QPainterPath starPath(QPointF c, int points, qreal outer, qreal inner, qreal rotDeg = -90)
{
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const qreal r = (i % 2 == 0) ? outer : inner;
        // Successive corners are 180/points degrees apart. For 5 points that is 36 degrees: outer
        // at -90, inner at -54, outer at -18, and so on around the circle.
        const qreal a = (rotDeg + i * 180.0 / points) * std::numbers::pi / 180.0;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// ---------------------------------------------------------------------------
// Small building blocks for the 32 x 33 toolbar pictures.

// Back of a folder with its tab, inside box r.
void folderBack(QPainter &p, const QRectF &r)
{
    // The back panel's outline: a rounded top-left corner, the tab's top edge, a 3-unit slant
    // down, then the lower top edge of the body across to the right side.
    QPainterPath back;
    // The tab takes 38% of the box width. For the 25-wide box in btnAdManager that is 9.5 units.
    const qreal tabW = r.width() * 0.38;
    back.moveTo(r.left(), r.top() + 2);
    back.quadTo(r.left(), r.top(), r.left() + 2, r.top());
    back.lineTo(r.left() + tabW - 2, r.top());
    back.lineTo(r.left() + tabW + 1, r.top() + 3);
    back.lineTo(r.right() - 1, r.top() + 3);
    back.quadTo(r.right(), r.top() + 3, r.right(), r.top() + 4);
    back.lineTo(r.right(), r.bottom());
    back.lineTo(r.left(), r.bottom());
    back.closeSubpath();
    p.setPen(QPen(kFolderEdge, 1));
    // The back shades from the darker folder colour at the top to a lightened edge colour at the
    // bottom. Drawing it before the front lets the front flap cover its lower part.
    p.setBrush(vgrad(r.top(), r.bottom(), kFolderDark, kFolderEdge.lighter(170)));
    p.drawPath(back);
}

// Front flap. An open folder's flap leans forward and leaves the top open.
void folderFront(QPainter &p, const QRectF &r, bool open)
{
    // Closed, the flap is a plain rectangle starting 6 units below the top. Open, it starts 42%
    // down and its top edge runs from 4 units in on the left to 3 units past the right edge, so
    // the flap leans forward.
    QPainterPath front;
    if (open) {
        // For a 20-high box the open flap's top is at r.top() + 8.4, which leaves the upper part
        // of the back visible for whatever stands inside the folder.
        const qreal top = r.top() + r.height() * 0.42;
        front.moveTo(r.left() + 4, top);
        front.lineTo(r.right() + 3, top);
        front.lineTo(r.right(), r.bottom());
        front.lineTo(r.left(), r.bottom());
    } else {
        const qreal top = r.top() + 6;
        front.moveTo(r.left(), top);
        front.lineTo(r.right(), top);
        front.lineTo(r.right(), r.bottom());
        front.lineTo(r.left(), r.bottom());
    }
    front.closeSubpath();
    p.setPen(QPen(kFolderEdge, 1));
    p.setBrush(vgrad(r.top(), r.bottom(), QColor(255, 236, 170), kFolder));
    p.drawPath(front);
}

// A small application window: title bar, three title buttons, white body.
QRectF smallWindow(QPainter &p, const QRectF &r)
{
    // Draws the frame, then a 5-unit gradient title bar inset half a unit so it stays inside the
    // outline. It returns the body rectangle below the bar, inset by 2, for the caller to fill.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 1.5, 1.5);
    const QRectF bar(r.left() + 0.5, r.top() + 0.5, r.width() - 1, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(hgrad(bar.left(), bar.right(), QColor(0, 70, 150), QColor(80, 150, 220)));
    p.drawRect(bar);
    p.setBrush(QColor(230, 230, 230));
    // Three 2 by 2 squares placed every 3 units leftward from the bar's right end, standing for
    // the title buttons.
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(bar.right() - 3.5 - i * 3, bar.top() + 1.5, 2, 2));
    // Example for r = (2.5, 3.5, 22, 18): bar.bottom() is 9, so the body is (4.5, 11, 18, 8.5).
    // btnAdWizard writes its text lines there.
    return QRectF(r.left() + 2, bar.bottom() + 2, r.width() - 4, r.bottom() - bar.bottom() - 4);
}

// Draws up to count horizontal strokes, gap units apart, starting 1 unit below area.top(). The
// loop stops once a line would fall below the area, so count is only an upper limit.
void textLines(QPainter &p, const QRectF &area, int count, const QColor &c, qreal gap = 3)
{
    // A flat cap makes each stroke end exactly at its computed length rather than half a pen width
    // further on.
    p.setPen(QPen(c, 1.2, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < count; ++i) {
        const qreal y = area.top() + 1 + i * gap;
        if (y > area.bottom())
            break;
        // Ragged right margin reads as text rather than a grid.
        const qreal len = area.width() * ((i % 3 == 2) ? 0.6 : (i % 2 ? 0.85 : 1.0));
        p.drawLine(QPointF(area.left(), y), QPointF(area.left() + len, y));
    }
}

void globe(QPainter &p, QPointF c, qreal r)
{
    // The gradient's centre sits up and to the left of the sphere, and its radius is larger than
    // the sphere's, so the light side is top-left and the far edge never reaches the darkest stop.
    QRadialGradient g(c - QPointF(r * 0.35, r * 0.35), r * 1.5);
    g.setColorAt(0, QColor(150, 210, 255));
    g.setColorAt(1, QColor(0, 80, 180));
    p.setPen(QPen(QColor(0, 50, 120), 1));
    p.setBrush(g);
    p.drawEllipse(c, r, r);

    // Land masses clipped to the sphere.
    p.save();
    QPainterPath sphere;
    // The clip circle is half a unit smaller than the sphere, so land and lines never paint over
    // the outline just drawn. save/restore removes the clip again before returning.
    sphere.addEllipse(c, r - 0.5, r - 0.5);
    p.setClipPath(sphere);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 170, 60));
    QPainterPath land;
    // Each land mass is one closed run of cubic curves scaled by r, so the globe keeps its look at
    // any radius. Parts outside the sphere are cut off by the clip.
    land.moveTo(c + QPointF(-r * 0.7, -r * 0.5));
    land.cubicTo(c + QPointF(-r * 0.2, -r * 0.9), c + QPointF(r * 0.1, -r * 0.3),
                 c + QPointF(-r * 0.2, -r * 0.1));
    land.cubicTo(c + QPointF(-r * 0.4, r * 0.2), c + QPointF(-r * 0.1, r * 0.8),
                 c + QPointF(-r * 0.5, r * 0.6));
    land.cubicTo(c + QPointF(-r * 1.0, r * 0.2), c + QPointF(-r * 1.0, -r * 0.2),
                 c + QPointF(-r * 0.7, -r * 0.5));
    p.drawPath(land);
    QPainterPath land2;
    land2.moveTo(c + QPointF(r * 0.3, -r * 0.75));
    land2.cubicTo(c + QPointF(r * 0.9, -r * 0.6), c + QPointF(r * 1.0, r * 0.1),
                  c + QPointF(r * 0.55, r * 0.35));
    land2.cubicTo(c + QPointF(r * 0.2, r * 0.1), c + QPointF(r * 0.5, -r * 0.3),
                  c + QPointF(r * 0.3, -r * 0.75));
    p.drawPath(land2);

    // Meridian and parallel, the usual web emblem.
    p.setPen(QPen(QColor(255, 255, 255, 150), 0.8));
    p.setBrush(Qt::NoBrush);
    // An ellipse as wide as 0.45 r and as tall as r draws a meridian seen at an angle. The two
    // straight lines add the central meridian and the equator.
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(c + QPointF(-r, 0), c + QPointF(r, 0));
    p.drawLine(c + QPointF(0, -r), c + QPointF(0, r));
    p.restore();
}

// ---------------------------------------------------------------------------
// Toolbar and menu pictures, 32 x 33 on transparent ground.

QImage btnAdManager()
{
    // The layering gives the open-folder look: back first, then the tilted sheet, then the open
    // front flap, which covers the sheet's lower part.
    QImage img = canvas(32, 33);
    QPainter p;
    beginPainter(p, img);
    const QRectF f(2.5, 9.5, 25, 20);
    folderBack(p, f);
    // A sheet of paper standing in the open folder.
    p.save();
    // The sheet is drawn in a frame moved to (16,14) and turned 8 degrees clockwise. Its
    // coordinates, and the text lines inside it, are relative to that point.
    p.translate(16, 14);
    p.rotate(8);
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(Qt::white);
    QPainterPath sheet;
    sheet.moveTo(-8, -11);
    sheet.lineTo(5, -11);
    sheet.lineTo(8, -8);
    sheet.lineTo(8, 10);
    sheet.lineTo(-8, 10);
    sheet.closeSubpath();
    p.drawPath(sheet);
    // These two short lines mark the folded corner where the sheet's outline cuts from (5,-11) to
    // (8,-8).
    p.drawLine(QPointF(5, -11), QPointF(5, -8));
    p.drawLine(QPointF(5, -8), QPointF(8, -8));
    textLines(p, QRectF(-5.5, -8, 10, 10), 4, QColor(70, 110, 190));
    p.restore();
    folderFront(p, f, true);
    return img;
}

void hourglass(QPainter &p, const QRectF &r)
{
    // The glass sits between two caps, each bar high, and is narrowed 1.5 units on each side so
    // the caps overhang it. Its waist is 2 units wide, running from cx-1 to cx+1 at the vertical
    // centre.
    const qreal cx = r.center().x();
    const qreal bar = 2.5;
    const QRectF glass(r.left() + 1.5, r.top() + bar, r.width() - 3, r.height() - 2 * bar);
    // One closed outline for both bulbs. The right side runs down to the waist and out again, and
    // the left side mirrors it on the way back up.
    QPainterPath bulbs;
    bulbs.moveTo(glass.topLeft());
    bulbs.lineTo(glass.topRight());
    bulbs.cubicTo(QPointF(glass.right(), glass.center().y() - 2),
                  QPointF(cx + 1.2, glass.center().y() - 1), QPointF(cx + 1, glass.center().y()));
    bulbs.cubicTo(QPointF(cx + 1.2, glass.center().y() + 1),
                  QPointF(glass.right(), glass.center().y() + 2), glass.bottomRight());
    bulbs.lineTo(glass.bottomLeft());
    bulbs.cubicTo(QPointF(glass.left(), glass.center().y() + 2),
                  QPointF(cx - 1.2, glass.center().y() + 1), QPointF(cx - 1, glass.center().y()));
    bulbs.cubicTo(QPointF(cx - 1.2, glass.center().y() - 1),
                  QPointF(glass.left(), glass.center().y() - 2), glass.topLeft());
    p.setPen(QPen(QColor(90, 110, 130), 0.8));
    p.setBrush(QColor(225, 240, 255, 230));
    p.drawPath(bulbs);

    // Sand: a little left on top, a heap below, a thin falling stream.
    p.save();
    // Clipping to the bulbs lets the sand be drawn as plain rectangles and a curve while still
    // following the curved glass.
    p.setClipPath(bulbs);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 170, 50));
    // The upper sand is a band from 30% to 50% of the glass height, which the clip trims to the
    // narrowing upper bulb.
    p.drawRect(QRectF(glass.left(), glass.top() + glass.height() * 0.3, glass.width(),
                      glass.height() * 0.2));
    QPainterPath heap;
    heap.moveTo(glass.left(), glass.bottom());
    // The heap's control point is 45% of the glass height above the bottom, which makes a mound
    // across the whole bottom width.
    heap.quadTo(QPointF(cx, glass.bottom() - glass.height() * 0.45), QPointF(glass.right(), glass.bottom()));
    heap.closeSubpath();
    p.drawPath(heap);
    // The falling stream runs 0.8 units wide from the waist down 30% of the glass height, into the
    // heap.
    p.drawRect(QRectF(cx - 0.4, glass.center().y(), 0.8, glass.height() * 0.3));
    p.restore();

    p.setPen(QPen(QColor(90, 50, 20), 0.8));
    p.setBrush(vgrad(0, 1, QColor(190, 120, 60), QColor(120, 70, 30)));
    // The caps are drawn last so they cover both ends of the glass outline.
    p.drawRoundedRect(QRectF(r.left(), r.top(), r.width(), bar), 1, 1);
    p.drawRoundedRect(QRectF(r.left(), r.bottom() - bar, r.width(), bar), 1, 1);
}

QImage btnAdWizard()
{
    // The hourglass is placed over the lower right of the small window, so the window's text lines
    // show only on its left and upper part.
    QImage img = canvas(32, 33);
    QPainter p;
    beginPainter(p, img);
    const QRectF body = smallWindow(p, QRectF(2.5, 3.5, 22, 18));
    textLines(p, body, 3, QColor(160, 160, 160));
    hourglass(p, QRectF(15.5, 10.5, 13, 20));
    return img;
}

// The tool is drawn in a frame whose origin is the grip point, turned by angleDeg, positive being
// clockwise on screen. save/restore keeps that frame from leaking into later drawing.
void hammer(QPainter &p, QPointF grip, qreal angleDeg)
{
    p.save();
    p.translate(grip);
    p.rotate(angleDeg);
    // Handle runs from the grip (origin) up the negative y axis.
    p.setPen(QPen(QColor(100, 55, 20), 0.8));
    p.setBrush(hgrad(-1.6, 1.6, QColor(210, 150, 80), QColor(150, 90, 40)));
    // The handle spans y -17..1 around the origin, so the grip point sits near its lower end.
    p.drawRoundedRect(QRectF(-1.6, -17, 3.2, 18), 1.4, 1.4);
    QPainterPath head;
    // The head runs from x -6 to 7, with one rounded corner on the right. It straddles the top of
    // the handle at y -21..-16.5.
    head.moveTo(-6, -21);
    head.lineTo(4, -21);
    head.quadTo(6.5, -21, 7, -18.5);
    head.lineTo(7, -16.5);
    head.lineTo(-6, -16.5);
    head.closeSubpath();
    p.setPen(QPen(QColor(50, 50, 60), 0.8));
    p.setBrush(vgrad(-21, -16.5, QColor(215, 220, 230), QColor(110, 115, 130)));
    p.drawPath(head);
    p.restore();
}

// Same local frame as hammer: the origin is the grip, and the tool points up the negative y axis
// before the rotation.
void screwdriver(QPainter &p, QPointF grip, qreal angleDeg)
{
    p.save();
    p.translate(grip);
    p.rotate(angleDeg);
    p.setPen(QPen(QColor(60, 60, 70), 0.7));
    p.setBrush(hgrad(-0.9, 0.9, QColor(230, 230, 235), QColor(130, 130, 140)));
    // The shaft runs from y -8 to -18, then narrows to a point at -20. The handle drawn next
    // covers its base.
    QPainterPath shaft;
    shaft.moveTo(-0.9, -8);
    shaft.lineTo(0.9, -8);
    shaft.lineTo(0.9, -18);
    shaft.lineTo(0, -20);
    shaft.lineTo(-0.9, -18);
    shaft.closeSubpath();
    p.drawPath(shaft);
    p.setPen(QPen(QColor(120, 0, 0), 0.8));
    p.setBrush(hgrad(-2.4, 2.4, QColor(255, 90, 70), QColor(170, 10, 10)));
    // The handle spans y -8.5..1.5, so its top half unit overlaps the shaft's end and no gap
    // shows.
    p.drawRoundedRect(QRectF(-2.4, -8.5, 4.8, 10), 2, 2);
    p.restore();
}

QImage btnAutoPost()
{
    QImage img = canvas(32, 33);
    QPainter p;
    beginPainter(p, img);
    // A closed folder; both tools are drawn afterwards so they cross over its front.
    const QRectF f(1.5, 12.5, 22, 18);
    folderBack(p, f);
    folderFront(p, f, false);
    // The screwdriver leans right and the hammer leans left, so the two cross. The hammer is drawn
    // second and lies on top.
    screwdriver(p, QPointF(11, 27), 38);
    hammer(p, QPointF(27, 28), -35);
    return img;
}

QImage btnStart()
{
    QImage img = canvas(32, 33);
    QPainter p;
    beginPainter(p, img);
    const QRectF f(1.5, 12.5, 22, 18);
    folderBack(p, f);
    folderFront(p, f, false);

    // Satellite dish on its stand, resting on the folder's corner.
    p.setPen(QPen(QColor(70, 70, 80), 1.4, Qt::SolidLine, Qt::RoundCap));
    // The stand: a slanted post from under the dish down to a short base line at y 28.
    p.drawLine(QPointF(22, 16), QPointF(24, 27));
    p.drawLine(QPointF(20, 28), QPointF(28, 28));
    p.save();
    // The dish is built around (22,13) and tilted 35 degrees counter-clockwise, so it faces up and
    // to the left.
    p.translate(22, 13);
    p.rotate(-35);
    QPainterPath dish;
    dish.moveTo(-9, 0);
    // The bowl is a cubic curve below its rim, closed by a straight chord along y = 0.
    dish.cubicTo(QPointF(-7, 7), QPointF(7, 7), QPointF(9, 0));
    dish.closeSubpath();
    QRadialGradient g(QPointF(-3, 1), 10);
    g.setColorAt(0, QColor(250, 250, 255));
    g.setColorAt(1, QColor(150, 160, 175));
    p.setPen(QPen(QColor(60, 60, 70), 0.9));
    p.setBrush(g);
    p.drawPath(dish);
    p.setPen(QPen(QColor(60, 60, 70), 1));
    // The feed arm goes from inside the bowl up to y -7. The red ball at y -8 sits on its end.
    p.drawLine(QPointF(0, 3.5), QPointF(0, -7));
    p.setBrush(QColor(230, 40, 30));
    p.setPen(QPen(QColor(120, 0, 0), 0.7));
    p.drawEllipse(QPointF(0, -8), 1.8, 1.8);
    p.restore();

    // Signal waves off the feed.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 120, 220), 1.1, Qt::SolidLine, Qt::RoundCap));
    // Two arcs centred at (15,4), with radii 4 and 7. Qt arc angles are in sixteenths of a degree,
    // counter-clockwise from three o'clock, so each arc starts at 10 degrees and spans 70.
    for (int i = 0; i < 2; ++i) {
        const qreal s = 4 + i * 3;
        p.drawArc(QRectF(15 - s, 4 - s, 2 * s, 2 * s), 10 * 16, 70 * 16);
    }
    return img;
}

QImage btnStop()
{
    QImage img = canvas(32, 33);
    QPainter p;
    beginPainter(p, img);
    const QRectF f(2.5, 6.5, 27, 23);
    folderBack(p, f);
    folderFront(p, f, false);

    // Zip fastener along the folder's opening. The teeth sit on whole
    // pixels: smoothed at this size they blur into a grey bar.
    const int top = 13;
    const int left = 4;
    const int right = 28;
    // A dark strip 4 pixels tall from x 3 to x 28, behind the teeth, so the gaps between them read
    // as dark.
    p.fillRect(QRect(left - 1, top, right - left + 2, 4), QColor(60, 60, 70));
    // Teeth for x = 4..27, 24 in all. Odd columns sit one pixel lower and are darker, which gives
    // the interlocking look.
    for (int x = left; x < right; ++x) {
        const int y = (x % 2) ? top + 1 : top;
        p.fillRect(QRect(x, y, 1, 3), x % 2 ? QColor(170, 175, 190) : QColor(225, 228, 235));
    }
    // Slider near the right end, pull tab hanging from it.
    p.setPen(QPen(QColor(40, 40, 50), 0.8));
    p.setBrush(vgrad(top - 1, top + 5, QColor(245, 245, 250), QColor(130, 135, 150)));
    QPainterPath slider;
    // The slider's left end is pointed, from (19.5, top+0.5) out to (21.5, top-1.5) and back. Its
    // body spans x 21.5..26.5.
    slider.moveTo(19.5, top + 0.5);
    slider.lineTo(21.5, top - 1.5);
    slider.lineTo(26.5, top - 1.5);
    slider.lineTo(26.5, top + 5.5);
    slider.lineTo(21.5, top + 5.5);
    slider.lineTo(19.5, top + 3.5);
    slider.closeSubpath();
    p.drawPath(slider);
    // The pull tab hangs below the slider, and the small dark rounded rectangle drawn after it is
    // the hole in the tab.
    p.drawRoundedRect(QRectF(21.5, top + 4.5, 4, 9), 1.8, 1.8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 50));
    p.drawRoundedRect(QRectF(22.8, top + 9.5, 1.4, 2.5), 0.7, 0.7);
    return img;
}

QImage btnSaveSettings()
{
    QImage img = canvas(32, 33);
    QPainter p;
    beginPainter(p, img);
    const QRectF body = smallWindow(p, QRectF(2.5, 3.5, 27, 25));
    textLines(p, body.adjusted(1, 1, -1, 0), 6, QColor(40, 40, 40), 3);
    return img;
}

QImage menuHowDoIStart()
{
    QImage img = canvas(32, 33);
    QPainter p;
    beginPainter(p, img);
    // The pawn is built from separate pieces: head, collar, body and base.
    QPainterPath pawn;
    pawn.addEllipse(QPointF(16, 8.5), 5, 5);
    pawn.addRoundedRect(QRectF(10.5, 13, 11, 3), 1.5, 1.5);
    QPainterPath body;
    body.moveTo(13.5, 15);
    body.lineTo(18.5, 15);
    body.cubicTo(QPointF(18.5, 20), QPointF(20, 24), QPointF(23, 26));
    body.lineTo(9, 26);
    body.cubicTo(QPointF(12, 24), QPointF(13.5, 20), QPointF(13.5, 15));
    body.closeSubpath();
    pawn.addPath(body);
    pawn.addRoundedRect(QRectF(6.5, 25.5, 19, 4.5), 2, 2);
    // Under QPainterPath's default odd-even fill, the overlaps between the pieces would paint as
    // holes and their inner edges would be outlined. simplified() merges them into one outline
    // first.
    pawn = pawn.simplified();

    // The gradient runs across the pawn's width, light on the left, which matches the highlight
    // placed on the upper left of the head.
    QLinearGradient g(8, 0, 24, 0);
    g.setColorAt(0, QColor(90, 160, 255));
    g.setColorAt(0.45, QColor(20, 90, 220));
    g.setColorAt(1, QColor(0, 40, 130));
    p.setPen(QPen(QColor(0, 30, 100), 1));
    p.setBrush(g);
    p.drawPath(pawn);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawEllipse(QPointF(14.2, 6.8), 1.6, 1.3);
    return img;
}

QImage menuQuestions()
{
    QImage img = canvas(32, 33);
    QPainter p;
    beginPainter(p, img);
    // Letter sheet leaning out behind the envelope.
    p.save();
    p.translate(13, 11);
    p.rotate(-12);
    p.setPen(QPen(QColor(110, 110, 110), 0.9));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(-8, -9, 16, 19));
    textLines(p, QRectF(-5.5, -6, 11, 12), 4, QColor(60, 90, 170));
    p.restore();

    const QRectF env(6.5, 15.5, 23, 15);
    p.setPen(QPen(QColor(120, 100, 60), 1));
    p.setBrush(vgrad(env.top(), env.bottom(), QColor(255, 250, 230), QColor(235, 220, 180)));
    p.drawRect(env);
    p.setBrush(Qt::NoBrush);
    // The flap lines meet 1.5 units below the envelope's centre, which makes the closed flap's V.
    p.drawLine(env.topLeft(), QPointF(env.center().x(), env.center().y() + 1.5));
    p.drawLine(env.topRight(), QPointF(env.center().x(), env.center().y() + 1.5));
    p.setPen(QPen(QColor(150, 130, 90), 0.8));
    // Shorter, lighter lines from the lower corners suggest the back folds. They stop 8 units in
    // from each side.
    p.drawLine(env.bottomLeft(), QPointF(env.left() + 8, env.center().y() + 2));
    p.drawLine(env.bottomRight(), QPointF(env.right() - 8, env.center().y() + 2));
    // Stamp.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 50, 40));
    p.drawRect(QRectF(env.right() - 5, env.top() + 1.5, 3.5, 3.5));
    return img;
}

QImage menuAbout()
{
    QImage img = canvas(32, 33);
    QPainter p;
    beginPainter(p, img);
    QPainterPath bubble;
    // The tail overlaps the bubble's lower edge. united() joins the two into one outline, so no
    // seam is stroked where they meet.
    bubble.addRoundedRect(QRectF(2.5, 2.5, 27, 22), 7, 7);
    QPainterPath tail;
    tail.moveTo(8, 22);
    tail.lineTo(6, 30.5);
    tail.lineTo(15, 23);
    tail.closeSubpath();
    bubble = bubble.united(tail);
    p.setPen(QPen(QColor(0, 60, 140), 1.2));
    p.setBrush(vgrad(2, 30, Qt::white, QColor(205, 225, 250)));
    p.drawPath(bubble);

    // The "i": a dot and a bar with small serifs, drawn so it stays crisp.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 80, 190));
    // The dot is drawn as a filled circle without a pen, so its edge is just the fill's
    // antialiasing.
    p.drawEllipse(QPointF(16, 7.8), 2.1, 2.1);
    QPainterPath stem;
    // The outline starts at the top-left serif at x 13, runs along a stem from x 14.4 to 17.6, and
    // ends in a wider base serif from x 12.8 to 19.2.
    stem.moveTo(13, 11.5);
    stem.lineTo(17.6, 11.5);
    stem.lineTo(17.6, 19.5);
    stem.lineTo(19.2, 19.5);
    stem.lineTo(19.2, 21.3);
    stem.lineTo(12.8, 21.3);
    stem.lineTo(12.8, 19.5);
    stem.lineTo(14.4, 19.5);
    stem.lineTo(14.4, 13.3);
    stem.lineTo(13, 13.3);
    stem.closeSubpath();
    p.drawPath(stem);
    return img;
}

QImage menuHomePage()
{
    QImage img = canvas(32, 33);
    QPainter p;
    beginPainter(p, img);
    const QRectF f(1.5, 5.5, 25, 21);
    folderBack(p, f);
    folderFront(p, f, false);
    globe(p, QPointF(22, 23), 8.2);
    return img;
}

QImage menuExit()
{
    // A 16 by 16 picture, unlike the 32 by 33 toolbar set. The circle of radius 7 around (8,8)
    // leaves a one-pixel margin for the outline.
    QImage img = canvas(16, 16);
    QPainter p;
    beginPainter(p, img);
    QRadialGradient g(QPointF(6, 5), 10);
    g.setColorAt(0, QColor(255, 110, 90));
    g.setColorAt(1, QColor(180, 0, 0));
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(g);
    p.drawEllipse(QPointF(8, 8), 7, 7);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.2, 5.2), QPointF(10.8, 10.8));
    p.drawLine(QPointF(10.8, 5.2), QPointF(5.2, 10.8));
    return img;
}

// ---------------------------------------------------------------------------
// Application icon: drawn smoothly, then snapped to the classic 16-colour
// palette so it keeps the plain look at every size.

QImage toSixteenColours(const QImage &src)
{
    // The fixed table every icon pixel is snapped to. Entry 16, appended below, is fully
    // transparent.
    static const QRgb palette[16] = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    // Non-premultiplied pixels are read, so the RGB values compared below are the real colours,
    // not colours already scaled by alpha.
    const QImage argb = src.convertToFormat(QImage::Format_ARGB32);
    QImage out(argb.size(), QImage::Format_Indexed8);
    QList<QRgb> table(palette, palette + 16);
    // Index 16 is the only entry with zero alpha; it stands for every pixel that is dropped as
    // transparent.
    table.append(qRgba(0, 0, 0, 0));
    const int transparent = 16;
    out.setColorTable(table);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *o = out.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = in[x];
            // Pixels below half alpha become transparent and all others become fully opaque, so
            // the soft antialiased edges turn into hard ones.
            if (qAlpha(c) < 128) {
                o[x] = transparent;
                continue;
            }
            // Nearest colour by squared RGB distance. For (200,30,20), (255,0,0) gives
            // 3025+900+400 = 4325, beating (128,0,0) at 6484, so index 9 wins. With strict <, a
            // tie goes to the lower index.
            int best = 0;
            int bestDist = INT_MAX;
            for (int i = 0; i < 16; ++i) {
                const int dr = qRed(c) - qRed(palette[i]);
                const int dg = qGreen(c) - qGreen(palette[i]);
                const int db = qBlue(c) - qBlue(palette[i]);
                const int d = dr * dr + dg * dg + db * db;
                if (d < bestDist) {
                    bestDist = d;
                    best = i;
                }
            }
            o[x] = uchar(best);
        }
    }
    return out;
}

QImage appIcon(int size)
{
    // Geometry is written for a 32-unit square and scaled, so appIcon(64) draws the same shapes
    // twice as large.
    QImage img = canvas(size, size);
    QPainter p;
    beginPainter(p, img);
    p.scale(size / 32.0, size / 32.0);
    const QPointF c(16, 16);
    // Miter joins keep the star's twelve points sharp instead of rounding them off.
    p.setPen(QPen(QColor(128, 0, 0), 1.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(QColor(255, 0, 0));
    // A 12-point star with outer radius 15.2 and inner radius 10, its first point straight up.
    p.drawPath(starPath(c, 12, 15.2, 10, -90));

    // Exclamation mark: a tapering bar and a dot, outlined in black.
    QPainterPath bar;
    bar.moveTo(13.2, 5.5);
    bar.lineTo(18.8, 5.5);
    bar.lineTo(17.2, 19);
    bar.lineTo(14.8, 19);
    bar.closeSubpath();
    // The dot is added to the same path as the bar, so both get one fill and one outline in a
    // single draw.
    bar.addEllipse(QPointF(16, 23.5), 2.6, 2.6);
    p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(QColor(255, 255, 0));
    p.drawPath(bar);
    // Painting is ended before the conversion reads the image, so every stroke is in the pixels
    // that get snapped.
    p.end();
    // The result is an Indexed8 image, not premultiplied ARGB, so main's alpha check passes it by
    // and it is saved with its palette and transparent index.
    return toSixteenColours(img);
}

QImage autopostTask()
{
    QImage img = canvas(16, 16);
    QPainter p;
    beginPainter(p, img);
    // The glow is a radial gradient of radius 8 that fades to zero alpha. The rectangle's corners
    // lie beyond the radius, where Qt's default pad spread keeps the last, transparent stop.
    QRadialGradient glow(QPointF(8, 8), 8);
    glow.setColorAt(0, QColor(255, 170, 40, 220));
    glow.setColorAt(0.55, QColor(255, 140, 0, 110));
    glow.setColorAt(1, QColor(255, 140, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRect(img.rect());
    // The core's gradient centre is one unit up and left of the square's centre, so the light
    // falls on its upper left.
    QRadialGradient core(QPointF(7, 7), 5);
    core.setColorAt(0, QColor(255, 240, 170));
    core.setColorAt(1, QColor(255, 120, 0));
    p.setPen(QPen(QColor(200, 80, 0), 1));
    p.setBrush(core);
    p.drawRoundedRect(QRectF(4.5, 4.5, 7, 7), 1, 1);
    return img;
}

// ---------------------------------------------------------------------------
// Status lamps, 12 x 12 on the window colour.

QImage lamp(const QColor &light, const QColor &dark)
{
    // The opaque window-coloured ground keeps every pixel fully opaque, so main stores each lamp
    // as RGB32.
    QImage img = canvas(12, 12, kWindowBlue);
    QPainter p;
    beginPainter(p, img);
    // The gradient is centred up-left of the lamp and reaches past its 4.9 radius, so the dark
    // colour shows mainly at the lower right. The white ellipse adds the glint on the same side.
    QRadialGradient g(QPointF(5, 5), 6.5);
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    p.setPen(QPen(QColor(0, 40, 60), 0.8));
    p.setBrush(g);
    p.drawEllipse(QPointF(6, 6), 4.9, 4.9);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(4.6, 4.4), 1.5, 1.2);
    return img;
}

// ---------------------------------------------------------------------------
// Splash and banner.

void tick(QPainter &p, QPointF at, qreal size)
{
    QPainterPath t;
    // A check mark through three points scaled by size. The pen is 22% of size, so size 18 gives a
    // stroke about 4 units wide.
    t.moveTo(at + QPointF(0, size * 0.55));
    t.lineTo(at + QPointF(size * 0.38, size * 0.92));
    t.lineTo(at + QPointF(size, 0));
    p.setPen(QPen(QColor(0, 150, 40), size * 0.22, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(t);
}

void mousePointer(QPainter &p, QPointF tip, qreal scale)
{
    QPainterPath arrow;
    // The outline is given in units of a pointer about 12 wide and 19 tall, with its tip at the
    // origin. Each point is scaled and added to tip, so the tip stays where the caller put it.
    const QPointF pts[] = {{0, 0}, {0, 16}, {4, 12.5}, {7, 19}, {9.5, 18}, {6.5, 11.5}, {11.5, 11.5}};
    arrow.moveTo(tip + pts[0] * scale);
    for (size_t i = 1; i < std::size(pts); ++i)
        arrow.lineTo(tip + pts[i] * scale);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // A translucent copy 1.5 units down and right, drawn first, is the drop shadow.
    p.drawPath(arrow.translated(1.5, 1.5));
    p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}

void pushButton(QPainter &p, const QRectF &r, const QString &label)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    // The shadow is the same rounded rectangle moved 2 right and 3 down, drawn before the button
    // so only its edge shows.
    p.drawRoundedRect(r.translated(2, 3), 7, 7);
    p.setPen(QPen(QColor(0, 60, 130), 1.5));
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, QColor(120, 190, 255));
    g.setColorAt(0.5, QColor(30, 120, 220));
    g.setColorAt(1, QColor(10, 80, 170));
    p.setBrush(g);
    p.drawRoundedRect(r, 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    // The gloss covers the top half less insets: for a 42-high button it is 19 units tall,
    // starting 2 below the top and 3 in from each side.
    p.drawRoundedRect(r.adjusted(3, 2, -3, -r.height() / 2), 5, 5);
    p.setFont(font(17, true));
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, label);
}

QImage splash()
{
    QImage img = canvas(450, 320, Qt::white);
    QPainter p;
    beginPainter(p, img);

    p.setPen(QPen(QColor(190, 200, 215), 1));
    p.setBrush(Qt::NoBrush);
    // The half-unit offset puts the one-unit border on pixel centres, so it stays a crisp single
    // pixel on all four edges.
    p.drawRect(QRectF(0.5, 0.5, 449, 319));

    // Title with a soft shadow and a red rule under it.
    const QRectF titleBox(0, 14, 450, 86);
    p.setFont(font(66, true));
    p.setPen(QColor(0, 0, 0, 40));
    // The title is drawn twice: a faint copy 3 units down-right for the shadow, then the red text
    // on top.
    p.drawText(titleBox.translated(3, 3), Qt::AlignHCenter | Qt::AlignVCenter, "Tarnfly");
    p.setPen(kTitleRed);
    p.drawText(titleBox, Qt::AlignHCenter | Qt::AlignVCenter, "Tarnfly");
    p.setPen(Qt::NoPen);
    p.setBrush(hgrad(40, 410, QColor(204, 0, 0, 0), kTitleRed));
    // The rule fades in from transparent at x 40 to full red at the middle and out again at x 410.
    // Its stops sit at 0, 0.5 and 1.
    QLinearGradient rule(40, 0, 410, 0);
    rule.setColorAt(0, QColor(204, 0, 0, 0));
    rule.setColorAt(0.5, kTitleRed);
    rule.setColorAt(1, QColor(204, 0, 0, 0));
    p.setBrush(rule);
    p.drawRect(QRectF(40, 104, 370, 2.5));

    // The one-click promise: a button with the pointer on it.
    const QRectF button(30, 136, 130, 42);
    // The button loses 14 units on its right, becoming 116 wide from x 30 to 146. The pointer tip
    // at (140,162) then lands inside its right end.
    pushButton(p, button.adjusted(0, 0, -14, 0), "Promote");
    mousePointer(p, QPointF(140, 162), 1.25);
    p.setPen(kDarkBlue);
    p.setFont(font(20, true));
    // Word wrap lets the line break inside the 250-unit box if the font makes it too wide for one
    // line.
    p.drawText(QRectF(180, 128, 250, 60), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
               "Promote your web site with one click!");

    // Claims.
    p.setFont(font(17));
    const char *claims[] = {"Reach hundreds of advertising sites", "Reach thousands of visitors"};
    for (int i = 0; i < 2; ++i) {
        // The two claims sit 36 units apart. Each text box starts 6 units above its check mark so
        // the text centres on the mark.
        const qreal y = 212 + i * 36;
        tick(p, QPointF(48, y), 18);
        p.setPen(QColor(40, 40, 40));
        p.drawText(QRectF(80, y - 6, 350, 30), Qt::AlignLeft | Qt::AlignVCenter, claims[i]);
    }

    p.setFont(font(11));
    p.setPen(QColor(120, 130, 145));
    p.drawText(QRectF(0, 290, 438, 22), Qt::AlignRight | Qt::AlignVCenter, "www.tarnfly.example");
    return img;
}

QImage banner()
{
    QImage img = canvas(378, 130);
    QPainter p;
    beginPainter(p, img);
    // The gradient fill covers every pixel with an opaque colour, so the banner ends up stored
    // without alpha even though its canvas starts transparent.
    p.fillRect(img.rect(), vgrad(0, 130, QColor(0, 34, 85), kDarkBlue.lighter(115)));

    // Sweeping arc: a band that thickens towards the right.
    QPainterPath arc;
    // The band runs from x -10 to 390, past both sides of the 378-wide image, so its ends are cut
    // off by the image edge. At the right it is 14 units thick.
    arc.moveTo(-10, 80);
    arc.cubicTo(QPointF(70, 0), QPointF(250, -12), QPointF(390, 22));
    arc.lineTo(390, 36);
    arc.cubicTo(QPointF(250, 0), QPointF(80, 12), QPointF(-10, 80));
    arc.closeSubpath();
    QLinearGradient ag(0, 0, 378, 0);
    ag.setColorAt(0, QColor(120, 190, 255, 30));
    ag.setColorAt(1, QColor(150, 210, 255, 200));
    p.setPen(Qt::NoPen);
    p.setBrush(ag);
    p.drawPath(arc);
    QPainterPath thin;
    // A thin gold curve drawn just under the band, following its shape.
    thin.moveTo(-10, 90);
    thin.cubicTo(QPointF(70, 14), QPointF(250, 4), QPointF(390, 44));
    p.setPen(QPen(QColor(255, 204, 0, 140), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(thin);

    const QRectF titleBox(0, 34, 378, 62);
    p.setFont(font(52, true));
    p.setPen(QColor(0, 0, 0, 120));
    // Shadow copy 2.5 units down-right, then the gold title over it in the same box.
    p.drawText(titleBox.translated(2.5, 2.5), Qt::AlignCenter, "Tarnfly");
    p.setPen(QColor(255, 210, 0));
    p.drawText(titleBox, Qt::AlignCenter, "Tarnfly");

    p.setFont(font(14, true));
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 98, 378, 24), Qt::AlignCenter, "Your ad on hundreds of web sites");
    return img;
}

// ---------------------------------------------------------------------------
// The "How do I start?" picture, 226 x 196: a flaming starburst on white with
// a red slogan and a short question in black.

// Flame tongues around c: each leaves the inner ring, curls sideways and ends
// in a point; lengths vary so the rim looks alive.
QPainterPath flames(QPointF c, int count, qreal inner, qreal outer, qreal curl)
{
    QPainterPath path;
    // The step is the angle between tongues: for 15 tongues, 24 degrees.
    const qreal step = 2 * std::numbers::pi / count;
    auto at = [&](qreal a, qreal r) { return QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a)); };
    for (int i = 0; i < count; ++i) {
        const qreal a = -std::numbers::pi / 2 + i * step;
        // Tongue lengths cycle through 100%, 86% and 93% of outer. With outer 80 that is 80, 68.8
        // and 74.4.
        const qreal len = outer * (i % 3 == 0 ? 1.0 : i % 3 == 1 ? 0.86 : 0.93);
        // Each tongue's base spans 0.62 step on either side of its angle, 1.24 steps in total, so
        // neighbouring bases overlap and the union forms a closed ring with no gaps.
        const QPointF left = at(a - step * 0.62, inner);
        const QPointF right = at(a + step * 0.62, inner);
        // The tip is turned by curl radians from the tongue's centre line. Positive and negative
        // curl lean the tongues opposite ways.
        const QPointF tip = at(a + curl, len);
        QPainterPath t(left);
        t.cubicTo(at(a - step * 0.5, inner + (len - inner) * 0.45), at(a + curl * 0.2, len * 0.9), tip);
        t.cubicTo(at(a + step * 0.2 + curl * 0.5, len * 0.8), at(a + step * 0.7, inner + (len - inner) * 0.3), right);
        t.closeSubpath();
        // Each tongue is merged into the running outline one by one, so overlapping tongues fill
        // as one shape.
        path = path.united(t);
    }
    return path;
}

QImage howToStart()
{
    QImage img = canvas(226, 196, Qt::white);
    QPainter p;
    beginPainter(p, img);

    // The burst's centre sits above the middle of the 196-high image, leaving room below for the
    // question.
    const QPointF c(113, 84);
    // Outer flames: deep red to orange.
    QRadialGradient outerFire(c, 82);
    outerFire.setColorAt(0.45, QColor(255, 150, 0));
    outerFire.setColorAt(0.8, QColor(240, 60, 0));
    outerFire.setColorAt(1.0, QColor(190, 10, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(outerFire);
    p.drawPath(flames(c, 15, 44, 80, 0.16));
    // Inner flames: orange to yellow, turned against the outer ones.
    QRadialGradient innerFire(c, 64);
    innerFire.setColorAt(0.5, QColor(255, 230, 60));
    innerFire.setColorAt(1.0, QColor(255, 140, 0));
    p.setBrush(innerFire);
    p.drawPath(flames(c, 15, 40, 64, -0.12).translated(0, 0));
    // The burst itself.
    QRadialGradient burst(c, 56);
    burst.setColorAt(0.0, QColor(255, 255, 235));
    burst.setColorAt(0.6, QColor(255, 240, 120));
    burst.setColorAt(1.0, QColor(255, 190, 20));
    p.setBrush(burst);
    p.setPen(QPen(QColor(230, 120, 0), 1.2));
    // A 20-point star with inner radius 44 is drawn last and covers the bases of both flame rings,
    // whose inner radii are 44 and 40.
    p.drawPath(starPath(c, 20, 56, 44, -90));

    // Slogan inside the burst.
    p.setFont(font(19, true));
    p.setPen(kTitleRed);
    // The 100 by 52 box is centred on the burst, and the newline splits the slogan into two
    // centred lines.
    p.drawText(QRectF(c.x() - 50, c.y() - 26, 100, 52), Qt::AlignCenter, "Get more\nvisitors!");

    // The question under it.
    p.setFont(font(15, true));
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 168, 226, 24), Qt::AlignCenter, "Ready to start?");
    return img;
}

// ---------------------------------------------------------------------------
// Photos, 186 x 154 with a dark-blue frame. Drawn in a 178 x 146 inner area.

constexpr int kPhotoW = 186;
constexpr int kPhotoH = 154;
constexpr int kFrame = 4;

QImage photo(const std::function<void(QPainter &, const QRectF &)> &draw)
{
    // The frame colour fills the whole image first; what draw leaves uncovered inside stays that
    // colour.
    QImage img = canvas(kPhotoW, kPhotoH, kDarkBlue);
    QPainter p;
    beginPainter(p, img);
    const QRectF inner(kFrame, kFrame, kPhotoW - 2 * kFrame, kPhotoH - 2 * kFrame);
    // The clip plus the move to the inner corner let each draw function use local coordinates
    // 0..178 by 0..146 without spilling onto the 4-unit frame.
    p.setClipRect(inner);
    p.translate(inner.topLeft());
    draw(p, QRectF(0, 0, inner.width(), inner.height()));
    p.setClipping(false);
    // The transform is reset so the mount line below is placed in whole-image coordinates.
    p.resetTransform();
    // Thin light line inside the frame, like a mount.
    p.setPen(QPen(QColor(120, 160, 200), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(inner.adjusted(0.5, 0.5, -0.5, -0.5));
    return img;
}

void skinFill(QPainter &p, const QPainterPath &path)
{
    // The gradient runs along each shape's own bounding box diagonal, so every finger and palm
    // gets the same light-to-dark shading wherever it sits.
    const QRectF b = path.boundingRect();
    QLinearGradient g(b.topLeft(), b.bottomRight());
    g.setColorAt(0, kSkin.lighter(106));
    g.setColorAt(1, QColor(222, 168, 130));
    p.setPen(QPen(kSkinDark, 1.2));
    p.setBrush(g);
    p.drawPath(path);
}

// Where the pen touches the paper; the last line of writing ends here.
const QPointF kPenTip(70, 106);

void drawPen(QPainter &p, const QRectF &r)
{
    // The desk fills the whole inner area. Its gradient is in local coordinates, 0 to the inner
    // height.
    p.fillRect(r, vgrad(0, r.height(), QColor(150, 100, 60), QColor(110, 70, 40)));

    // Paper, turned a little on the desk.
    p.save();
    // The paper and the writing share a frame moved to (80,82) and turned 6 degrees
    // counter-clockwise. The shadow is the same-sized rectangle offset (+3,+4) and drawn first.
    p.translate(80, 82);
    p.rotate(-6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRect(QRectF(-72, -62, 140, 140));
    p.setBrush(QColor(252, 252, 245));
    p.drawRect(QRectF(-75, -66, 140, 140));
    p.setPen(QPen(QColor(170, 200, 230), 1));
    for (int i = 0; i < 9; ++i)
        p.drawLine(QPointF(-70, -44 + i * 14), QPointF(60, -44 + i * 14));
    p.setPen(QPen(QColor(230, 150, 150), 1));
    p.drawLine(QPointF(-58, -66), QPointF(-58, 74));

    // Handwriting: loops along the ruled lines, last line in progress.
    p.setPen(QPen(QColor(20, 40, 120), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The pen tip is given in photo coordinates. Mapping it through the inverse of the paper's
    // translate and rotate finds where it lies on the turned paper, so the last line of writing
    // stops 3 units short of the nib.
    const QPointF onPaper = QTransform().translate(80, 82).rotate(-6).inverted().map(kPenTip);
    const qreal lineEnds[] = {48, 40, 52, 30, 44, onPaper.x() - 3};
    for (int line = 0; line < 6; ++line) {
        const qreal base = -46 + line * 14;
        // Words of varying length; each letter is a small loop, some tall.
        static const qreal words[] = {18, 10, 25, 14, 8, 20, 12, 16};
        QPainterPath w;
        qreal x = -54;
        int k = line * 3;
        while (x < lineEnds[line]) {
            // A word never runs past its line's end. The last one is cut short there.
            const qreal wordEnd = std::min(x + words[k % 8], lineEnds[line]);
            w.moveTo(x, base);
            // Each letter takes 4 units: a loop up to height h and back, then a small hook to the
            // next letter. Letters where (letter + k) % 4 == 1 are tall (8), the others 4.5.
            for (int letter = 0; x < wordEnd; x += 4, ++letter) {
                const qreal h = ((letter + k) % 4 == 1) ? 8 : 4.5;
                w.cubicTo(QPointF(x + 1, base - h), QPointF(x + 3.5, base - h), QPointF(x + 2.5, base));
                w.quadTo(QPointF(x + 3.2, base + 0.8), QPointF(x + 4, base));
            }
            // A 5-unit space between words; moveTo at the next word starts a fresh stroke, so
            // words are not joined.
            x += 5;
            ++k;
        }
        p.drawPath(w);
    }
    p.restore();

    // The pen, laid down first so the fingers can wrap over it.
    const QPointF tip = kPenTip;
    const QPointF end(158, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    // The pen's shadow is an 8-wide capsule offset (7,6) along the same axis.
    p.drawPath(capsule(tip + QPointF(7, 6), end + QPointF(7, 6), 8));
    const QLineF axis(tip, end);
    p.save();
    p.translate(tip);
    // QLineF::angle counts counter-clockwise, while QPainter::rotate turns clockwise. Rotating by
    // the negated angle lines local x up with the line from tip to end.
    p.rotate(-axis.angle());
    // For tip (70,106) and end (158,30) the length is about 116.3. The nib takes the first 14
    // units, the barrel the rest, and the gold band sits 24 units from the end.
    const qreal len = axis.length();
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(200, 200, 205));
    QPainterPath nib;
    nib.moveTo(0, 0);
    nib.lineTo(14, -3.5);
    nib.lineTo(14, 3.5);
    nib.closeSubpath();
    p.drawPath(nib);
    p.setBrush(vgrad(-4, 4, QColor(70, 90, 200), QColor(10, 20, 90)));
    p.drawRoundedRect(QRectF(14, -4, len - 14, 8), 3, 3);
    p.setBrush(QColor(220, 190, 60));
    p.drawRect(QRectF(len - 24, -4.5, 3, 9));
    p.restore();

    // Hand seen from the side: thumb and index finger on the pen, the
    // other fingers curled underneath.
    QPainterPath hand;
    // The hand outline is one closed path starting at the wrist. Because it is drawn after the
    // pen, the finger tips cover the barrel. It closes along x 172 near the photo's right edge.
    hand.moveTo(160, 80);
    hand.cubicTo(QPointF(146, 73), QPointF(136, 67), QPointF(126, 65));
    hand.cubicTo(QPointF(116, 61), QPointF(105, 60), QPointF(99, 63));
    hand.cubicTo(QPointF(94, 67), QPointF(97, 73), QPointF(104, 74));
    hand.cubicTo(QPointF(110, 75), QPointF(116, 77), QPointF(118, 82));
    hand.cubicTo(QPointF(108, 84), QPointF(92, 87), QPointF(85, 91));
    hand.cubicTo(QPointF(78, 95), QPointF(80, 102), QPointF(87, 102));
    hand.cubicTo(QPointF(94, 102), QPointF(102, 100), QPointF(109, 100));
    hand.cubicTo(QPointF(104, 108), QPointF(112, 115), QPointF(119, 110));
    hand.cubicTo(QPointF(118, 118), QPointF(128, 121), QPointF(133, 116));
    hand.cubicTo(QPointF(134, 124), QPointF(146, 127), QPointF(150, 120));
    hand.cubicTo(QPointF(154, 124), QPointF(158, 128), QPointF(166, 128));
    hand.lineTo(172, 128);
    hand.lineTo(172, 80);
    hand.closeSubpath();
    skinFill(p, hand);
    // Creases and nails.
    p.setPen(QPen(kSkinDark, 1, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath creases;
    creases.moveTo(109, 100);
    creases.quadTo(118, 99, 124, 104);
    creases.moveTo(119, 110);
    creases.quadTo(126, 108, 132, 112);
    creases.moveTo(133, 116);
    creases.quadTo(140, 114, 146, 118);
    creases.moveTo(118, 82);
    creases.quadTo(124, 84, 128, 90);
    p.drawPath(creases);
    p.setPen(QPen(QColor(220, 170, 150), 0.8));
    p.setBrush(QColor(252, 222, 212));
    // Two nails, on the tips of the fingers resting on the pen.
    p.drawEllipse(QPointF(87, 95), 3.4, 2.6);
    p.drawEllipse(QPointF(101, 65.5), 3.2, 2.4);

    // Shirt cuff and sleeve over the wrist.
    QPainterPath sleeve;
    // The sleeve is drawn after the hand and covers the hand's straight right edge at x 172.
    sleeve.moveTo(152, 70);
    sleeve.lineTo(178, 58);
    sleeve.lineTo(178, 146);
    sleeve.lineTo(160, 146);
    sleeve.quadTo(148, 110, 152, 70);
    sleeve.closeSubpath();
    p.setPen(QPen(QColor(20, 40, 90), 1.2));
    p.setBrush(hgrad(150, 178, QColor(70, 100, 170), QColor(30, 50, 110)));
    p.drawPath(sleeve);
    QPainterPath cuff;
    cuff.moveTo(152, 70);
    cuff.quadTo(148, 110, 160, 146);
    p.setPen(QPen(QColor(235, 240, 250), 5, Qt::SolidLine, Qt::FlatCap));
    // The cuff is a 5-unit light stroke following the sleeve's curved left edge, moved 2.5 units
    // right so it lies inside the sleeve.
    p.drawPath(cuff.translated(2.5, 0));
}

void drawServer(QPainter &p, const QRectF &r)
{
    // The wall gradient fills the whole area. The floor drawn next starts at y 124 and covers its
    // lower part.
    p.fillRect(r, vgrad(0, r.height(), QColor(200, 215, 235), QColor(140, 160, 190)));
    // Floor.
    p.fillRect(QRectF(0, 124, r.width(), r.height() - 124),
               vgrad(124, r.height(), QColor(110, 120, 140), QColor(80, 90, 110)));

    const qreal depth = 18;
    // The front face spans x 52..114 and y 14..132. The side and top faces recede 18 units right
    // and 8 units up for the perspective.
    const QRectF front(52, 14, 62, 118);
    // Side face in perspective.
    QPainterPath side;
    side.moveTo(front.topRight());
    side.lineTo(front.right() + depth, front.top() - 8);
    side.lineTo(front.right() + depth, front.bottom() - 8);
    side.lineTo(front.bottomRight());
    side.closeSubpath();
    QPainterPath top;
    top.moveTo(front.topLeft());
    top.lineTo(front.left() + depth, front.top() - 8);
    top.lineTo(front.right() + depth, front.top() - 8);
    top.lineTo(front.topRight());
    top.closeSubpath();

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // The floor shadow spreads to the right of the case and is drawn first, so the case covers its
    // left end.
    QPainterPath shadow;
    shadow.moveTo(front.bottomLeft() + QPointF(4, 0));
    shadow.lineTo(front.right() + depth + 30, front.bottom() - 8);
    shadow.lineTo(front.right() + depth + 10, front.bottom() + 4);
    shadow.lineTo(front.bottomLeft() + QPointF(4, 4));
    shadow.closeSubpath();
    p.drawPath(shadow);

    // Order: side, then top, then front. Each face covers the shared edge of the one before.
    p.setPen(QPen(QColor(20, 20, 25), 1));
    p.setBrush(hgrad(front.right(), front.right() + depth, QColor(60, 62, 70), QColor(35, 36, 42)));
    p.drawPath(side);
    p.setBrush(QColor(95, 98, 108));
    p.drawPath(top);
    p.setBrush(hgrad(front.left(), front.right(), QColor(85, 88, 98), QColor(55, 58, 66)));
    p.drawRect(front);

    // Drive bays.
    for (int i = 0; i < 3; ++i) {
        // Three bays 15 units apart from 10 below the front's top, each 11 tall and inset 7 on
        // both sides.
        const QRectF bay(front.left() + 7, front.top() + 10 + i * 15, front.width() - 14, 11);
        p.setPen(QPen(QColor(25, 25, 30), 1));
        p.setBrush(vgrad(bay.top(), bay.bottom(), QColor(150, 155, 165), QColor(105, 110, 120)));
        p.drawRect(bay);
        p.setPen(QPen(QColor(40, 40, 45), 1.5));
        p.drawLine(QPointF(bay.left() + 5, bay.center().y()), QPointF(bay.right() - 14, bay.center().y()));
        p.setPen(Qt::NoPen);
        // The middle bay's light is amber and the other two are green.
        p.setBrush(i == 1 ? QColor(255, 170, 0) : QColor(60, 220, 90));
        p.drawEllipse(QPointF(bay.right() - 6, bay.center().y()), 1.8, 1.8);
    }

    // Power button with its ring.
    const QPointF power(front.center().x(), front.top() + 68);
    p.setPen(QPen(QColor(20, 20, 25), 1));
    p.setBrush(vgrad(power.y() - 6, power.y() + 6, QColor(140, 145, 155), QColor(70, 72, 80)));
    p.drawEllipse(power, 6, 6);
    p.setPen(QPen(QColor(120, 200, 255), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The ring starts at 120 degrees and spans 300, leaving a gap from 60 to 120 degrees, centred
    // on the top. The short line drawn next stands in that gap.
    p.drawArc(QRectF(power.x() - 3, power.y() - 3, 6, 6), 120 * 16, 300 * 16);
    p.drawLine(power + QPointF(0, -4), power + QPointF(0, -0.5));

    // Vent slots.
    p.setPen(QPen(QColor(30, 30, 35), 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 6; ++i) {
        // Six slots 5 units apart from 86 below the front's top. With their round caps they sit 10
        // units in from each side.
        const qreal y = front.top() + 86 + i * 5;
        p.drawLine(QPointF(front.left() + 10, y), QPointF(front.right() - 10, y));
    }
    p.setPen(QPen(QColor(120, 125, 135), 1));
    // A light line just inside the front's left edge picks it out from the wall behind.
    p.drawLine(front.topLeft() + QPointF(1, 1), front.bottomLeft() + QPointF(1, -1));
}

// One hand seen from above, fingers pointing up, resting on the keys.
void keyboardHand(QPainter &p, QPointF wrist, bool left)
{
    // m mirrors every x offset, so one set of finger numbers draws both the left hand and, with
    // left = false, the right.
    const qreal m = left ? 1 : -1;
    // Fingers: little, ring, middle, index (from the outside in).
    const qreal dx[] = {-19, -7, 5, 17};
    const qreal len[] = {22, 30, 33, 29};
    const qreal tilt[] = {-5, -2, 1, 4};
    p.setPen(QPen(QColor(40, 40, 80), 1.2));
    p.setBrush(vgrad(wrist.y(), wrist.y() + 30, QColor(80, 110, 180), QColor(40, 60, 120)));
    // The sleeve end below the wrist is drawn first, so the palm and fingers drawn next overlap
    // it.
    p.drawRoundedRect(QRectF(wrist.x() - 22, wrist.y() + 12, 44, 40), 6, 6);

    // Fingers are drawn before the palm so the palm covers their bases. Each is a 10.5-wide
    // capsule ending in a nail, with length and lean per finger from the tables above.
    for (int i = 0; i < 4; ++i) {
        const QPointF base = wrist + QPointF(m * dx[i], -12);
        const QPointF tipPt = base + QPointF(m * tilt[i], -len[i]);
        skinFill(p, capsule(base, tipPt, 10.5));
        p.setPen(QPen(QColor(250, 225, 215), 1));
        p.setBrush(QColor(250, 220, 210));
        p.drawEllipse(tipPt + QPointF(0, 1.5), 2.8, 2.2);
    }
    QPainterPath palm;
    palm.addRoundedRect(QRectF(wrist.x() - 25, wrist.y() - 22, 50, 38), 14, 14);
    skinFill(p, palm);
    // Thumb resting towards the space bar.
    skinFill(p, capsule(wrist + QPointF(m * 20, -2), wrist + QPointF(m * 33, -20), 12));
    p.setPen(QPen(kSkinDark, 1));
    for (int i = 0; i < 3; ++i) {
        // Knuckle lines fall midway between neighbouring fingers. For the left hand, between dx
        // -19 and -7 that is x - 13.
        const qreal x = wrist.x() + m * (dx[i] + dx[i + 1]) / 2;
        p.drawLine(QPointF(x, wrist.y() - 21), QPointF(x, wrist.y() - 15));
    }
}

void drawKeyboard(QPainter &p, const QRectF &r)
{
    p.fillRect(r, vgrad(0, r.height(), QColor(120, 85, 55), QColor(90, 60, 35)));

    // Flat keyboard drawn in its own 300 x 110 plane, then tilted away.
    const QPolygonF flat(QRectF(0, 0, 300, 110));
    QPolygonF tilted;
    tilted << QPointF(22, 12) << QPointF(156, 12) << QPointF(184, 122) << QPointF(-6, 122);
    QTransform persp;
    QTransform::quadToQuad(flat, tilted, persp);

    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // The shadow is the trapezoid itself moved (3,5), drawn before the perspective is applied so
    // it stays in photo coordinates.
    p.drawPolygon(tilted.translated(3, 5));
    // Combining with the current transform keeps photo()'s move to the inner area, so the board
    // lands inside the frame.
    p.setTransform(persp, true);
    p.setPen(QPen(QColor(60, 60, 65), 1.5));
    p.setBrush(vgrad(0, 110, QColor(215, 215, 220), QColor(175, 175, 185)));
    p.drawRoundedRect(QRectF(0, 0, 300, 110), 8, 8);
    // Rows hold 14, 13, 12 and 11 keys on a 20-unit pitch. Each row starts 6 units further right,
    // which gives the staggered look.
    const int cols[] = {14, 13, 12, 11};
    for (int row = 0; row < 4; ++row) {
        const qreal kw = 18;
        const qreal startX = 10 + row * 6;
        for (int c = 0; c < cols[row]; ++c) {
            const QRectF key(startX + c * 20, 8 + row * 20, kw, 17);
            p.setPen(QPen(QColor(110, 110, 120), 1));
            p.setBrush(vgrad(key.top(), key.bottom(), QColor(250, 250, 252), QColor(215, 215, 222)));
            p.drawRoundedRect(key, 3, 3);
        }
    }
    const QRectF space(80, 88, 140, 16);
    p.drawRoundedRect(space, 3, 3);
    p.restore();

    // The hands are drawn after restore(), in plain photo coordinates, so the perspective does not
    // distort them.
    keyboardHand(p, QPointF(52, 118), true);
    keyboardHand(p, QPointF(128, 118), false);
}

void drawSpanner(QPainter &p, const QRectF &r)
{
    QRadialGradient bg(QPointF(r.width() * 0.4, r.height() * 0.35), r.width());
    bg.setColorAt(0, QColor(235, 240, 250));
    bg.setColorAt(1, QColor(150, 170, 200));
    p.fillRect(r, bg);

    // Built lying along the x axis: open jaw at the left, ring at the right.
    QPainterPath body;
    // The spanner is modelled on the x axis: a 104-long handle joining a radius-18 head at -60 and
    // a radius-15 head at +60. simplified() merges them before anything is cut away.
    body.addRoundedRect(QRectF(-52, -7, 104, 14), 6, 6);
    body.addEllipse(QPointF(-60, 0), 18, 18);
    body.addEllipse(QPointF(60, 0), 15, 15);
    body = body.simplified();
    QPainterPath jaw;
    // The cut-out is a rectangle reaching past the left head, with a round end at x -56.
    // Subtracting it opens the jaw.
    jaw.addRect(QRectF(-82, -7.5, 28, 15));
    jaw.addEllipse(QPointF(-56, 0), 7.5, 7.5);
    body = body.subtracted(jaw.simplified());
    QPainterPath ring;
    for (int i = 0; i < 6; ++i) {
        // Hexagon corners at 30 + 60i degrees on a radius of 8.5 around x 60, so two corners point
        // straight up and down. Subtracting it leaves the hex hole in the ring.
        const qreal a = (30 + i * 60) * std::numbers::pi / 180.0;
        const QPointF pt(60 + 8.5 * std::cos(a), 8.5 * std::sin(a));
        if (i == 0)
            ring.moveTo(pt);
        else
            ring.lineTo(pt);
    }
    ring.closeSubpath();
    body = body.subtracted(ring);

    QTransform t;
    // Applied to points, this scales by 1.15, turns 32 degrees counter-clockwise on screen, then
    // moves the result to just below the photo's centre.
    t.translate(r.center().x(), r.center().y() + 2);
    t.rotate(-32);
    t.scale(1.15, 1.15);
    const QPainterPath shape = t.map(body);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 40, 70));
    // Shadow is the same shape moved (5,7), drawn before the metal fill.
    p.drawPath(shape.translated(5, 7));
    QLinearGradient metal(0, r.height() * 0.2, r.width() * 0.3, r.height() * 0.9);
    metal.setColorAt(0, QColor(245, 248, 252));
    metal.setColorAt(0.45, QColor(175, 182, 195));
    metal.setColorAt(0.55, QColor(140, 148, 162));
    metal.setColorAt(1, QColor(205, 210, 220));
    p.setPen(QPen(QColor(50, 55, 70), 1.4));
    p.setBrush(metal);
    p.drawPath(shape);

    // A groove along the handle.
    p.setPen(QPen(QColor(110, 118, 132), 2.2, Qt::SolidLine, Qt::RoundCap));
    // The groove is mapped through the same transform as the body, so it stays on the handle's
    // centre line at any angle.
    p.drawLine(t.map(QPointF(-34, 0)), t.map(QPointF(38, 0)));
    p.setPen(QPen(QColor(250, 252, 255), 1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(t.map(QPointF(-34, -1.6)), t.map(QPointF(38, -1.6)));
}

// ---------------------------------------------------------------------------

bool isOpaque(const QImage &img)
{
    // True only when every pixel's alpha is 255. An image with no pixels also counts as opaque.
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The Ad-Wizard's picture, 121 x 132: a cartoon wizard in a starry blue robe
// and pointed hat, white beard, wand raised.

QImage wizard()
{
    QImage img = canvas(121, 132);
    QPainter p;
    beginPainter(p, img);
    // Three colours shared by the robe, arms, hat and stars. robeDark outlines, robe fills, star
    // marks the stars.
    const QColor robe(40, 70, 170), robeDark(20, 40, 110), star(255, 220, 80);

    // Robe: a wide bell from the shoulders to the floor.
    QPainterPath body;
    // The robe is a bell from the shoulders at (60,52) to the floor at y 128, with mirrored sides.
    body.moveTo(60, 52);
    body.cubicTo(40, 58, 30, 90, 22, 128);
    body.lineTo(98, 128);
    body.cubicTo(90, 90, 80, 58, 60, 52);
    p.setPen(QPen(robeDark, 1.5));
    p.setBrush(vgrad(52, 128, robe.lighter(125), robe));
    p.drawPath(body);

    // Raised arm with the wand (to the right), the other arm hanging.
    p.setBrush(robe);
    // Both sleeves are capsules in the robe colour. The hands are circles at their far ends, and
    // the wand starts from the raised hand.
    p.drawPath(capsule(QPointF(72, 70), QPointF(92, 44), 12));
    p.drawPath(capsule(QPointF(48, 70), QPointF(36, 96), 12));
    p.setPen(QPen(kSkinDark, 1));
    p.setBrush(kSkin);
    p.drawEllipse(QPointF(93, 42), 5, 5);
    p.drawEllipse(QPointF(35, 98), 5, 5);
    p.setPen(QPen(QColor(90, 50, 20), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(94, 40), QPointF(108, 14));
    p.setPen(QPen(QColor(200, 150, 0), 1));
    p.setBrush(star);
    // The wand's star sits just past the wand's end at (108,14), with the three sparkles scattered
    // round it.
    p.drawPath(starPath(QPointF(109, 11), 5, 8, 3.5));
    // Sparkles from the wand.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 250, 200));
    for (const QPointF c : {QPointF(98, 8), QPointF(116, 22), QPointF(103, 24)})
        p.drawPath(starPath(c, 4, 3, 1));

    // Stars on the robe.
    p.setBrush(star);
    for (const QPointF c : {QPointF(45, 110), QPointF(62, 96), QPointF(78, 116), QPointF(55, 122), QPointF(84, 98),
                            QPointF(38, 124)})
        p.drawPath(starPath(c, 5, 4.5, 2));

    // Face and beard.
    p.setPen(QPen(kSkinDark, 1));
    p.setBrush(kSkin);
    // The face is drawn after the robe and arms. The beard goes on next and covers its lower half,
    // then the eyes sit above it.
    p.drawEllipse(QPointF(60, 42), 11, 11);
    QPainterPath beard;
    beard.moveTo(49, 44);
    beard.cubicTo(48, 62, 54, 76, 60, 84);
    beard.cubicTo(66, 76, 72, 62, 71, 44);
    beard.cubicTo(66, 52, 54, 52, 49, 44);
    p.setPen(QPen(QColor(190, 190, 200), 1));
    p.setBrush(vgrad(44, 84, Qt::white, QColor(225, 225, 235)));
    p.drawPath(beard);
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    p.drawEllipse(QPointF(56, 40), 1.5, 1.5);
    p.drawEllipse(QPointF(64, 40), 1.5, 1.5);

    // Pointed hat with a wide brim, tip bent back.
    QPainterPath hat;
    // The hat is drawn after the face so its brim, the flat ellipse at y 29..37, covers the top of
    // the head. Its tip curls back to (52,2).
    hat.moveTo(44, 33);
    hat.cubicTo(52, 20, 56, 8, 52, 2);
    hat.cubicTo(62, 6, 70, 20, 76, 33);
    hat.closeSubpath();
    p.setPen(QPen(robeDark, 1.5));
    p.setBrush(vgrad(2, 33, robe.lighter(140), robe));
    p.drawPath(hat);
    p.drawEllipse(QRectF(38, 29, 44, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(star);
    p.drawPath(starPath(QPointF(60, 22), 5, 4, 1.8));
    p.drawPath(starPath(QPointF(55, 12), 5, 3, 1.4));
    return img;
}

// One output file: the name it is saved under and the function that draws it.
struct Picture {
    const char *name;
    std::function<QImage()> draw;
};

// Lays every saved picture out for a check by eye and returns the sheet. It does not save anything
// itself.
QImage contactSheet(const std::vector<std::pair<QString, QImage>> &images)
{
    // Icons blown up without smoothing, the big pictures at their own size;
    // a simple flow layout, one caption under each.
    const int maxWidth = 1000;
    const int gap = 8;
    const int caption = 16;
    struct Cell {
        QImage big;
        QString name;
        QPoint at;
    };
    std::vector<Cell> cells;
    int x = gap, y = gap, rowHeight = 0, width = 0;
    for (const auto &[name, img] : images) {
        // Pictures up to 16 wide are blown up 8 times, up to 64 wide 4 times, larger ones kept as
        // they are. The 32-wide icons become 128 wide.
        const int scale = img.width() <= 16 ? 8 : img.width() <= 64 ? 4 : 1;
        // scaled() defaults to fast, unsmoothed scaling, so each source pixel becomes a sharp
        // block.
        QImage big = img.convertToFormat(QImage::Format_ARGB32).scaled(img.size() * scale);
        // Cells are at least 120 wide so a caption fits even under a small picture.
        const int w = std::max(big.width(), 120);
        // Row wrap: the 450-wide splash ends at x 466 and the banner at 852. A 186-wide photo
        // would end at 1046, past 1000, so it starts a new row.
        if (x + w > maxWidth) {
            x = gap;
            y += rowHeight + caption + gap;
            rowHeight = 0;
        }
        cells.push_back({big, name, QPoint(x, y)});
        x += w + gap;
        // width records the furthest cell end, including its trailing gap, so the sheet is as wide
        // as its widest row.
        width = std::max(width, x);
        rowHeight = std::max(rowHeight, big.height());
    }
    // Height is the last row's top plus that row's tallest picture, a caption strip and a gap.
    QImage sheet(width, y + rowHeight + caption + gap, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(235, 235, 235));
    QPainter p(&sheet);
    p.setFont(font(11));
    for (const Cell &c : cells) {
        // Checkerboard shows through transparent parts.
        for (int cy = 0; cy < c.big.height(); cy += 8)
            for (int cx = 0; cx < c.big.width(); cx += 8)
                p.fillRect(QRect(c.at.x() + cx, c.at.y() + cy, std::min(8, c.big.width() - cx),
                                 std::min(8, c.big.height() - cy)),
                           ((cx + cy) / 8) % 2 ? QColor(200, 200, 200) : QColor(255, 255, 255));
        p.drawImage(c.at, c.big);
        p.setPen(Qt::black);
        // The caption sits directly under the picture, in a strip as wide as the cell.
        p.drawText(QRect(c.at.x(), c.at.y() + c.big.height(), std::max(c.big.width(), 120), caption),
                   Qt::AlignLeft | Qt::AlignVCenter, c.name);
    }
    return sheet;
}

} // namespace

int main(int argc, char **argv)
{
    // A QGuiApplication must exist before fonts and text drawing can be used, even though no
    // window is shown.
    QGuiApplication app(argc, argv);

    QString outDir = QStringLiteral("assets");
    QString preview;
    const QStringList args = app.arguments().mid(1);
    // Only "--preview" followed by another argument takes that argument as the preview file. Any
    // other argument replaces the output folder, so the last one given wins.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--preview") && i + 1 < args.size())
            preview = args[++i];
        else
            outDir = args[i];
    }
    // mkpath also returns true when the folder already exists, so rerunning into the same folder
    // succeeds.
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "drawart: cannot create %s\n", qPrintable(outDir));
        return 1;
    }

    // Each entry is drawn, saved and listed in this order, and the contact sheet shows them in the
    // same order.
    const std::vector<Picture> pictures = {
        {"splash.png", splash},
        {"banner.png", banner},
        {"photo_pen.png", [] { return photo(drawPen); }},
        {"photo_server.png", [] { return photo(drawServer); }},
        {"photo_keyboard.png", [] { return photo(drawKeyboard); }},
        {"photo_spanner.png", [] { return photo(drawSpanner); }},
        {"lamp_red.png", [] { return lamp(QColor(255, 120, 100), QColor(170, 0, 0)); }},
        {"lamp_green.png", [] { return lamp(QColor(60, 200, 60), QColor(0, 100, 0)); }},
        {"lamp_lit.png", [] { return lamp(QColor(200, 255, 170), QColor(40, 200, 40)); }},
        {"btn_admanager.png", btnAdManager},
        {"btn_adwizard.png", btnAdWizard},
        {"btn_autopost.png", btnAutoPost},
        {"btn_start.png", btnStart},
        {"btn_stop.png", btnStop},
        {"btn_savesettings.png", btnSaveSettings},
        {"menu_howdoistart.png", menuHowDoIStart},
        {"menu_questions.png", menuQuestions},
        {"menu_about.png", menuAbout},
        {"menu_homepage.png", menuHomePage},
        {"menu_exit.png", menuExit},
        {"appicon.png", [] { return appIcon(32); }},
        {"appicon_64.png", [] { return appIcon(64); }},
        {"autopost_task.png", autopostTask},
        {"howtostart.png", howToStart},
        {"wizard.png", wizard},
    };

    std::vector<std::pair<QString, QImage>> drawn;
    int failures = 0;
    // A failed save is counted and skipped, and the remaining pictures are still written.
    for (const Picture &pic : pictures) {
        QImage img = pic.draw();
        // Opaque pictures are stored without an alpha channel; smaller files.
        if (img.format() == QImage::Format_ARGB32_Premultiplied && isOpaque(img))
            img = img.convertToFormat(QImage::Format_RGB32);
        const QString path = QDir(outDir).filePath(QString::fromLatin1(pic.name));
        if (!img.save(path, "PNG")) {
            std::fprintf(stderr, "drawart: cannot write %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        std::printf("%s %dx%d\n", qPrintable(path), img.width(), img.height());
        // Only pictures that were saved go into the contact sheet, in the form they were written.
        drawn.emplace_back(QString::fromLatin1(pic.name), img);
    }

    // No sheet is made unless --preview named a file. A failed write counts as one more failure.
    if (!preview.isEmpty() && !contactSheet(drawn).save(preview, "PNG")) {
        std::fprintf(stderr, "drawart: cannot write %s\n", qPrintable(preview));
        ++failures;
    }
    // The exit status is 1 if any picture or the preview could not be written, otherwise 0.
    return failures == 0 ? 0 : 1;
}
