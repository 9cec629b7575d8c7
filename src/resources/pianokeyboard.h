#pragma once

#include <QRectF>
#include <QWidget>

#include <vector>

// An on-screen piano keyboard drawn with QPainter. It reports what the mouse does to its
// keys and shows what it is told to show (a light per key, a marker per key, the middle-C
// mark); what a key means is up to the window that holds it.
//
// Keys are numbered from 0 at the lowest; key k is the note firstNote + k. The drawing is
// laid out in design pixels (a five-octave keyboard is 516 wide, 65 high, with a strip
// above and below for the markers) and scaled to the widget.
class PianoKeyboard : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWhitePitch = 516.0 / 35.0;
    static constexpr double kKeysHeight = 65.0;
    static constexpr double kMarginAbove = 7.0;
    static constexpr double kMarginBelow = 7.0;

    static inline const QColor kLightColour{192, 192, 255};
    static inline const QColor kMarkerColour{0, 255, 0};
    static inline const QColor kMiddleCColour{0, 0, 255};

    explicit PianoKeyboard(QWidget* parent = nullptr, int keyCount = 60, int firstNote = 36);

    int keyCount() const { return int(m_keys.size()); }
    int firstNote() const { return m_firstNote; }
    static bool isBlackNote(int note);
    bool isBlackKey(int key) const { return isBlackNote(m_firstNote + key); }

    // The light of a key (its clickable area painted over); keys outside the range are ignored.
    void setKeyLit(int key, bool lit);
    bool isKeyLit(int key) const;
    void clearLights();
    // The small marker below a white key or above a black one.
    void setMarker(int key, bool shown);
    bool hasMarker(int key) const;
    void clearMarkers();
    // The key carrying the middle-C mark (a child widget named "Lbdoc"), -1 for none.
    void setMiddleCKey(int key);
    int middleCKey() const { return m_middleC; }
    QWidget* middleCMark() const { return m_middleCMark; }

    // Widget coordinates, for layout and for tests that click a key.
    QRectF keyArea(int key) const;      // the area that lights up
    QRectF keyOutline(int key) const;   // the whole key
    QRectF markerRect(int key) const;
    int keyAt(const QPointF& point) const;  // -1 when no key is there

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // The left button only, as every control of the program: the other buttons press no key.
    // released always names the key that was pressed.
    void pressed(int key);
    void released(int key);
    // Pressed and released on the same key. A double click is one click: its second press
    // presses the key again but clicks it only when it lands on another key.
    void clicked(int key);
    void doubleClicked(int key);
    // The mark is no key: a press on it reaches none.
    void middleCMarkDoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Key {
        bool black = false;
        double left = 0;  // design x of the key's left edge
        double width = 0;
        bool lit = false;
        bool marker = false;
    };
    double designWidth() const;
    double designHeight() const { return kMarginAbove + kKeysHeight + kMarginBelow; }
    double scale() const;
    QPointF origin() const;
    QRectF toWidget(const QRectF& design) const;
    QRectF designOutline(int key) const;
    QRectF designArea(int key) const;
    QRectF designMarker(int key) const;
    QRectF designMiddleCMark() const;
    void press(int key);
    void placeMiddleCMark();

    int m_firstNote;
    std::vector<Key> m_keys;
    int m_whiteCount = 0;
    int m_pressedKey = -1;
    int m_clickedKey = -1;      // the key the last click was on, until the next press
    bool m_secondPress = false;  // the press held is the second of a double click on it
    int m_middleC = -1;
    QWidget* m_middleCMark;
};
