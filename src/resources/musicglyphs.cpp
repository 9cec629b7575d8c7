/*
 * Supplies outlines of music symbols from a font when it can, with hand-drawn curves behind the
 * clefs, the brace and the note values. A font glyph is taken at a fixed large pixel size and
 * scaled to staff spaces with y down; the drawn clefs are built enlarged, then shrunk to the same
 * units. Clefs and brace are replaced as a set when one is missing, a note value on its own. The
 * accessors for the default font keep their results in function statics.
 */
#include "musicglyphs.h"

#include <QFile>
#include <QPainterPathStroker>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <map>

namespace {

constexpr char32_t kGClef = 0x1D11E;
constexpr char32_t kFClef = 0x1D122;
constexpr char32_t kBrace = 0x1D114;
constexpr double kEmPixels = 1000;

// Outlines are built a hundred times larger than a space: path unions flatten curves
// with a fixed tolerance, which would show as corners at the size of one space.
constexpr double kBuild = 100;

// The centre line is in spaces but the result is in build units, a width of 0.28 becoming 28, so
// it may be united only with other build-size paths and must end in inSpaces().
QPainterPath stroked(const QPainterPath& centreLine, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width * kBuild);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(QTransform::fromScale(kBuild, kBuild).map(centreLine));
}

QPainterPath dot(double x, double y, double radius)
{
    QPainterPath path;
    path.addEllipse(QPointF(x, y) * kBuild, radius * kBuild, radius * kBuild);
    return path;
}

QPainterPath inSpaces(const QPainterPath& built)
{
    return QTransform::fromScale(1 / kBuild, 1 / kBuild).map(built);
}

// A heavy stroke for the bowl and a thin one for the loop, with a dot at the tail; y = 0 is the G
// line.
QPainterPath drawnGClef()
{
    QPainterPath bowl(QPointF(1.3, 0.5));
    bowl.cubicTo(0.85, 0.35, 0.8, -0.45, 1.45, -0.55);
    bowl.cubicTo(2.15, -0.6, 2.35, 0.3, 1.95, 0.72);
    bowl.cubicTo(1.55, 1.05, 0.6, 1.05, 0.28, 0.4);
    bowl.cubicTo(0.0, -0.25, 0.5, -0.85, 1.15, -1.45);
    QPainterPath loop(QPointF(1.15, -1.45));
    loop.cubicTo(1.75, -2.0, 2.05, -2.8, 1.85, -3.55);
    loop.cubicTo(1.7, -4.2, 1.45, -4.4, 1.3, -4.15);
    loop.cubicTo(1.0, -3.7, 0.95, -3.1, 1.1, -2.5);
    loop.lineTo(1.75, 1.75);
    loop.cubicTo(1.85, 2.35, 1.5, 2.6, 1.15, 2.55);
    loop.cubicTo(0.85, 2.5, 0.7, 2.25, 0.75, 2.05);
    return inSpaces(stroked(bowl, 0.28).united(stroked(loop, 0.15)).united(dot(0.98, 2.0, 0.33)));
}

QPainterPath drawnFClef()
{
    QPainterPath body(QPointF(0.15, -0.5));
    body.cubicTo(0.55, -1.05, 2.0, -1.15, 2.05, -0.1);
    body.cubicTo(2.1, 1.0, 1.0, 1.95, 0.05, 2.6);
    body.lineTo(0.0, 2.5);
    body.cubicTo(0.85, 1.8, 1.4, 0.9, 1.35, -0.1);
    body.cubicTo(1.3, -0.8, 0.75, -0.9, 0.45, -0.35);
    body.closeSubpath();
    const QPainterPath built = QTransform::fromScale(kBuild, kBuild).map(body);
    // The two small dots sit half a space above and below y = 0, the F line.
    return inSpaces(built.united(dot(0.36, 0.0, 0.36)).united(dot(2.5, -0.5, 0.16)).united(dot(2.5, 0.5, 0.16)));
}

// Nothing is united here, so the brace is drawn at its final size, with its point at (0, 0.5).
QPainterPath drawnBrace()
{
    QPainterPath brace(QPointF(1.0, 0.0));
    brace.cubicTo(0.05, 0.05, 0.7, 0.42, 0.0, 0.5);
    brace.cubicTo(0.7, 0.58, 0.05, 0.95, 1.0, 1.0);
    brace.cubicTo(0.65, 0.93, 1.15, 0.6, 0.25, 0.5);
    brace.cubicTo(1.15, 0.4, 0.65, 0.07, 1.0, 0.0);
    brace.closeSubpath();
    return brace;
}

// The glyph in spaces, with x from its left edge and y from the line `linesAboveBaseline`
// spaces above the bottom line.
QPainterPath fontGlyph(const QRawFont& font, char32_t codePoint, double linesAboveBaseline)
{
    if (!font.supportsCharacter(codePoint))
        return {};
    const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&codePoint, 1));
    // Index 0 is the font's missing-glyph box.
    if (glyphs.isEmpty() || glyphs.first() == 0)
        return {};
    const QPainterPath path = font.pathForGlyph(glyphs.first());
    const double spacesPerPixel = 4 / kEmPixels;
    QTransform toSpaces;
    // QTransform applies the later call first: points are scaled, then moved, so the left edge has
    // to be scaled here too. With 1000 pixels to four spaces a pixel is 0.004 space. The G line is
    // one space above the baseline, at y = -1, so adding 1 brings it to 0.
    toSpaces.translate(-path.boundingRect().left() * spacesPerPixel, linesAboveBaseline);
    toSpaces.scale(spacesPerPixel, spacesPerPixel);
    return toSpaces.map(path);
}

// Fonts differ in where their F clef sits; its two dots straddle the F line, so the
// midpoint of the two rightmost outlines is the line.
QPainterPath onFLineByDots(const QPainterPath& fClef)
{
    QList<QRectF> parts;
    for (const QPolygonF& polygon : fClef.toSubpathPolygons())
        parts.append(polygon.boundingRect());
    // With fewer than three outlines the dots cannot be told from the body, so the baseline
    // placement stays.
    if (parts.size() < 3)
        return fClef;
    std::sort(parts.begin(), parts.end(), [](const QRectF& a, const QRectF& b) { return a.center().x() > b.center().x(); });
    // Dots centred at -0.4 and 0.6 put the line at 0.1, and the clef moves up by 0.1.
    const double lineY = (parts[0].center().y() + parts[1].center().y()) / 2;
    return QTransform::fromTranslate(0, -lineY).map(fClef);
}

// Head of a note: an ellipse tilted up to the right, centred on (0, 0), one space high.
QPainterPath noteHead(bool hollow)
{
    QPainterPath head;
    head.addEllipse(QPointF(0, 0), 0.66, 0.45);
    head = QTransform().rotate(-20).map(head);
    if (hollow) {
        QPainterPath hole;
        hole.addEllipse(QPointF(0, 0), 0.5, 0.22);
        head = head.subtracted(QTransform().rotate(-35).map(hole));
    }
    return head;
}

QPainterPath toUnitSquare(const QPainterPath& path)
{
    const QRectF box = path.boundingRect();
    QTransform transform;
    transform.scale(1 / box.width(), 1 / box.height());
    // Called after scale() but applied before it, so the offset is in the path's own units. An
    // empty path would divide by zero; loadMusicGlyphs() rules that out first.
    transform.translate(-box.left(), -box.top());
    return transform.map(path);
}

}

QPainterPath drawnNoteValueGlyph(int index)
{
    index = std::clamp(index, 0, 6);
    if (index == 0) {
        // The whole note: wider, untilted, with its hole tilted the other way.
        QPainterPath head;
        head.addEllipse(QPointF(0, 0), 0.8, 0.5);
        QPainterPath hole;
        hole.addEllipse(QPointF(0, 0), 0.36, 0.28);
        return head.subtracted(QTransform().rotate(50).map(hole));
    }
    QPainterPath glyph = noteHead(index == 1);
    constexpr double stemX = 0.58;
    constexpr double stemTop = -3.5;
    QPainterPath stem;
    // The stem stops 0.1 above the centre, inside the head, so the union leaves no gap.
    stem.addRect(QRectF(stemX - 0.12, stemTop, 0.12, -stemTop - 0.1));
    glyph = glyph.united(stem);
    // A half note gives -1 and a quarter note 0, so neither enters the loop; a sixty-fourth gets
    // four flags, starting at -3.5, -2.75, -2 and -1.25.
    const int flags = index - 2;
    for (int f = 0; f < flags; ++f) {
        const double y = stemTop + f * 0.75;
        QPainterPath flag(QPointF(stemX, y));
        flag.cubicTo(stemX + 0.15, y + 0.9, stemX + 1.3, y + 1.3, stemX + 0.9, y + 2.5);
        flag.cubicTo(stemX + 1.05, y + 1.6, stemX + 0.5, y + 1.2, stemX - 0.05, y + 1.0);
        flag.closeSubpath();
        glyph = glyph.united(flag);
    }
    return glyph;
}

QPainterPath noteValueGlyph(int index, const QString& fontFile)
{
    index = std::clamp(index, 0, 6);
    if (QFile::exists(fontFile)) {
        const QRawFont font(fontFile, kEmPixels);
        // Whole note to sixty-fourth: U+1D15D to U+1D163.
        const QPainterPath path = font.isValid() ? fontGlyph(font, char32_t(0x1D15D + index), 0) : QPainterPath();
        if (!path.isEmpty())
            return path;
    }
    return drawnNoteValueGlyph(index);
}

const QPainterPath& noteValueGlyph(int index)
{
    // All seven are built on the first call, and the returned reference stays valid until the
    // program ends.
    static const std::array<QPainterPath, 7> glyphs = [] {
        std::array<QPainterPath, 7> g;
        for (int i = 0; i < 7; ++i)
            g[size_t(i)] = noteValueGlyph(i, defaultMusicFontFile());
        return g;
    }();
    return glyphs[size_t(std::clamp(index, 0, 6))];
}

QString defaultMusicFontFile()
{
    return QStringLiteral("/usr/share/fonts/truetype/noto/NotoMusic-Regular.ttf");
}

MusicGlyphs drawnMusicGlyphs()
{
    // Strokes reach beyond their centre lines, so the left edge is measured. Only x moves, which
    // keeps y = 0 on the named line.
    const auto fromLeftEdge = [](const QPainterPath& path) {
        return QTransform::fromTranslate(-path.boundingRect().left(), 0).map(path);
    };
    return {fromLeftEdge(drawnGClef()), fromLeftEdge(drawnFClef()), drawnBrace(), false};
}

MusicGlyphs loadMusicGlyphs(const QString& fontFile)
{
    if (!QFile::exists(fontFile))
        return drawnMusicGlyphs();
    const QRawFont font(fontFile, kEmPixels);
    if (!font.isValid())
        return drawnMusicGlyphs();
    MusicGlyphs glyphs{fontGlyph(font, kGClef, 1), fontGlyph(font, kFClef, 3), fontGlyph(font, kBrace, 0), true};
    // One gap rejects the font, so clefs and brace do not mix two styles.
    if (glyphs.gClef.isEmpty() || glyphs.fClef.isEmpty() || glyphs.brace.isEmpty())
        return drawnMusicGlyphs();
    glyphs.fClef = onFLineByDots(glyphs.fClef);
    glyphs.brace = toUnitSquare(glyphs.brace);
    return glyphs;
}

const MusicGlyphs& musicGlyphs()
{
    static const MusicGlyphs glyphs = loadMusicGlyphs(defaultMusicFontFile());
    return glyphs;
}

QPainterPath musicSymbol(char32_t codePoint)
{
    // Outlines only are kept: a font object must not outlive the application.
    static std::map<char32_t, QPainterPath> cache;
    const auto known = cache.find(codePoint);
    if (known != cache.end())
        return known->second;
    QPainterPath path;
    if (QFile::exists(defaultMusicFontFile())) {
        const QRawFont font(defaultMusicFontFile(), kEmPixels);
        if (font.isValid())
            path = fontGlyph(font, codePoint, 0);
    }
    // An empty path is stored too, so a symbol the font lacks is looked up once.
    cache.emplace(codePoint, path);
    return path;
}
