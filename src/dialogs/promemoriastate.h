#pragma once

#include <QColor>
#include <QString>

#include <array>

// The buttons of the reference chart and what they show: the page on screen, the key
// picture open, the scale-degree panel. No widgets: the window mirrors it.
class PromemoriaState {
public:
    static constexpr int kKeys = 15;
    static constexpr int kDegreeButton = 16;  // Ton(16)

    static QColor pageButtonColour() { return {192, 192, 255}; }
    static QColor pageHighlight() { return {233, 254, 114}; }
    static QColor closedColour() { return {255, 128, 128}; }
    static QColor openColour() { return {238, 255, 192}; }

    PromemoriaState() { open(); }

    void open();
    void pageButton(int index);   // cmdSel(0..2)
    void keyButton(int k);        // Ton(1..16)

    int currentPage() const { return m_page; }
    int currentKey() const { return m_key; }
    bool pictureShown(int k) const { return m_pictureShown[size_t(k)]; }
    bool degreesShown() const { return m_degreesShown; }
    QColor pageButtonColour(int index) const { return m_pageColour[size_t(index)]; }
    // Ton(k), k = 1..16: "+" when closed, "-" when open.
    bool keyButtonOpen(int k) const { return m_keyOpen[size_t(k)]; }
    static QString caption(bool open) { return open ? QStringLiteral("-") : QStringLiteral("+"); }
    static QColor colour(bool open) { return open ? openColour() : closedColour(); }

private:
    void setKeyOpen(int k, bool open) { m_keyOpen[size_t(k)] = open; }
    void hideCurrentKey();

    int m_page = 1;
    int m_key = 1;
    QColor m_savedColour;
    std::array<QColor, 3> m_pageColour;
    std::array<bool, kKeys + 1> m_pictureShown{};  // index 1..15
    std::array<bool, kDegreeButton + 1> m_keyOpen{};
    bool m_degreesShown = false;
};
