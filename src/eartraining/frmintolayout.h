#pragma once

#include "chorddrill.h"
#include "intervaldrill.h"

#include <array>

class ClickLabel;
class PianoKeyboard;
class QAction;
class QDialog;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollBar;
class QWidget;

// The ear-training window's controls as they look and where they stand: names, captions,
// colours, sizes and places. The window inherits them, wires them to the drills and
// paints their state.
class FrmIntoLayout {
protected:
    // Makes every control, as children of the window, in the order the focus goes.
    void build(QDialog& window);

    QMenuBar* m_menuBar = nullptr;
    QMenu* m_esercizio = nullptr;
    QAction* m_mnuNota = nullptr;
    QAction* m_mnuRint = nullptr;
    QAction* m_mnuRicTa = nullptr;
    QAction* m_mnuPiano = nullptr;
    QAction* m_mnuOrgano = nullptr;
    QAction* m_mnuSs = nullptr;
    QLabel* m_lblStep = nullptr;
    QLabel* m_txtResatte = nullptr;
    QLabel* m_txtRerrate = nullptr;
    ClickLabel* m_lblPerc = nullptr;
    QLabel* m_lblOk = nullptr;
    QLabel* m_lblKo = nullptr;
    PianoKeyboard* m_img2 = nullptr;
    QPushButton* m_intoStart = nullptr;
    QPushButton* m_cmdReimposta = nullptr;
    ClickLabel* m_label6 = nullptr;   // "Modo" beside the note drill's mode
    ClickLabel* m_lblMod = nullptr;
    QPushButton* m_cmdEsci = nullptr;
    QFrame* m_frmIntervalli = nullptr;
    QPushButton* m_cmdIntStart = nullptr;
    ClickLabel* m_label7 = nullptr;   // "Modo" beside the interval drill's mode
    ClickLabel* m_lblModo = nullptr;
    std::array<ClickLabel*, IntervalDrill::kIntervals> m_lblSemi{};
    std::array<ClickLabel*, IntervalDrill::kIntervals> m_il{};
    QFrame* m_frmRacc = nullptr;
    std::array<ClickLabel*, ChordDrill::kTypes> m_tipoAcc{};
    std::array<ClickLabel*, ChordDrill::kTypes> m_esclTa{};
    QPushButton* m_comdRacStart = nullptr;
    QPushButton* m_cmdRes = nullptr;
    ClickLabel* m_lblModoVt = nullptr;
    ClickLabel* m_lblVt = nullptr;
    QFrame* m_fr1 = nullptr;
    QScrollBar* m_instrS = nullptr;
    QLabel* m_lblInstr = nullptr;
    QPushButton* m_cmdOk = nullptr;

private:
    QWidget* buildIntervalPanel(QDialog& window);
    QWidget* buildChordPanel(QDialog& window);
    QWidget* buildInstrumentPanel(QDialog& window);
    void buildMenus();
};
