#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

struct EarContext;

// Chord-type recognition: root-position triads on random roots of a range marked on the
// keyboard, answered with "Min", "Mag", "Dim", "Ecc".
class ChordDrill {
public:
    static constexpr int kTypes = 4;
    static constexpr int kHighestRoot = 51;
    static constexpr std::array<int, kTypes> kThird = {3, 4, 3, 4};
    static constexpr std::array<int, kTypes> kFifth = {7, 7, 6, 8};

    explicit ChordDrill(EarContext& context);

    void resetAtOpening();
    void enter();                 // the menu entry "Riconoscimento tipo accordo"
    void keyClicked(int key);     // a key clicked while the chord panel is shown
    void startStop();             // ComdRacStart
    void newRange();              // cmdRes
    void typeClicked(int type);   // TipoAcc(t)
    void barClicked(int type);    // EsclTa(t)
    void toggleShowKeys();        // lblVt, lblModoVt

    bool running() const { return m_running; }
    bool startVisible() const { return m_startVisible; }
    bool resVisible() const { return m_resVisible; }
    bool showKeys() const { return m_showKeys; }
    QString showKeysCaption() const { return m_showKeys ? QStringLiteral("VT") : QStringLiteral("NT"); }
    QString showKeysToolTip() const;
    QString barToolTip(int type) const;

    bool ChordRangeChosen = false;
    std::array<bool, kTypes> ChordTypeExcluded{};

    void ChooseChordRange(int key);
    void DrawChord();
    void SoundChord();
    void SilenceChord();

private:
    bool chordInRange() const;

    EarContext& m_c;
    bool m_running = false;
    bool m_startVisible = false;
    bool m_resVisible = false;
    bool m_showKeys = true;
    std::array<bool, kTypes> m_barTouched{};
};
