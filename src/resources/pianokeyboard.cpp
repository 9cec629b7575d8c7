/*
 * Draws a piano keyboard that scales with its widget and turns left-button mouse events into
 * press, release, click and double-click signals. The constructor lays the keys out once in design
 * units; scale() and origin() fit that layout, centred, into the widget. Painting, hit testing and
 * partial updates all start from the same toWidget() rectangles, so a change to the layout reaches
 * them together. Lights and markers are flags on the keys, and changing one repaints only its
 * surroundings. The middle C mark is a child widget instead, placed again at each resize, with its
 * mouse events caught by an event filter.
 */
#include "pianokeyboard.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kBlackHeight = 36.0;
constexpr double kBlackAreaTop = 13.0;
constexpr double kWhiteAreaTop = 36.0;
constexpr double kAreaHeight = 20.0;
constexpr double kWhiteAreaWidth = 13.0;
constexpr double kMarkerWidth = 11.0;
constexpr double kMarkerHeight = 5.0;
constexpr double kMarkGap = 1.0;
constexpr double kMiddleCWidth = 9.0;
constexpr double kMiddleCHeight = 7.0;

// As on a real piano: C# and D# divide C..E into five equal parts, F#, G# and A# divide
// F..B into seven, so C# leans to the left of its gap, D# to the right, and so on.
struct BlackPlace {
    double width;   // in white keys
    double offset;  // of the key's centre from the gap between its two white keys
};
BlackPlace blackPlace(int note)
{
    // Adding 12 keeps the remainder within 0..11 for negative notes too: -11 gives 1, a C#.
    switch (((note % 12) + 12) % 12) {
    case 1: return {3.0 / 5, -0.1};
    case 3: return {3.0 / 5, 0.1};
    case 6: return {4.0 / 7, -1.0 / 7};
    case 8: return {4.0 / 7, 0.0};
    default: return {4.0 / 7, 1.0 / 7};
    }
}
}

PianoKeyboard::PianoKeyboard(QWidget* parent, int keyCount, int firstNote)
    : QWidget(parent)
    , m_firstNote(firstNote)
    , m_middleCMark(new QWidget(this))
{
    setObjectName(QStringLiteral("img2"));
    // At least one key, because designWidth() reads the last one and scale() divides by that
    // width.
    keyCount = std::max(keyCount, 1);
    m_keys.resize(size_t(keyCount));
    // A keyboard that starts on a black key keeps half a white key free on its left.
    double whiteLeft = isBlackNote(firstNote) ? kWhitePitch / 2 : 0;
    for (int k = 0; k < keyCount; ++k) {
        Key& key = m_keys[size_t(k)];
        key.black = isBlackNote(firstNote + k);
        if (key.black) {
            // Only white keys advance whiteLeft, so here it is the gap that the offset refers to.
            // On a keyboard starting at C, the left edge of C# falls at 1 - 0.1 - 0.3 = 0.6 white
            // keys.
            const BlackPlace place = blackPlace(firstNote + k);
            key.width = place.width * kWhitePitch;
            key.left = whiteLeft + place.offset * kWhitePitch - key.width / 2;
        } else {
            key.width = kWhitePitch;
            key.left = whiteLeft;
            whiteLeft += kWhitePitch;
            ++m_whiteCount;
        }
    }
    m_middleCMark->setObjectName(QStringLiteral("Lbdoc"));
    m_middleCMark->setToolTip(QStringLiteral("Do Centrale"));
    m_middleCMark->setAutoFillBackground(true);
    QPalette palette = m_middleCMark->palette();
    palette.setColor(QPalette::Window, kMiddleCColour);
    m_middleCMark->setPalette(palette);
    m_middleCMark->installEventFilter(this);
    // The key index of MIDI note 60: a keyboard starting at note 36 has it at key 24.
    setMiddleCKey(60 - firstNote);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

bool PianoKeyboard::isBlackNote(int note)
{
    switch (((note % 12) + 12) % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10: return true;
    default: return false;
    }
}

void PianoKeyboard::setKeyLit(int key, bool lit)
{
    if (key < 0 || key >= keyCount() || m_keys[size_t(key)].lit == lit)
        return;
    m_keys[size_t(key)].lit = lit;
    // Painting snaps edges to the pixel grid and the pen straddles them, so the repainted area is
    // rounded outwards and grown by a pixel.
    update(keyOutline(key).toAlignedRect().adjusted(-1, -1, 1, 1));
}

bool PianoKeyboard::isKeyLit(int key) const
{
    return key >= 0 && key < keyCount() && m_keys[size_t(key)].lit;
}

void PianoKeyboard::clearLights()
{
    for (int k = 0; k < keyCount(); ++k)
        setKeyLit(k, false);
}

void PianoKeyboard::setMarker(int key, bool shown)
{
    if (key < 0 || key >= keyCount() || m_keys[size_t(key)].marker == shown)
        return;
    m_keys[size_t(key)].marker = shown;
    update(markerRect(key).toAlignedRect().adjusted(-1, -1, 1, 1));
}

bool PianoKeyboard::hasMarker(int key) const
{
    return key >= 0 && key < keyCount() && m_keys[size_t(key)].marker;
}

void PianoKeyboard::clearMarkers()
{
    for (int k = 0; k < keyCount(); ++k)
        setMarker(k, false);
}

void PianoKeyboard::setMiddleCKey(int key)
{
    // Only a white key of this keyboard can carry the mark. Any other index stores -1, which hides
    // the mark and makes placeMiddleCMark() return early.
    m_middleC = (key >= 0 && key < keyCount() && !isBlackKey(key)) ? key : -1;
    m_middleCMark->setVisible(m_middleC >= 0);
    placeMiddleCMark();
}

double PianoKeyboard::designWidth() const
{
    // A black key at either end reaches past the outermost white key, so half a white key is added
    // there. The constructor starts its layout with the same half; the two must change together.
    const double halfAtStart = isBlackNote(m_firstNote) ? kWhitePitch / 2 : 0;
    const double halfAtEnd = m_keys.back().black ? kWhitePitch / 2 : 0;
    return halfAtStart + m_whiteCount * kWhitePitch + halfAtEnd;
}

double PianoKeyboard::scale() const
{
    // The smaller ratio makes the whole keyboard fit without distortion. The lower bound keeps the
    // factor positive when the widget has no width or height.
    return std::max(1e-6, std::min(width() / designWidth(), height() / designHeight()));
}

QPointF PianoKeyboard::origin() const
{
    const double s = scale();
    return {(width() - designWidth() * s) / 2, (height() - designHeight() * s) / 2};
}

QRectF PianoKeyboard::toWidget(const QRectF& design) const
{
    const double s = scale();
    const QPointF o = origin();
    return {o.x() + design.x() * s, o.y() + design.y() * s, design.width() * s, design.height() * s};
}

QRectF PianoKeyboard::designOutline(int key) const
{
    const Key& k = m_keys[size_t(key)];
    if (k.black)
        return {k.left, kMarginAbove, k.width, kBlackHeight};
    return {k.left, kMarginAbove, kWhitePitch, kKeysHeight};
}

QRectF PianoKeyboard::designArea(int key) const
{
    const Key& k = m_keys[size_t(key)];
    if (k.black)
        return {k.left, kMarginAbove + kBlackAreaTop, k.width, kAreaHeight};
    return {k.left + (kWhitePitch - kWhiteAreaWidth) / 2, kMarginAbove + kWhiteAreaTop, kWhiteAreaWidth, kAreaHeight};
}

QRectF PianoKeyboard::designMarker(int key) const
{
    const Key& k = m_keys[size_t(key)];
    const double x = k.left + (k.width - kMarkerWidth) / 2;
    if (k.black)
        return {x, kMarginAbove - kMarkGap - kMarkerHeight, kMarkerWidth, kMarkerHeight};
    return {x, kMarginAbove + kKeysHeight + kMarkGap, kMarkerWidth, kMarkerHeight};
}

QRectF PianoKeyboard::designMiddleCMark() const
{
    // In the top corner of the key, clear of the black key beside it.
    const Key& k = m_keys[size_t(m_middleC)];
    // The room runs up to the black key on the right, or across the whole key if none follows. The
    // mark stays at least one unit narrower than that.
    double free = kWhitePitch;
    if (m_middleC + 1 < keyCount() && m_keys[size_t(m_middleC) + 1].black)
        free = m_keys[size_t(m_middleC) + 1].left - k.left;
    const double width = std::min(kMiddleCWidth, free - 1.0);
    return {k.left + (free - width) / 2, kMarginAbove - 1.0, width, kMiddleCHeight};
}

QRectF PianoKeyboard::keyArea(int key) const
{
    return key >= 0 && key < keyCount() ? toWidget(designArea(key)) : QRectF();
}

QRectF PianoKeyboard::keyOutline(int key) const
{
    return key >= 0 && key < keyCount() ? toWidget(designOutline(key)) : QRectF();
}

QRectF PianoKeyboard::markerRect(int key) const
{
    return key >= 0 && key < keyCount() ? toWidget(designMarker(key)) : QRectF();
}

// Returns -1 off the keys. QRectF::contains() includes the edges, so on the border between two
// white keys the lower key wins.
int PianoKeyboard::keyAt(const QPointF& point) const
{
    // Black keys lie over the white ones.
    for (int k = 0; k < keyCount(); ++k)
        if (m_keys[size_t(k)].black && keyOutline(k).contains(point))
            return k;
    for (int k = 0; k < keyCount(); ++k)
        if (!m_keys[size_t(k)].black && keyOutline(k).contains(point))
            return k;
    return -1;
}

QSize PianoKeyboard::sizeHint() const
{
    return QSize(int(std::ceil(designWidth() * 1.5)), int(std::ceil(designHeight() * 1.5)));
}

QSize PianoKeyboard::minimumSizeHint() const
{
    return QSize(int(std::ceil(designWidth() * 0.6)), int(std::ceil(designHeight() * 0.6)));
}

int PianoKeyboard::heightForWidth(int width) const
{
    return int(std::ceil(width * designHeight() / designWidth()));
}

void PianoKeyboard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = scale();
    // Whole device pixels: lines of one width everywhere, edges on the pixel grid.
    const double dpr = devicePixelRatioF();
    // The pen is at least one device pixel and otherwise a whole number of them: at scale 1.5 and
    // ratio 2, 2.7 rounds to 3 device pixels, a pen of 1.5.
    const double penPixels = std::max(1.0, std::round(0.9 * s * dpr));
    const double pen = penPixels / dpr;
    // A line with an odd pixel width must be centred on the middle of a pixel to cover whole
    // pixels; an even one is centred on a pixel boundary.
    const double lineOffset = int(penPixels) % 2 ? 0.5 : 0.0;
    auto onGrid = [dpr](double v, double offset) { return (std::round(v * dpr) + offset) / dpr; };
    auto stroked = [&](const QRectF& r) {
        return QRectF(QPointF(onGrid(r.left(), lineOffset), onGrid(r.top(), lineOffset)),
                      QPointF(onGrid(r.right(), lineOffset), onGrid(r.bottom(), lineOffset)));
    };
    auto filled = [&](const QRectF& r) {
        return QRectF(QPointF(onGrid(r.left(), 0), onGrid(r.top(), 0)), QPointF(onGrid(r.right(), 0), onGrid(r.bottom(), 0)));
    };

    // White keys with their lights come first, because the black keys of the next loop must cover
    // them; keyAt() gives black keys the same precedence.
    for (int k = 0; k < keyCount(); ++k) {
        if (m_keys[size_t(k)].black)
            continue;
        p.setPen(QPen(QColor(40, 40, 40), pen));
        p.setBrush(QColor(252, 252, 248));
        p.drawRect(stroked(keyOutline(k)));
        if (m_keys[size_t(k)].lit) {
            p.setPen(Qt::NoPen);
            p.setBrush(kLightColour);
            p.drawRect(filled(keyArea(k)));
        }
    }
    for (int k = 0; k < keyCount(); ++k) {
        if (!m_keys[size_t(k)].black)
            continue;
        const QRectF r = stroked(keyOutline(k));
        p.setPen(QPen(Qt::black, pen));
        p.setBrush(QColor(24, 24, 24));
        p.drawRoundedRect(r, 1.2 * s, 1.2 * s);
        // A lighter face makes the key read as raised.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 70, 70));
        p.drawRect(filled(QRectF(r.left() + 1.5 * s, r.bottom() - 4 * s, r.width() - 3 * s, 2.5 * s)));
        if (m_keys[size_t(k)].lit) {
            p.setBrush(kLightColour);
            p.drawRect(filled(keyArea(k)));
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kMarkerColour);
    for (int k = 0; k < keyCount(); ++k)
        if (m_keys[size_t(k)].marker)
            p.drawRect(filled(markerRect(k)));
}

void PianoKeyboard::press(int key)
{
    m_pressedKey = key;
    emit pressed(key);
}

void PianoKeyboard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressedKey >= 0)
        return;
    m_clickedKey = -1;
    m_secondPress = false;
    const int key = keyAt(event->position());
    if (key >= 0)
        press(key);
}

void PianoKeyboard::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressedKey >= 0)
        return;
    const int key = keyAt(event->position());
    // Qt sends press, release, double click, release. If the second press hits the key just
    // clicked, its release emits no further clicked(); on another key it counts as a click of its
    // own. Clearing m_clickedKey afterwards keeps the pair from being matched again.
    m_secondPress = key >= 0 && key == m_clickedKey;
    m_clickedKey = -1;
    if (key < 0)
        return;
    press(key);
    emit doubleClicked(key);
}

void PianoKeyboard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressedKey < 0)
        return;
    const int key = m_pressedKey;
    const bool second = m_secondPress;
    // The state is cleared before the signals go out, so their handlers find no key held.
    // released() is sent even if the pointer has left the key, while clicked() needs it to be
    // still there.
    m_pressedKey = -1;
    m_secondPress = false;
    emit released(key);
    if (keyAt(event->position()) != key || second)
        return;
    m_clickedKey = key;
    emit clicked(key);
}

void PianoKeyboard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeMiddleCMark();
}

void PianoKeyboard::placeMiddleCMark()
{
    if (m_middleC < 0)
        return;
    // Whole pixels inside the mark's place, so it never covers the black key.
    const QRectF r = toWidget(designMiddleCMark());
    // Rounding the near edges up and the far edges down keeps the mark inside: 10.3 to 18.9
    // becomes left 11, width 7. A very small keyboard still gets one pixel.
    const int left = int(std::ceil(r.left()));
    const int top = int(std::ceil(r.top()));
    m_middleCMark->setGeometry(left, top, std::max(1, int(std::floor(r.right())) - left),
                               std::max(1, int(std::floor(r.bottom())) - top));
}

bool PianoKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_middleCMark)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            emit middleCMarkDoubleClicked();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // Left to the keyboard, they would press the key beneath the mark.
        return true;
    // Events such as painting and tooltips go on to the mark itself.
    default:
        return false;
    }
}
