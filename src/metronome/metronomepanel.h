#pragma once

#include <QColor>
#include <QFrame>

#include <array>

class Clock;
class FunzioniMM;
class ClickLabel;
class HelpService;
class MetroLamp;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class VolumeBar;
struct Settings;

// The metronome panel of the main window. It ticks inside the start click, one pass per
// beat, letting window events through while it waits. It knows nothing of the main
// window: it announces runningChanged() and closeRequested(), and the window locks its
// menus, refuses to close and hides the panel.
class MetronomePanel : public QFrame {
    Q_OBJECT
public:
    MetronomePanel(Settings& settings, FunzioniMM& mm, Clock& clock, QWidget* parent = nullptr);

    // Colours of cmdSSmetro while ticking and while stopped.
    void setRunningColour(const QColor& colour);
    void setIdleColour(const QColor& colour);
    // F1 in the configuration dialog opens its help page.
    void setHelpService(HelpService& help) { m_help = &help; }

    // The metronome's defaults, set once when the main window loads.
    void initialiseDefaults();

    bool isRunning() const;

    void showBeatLights(const QString& pattern);
    void clearBeatLights();

    MetroLamp* beatLamp(int index) const { return m_lamps[size_t(index)]; }
    QPushButton* startStopButton() const { return m_cmdSSmetro; }

public slots:
    // Blocks until the metronome is stopped (by stop(), from an event handled meanwhile).
    void start();
    void stop();
    // The menu item's action: show the panel and give the start button the focus.
    void showAndFocus();

signals:
    void runningChanged(bool running);
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startStopClicked();
    void tempoChanged();
    void multiplierClicked();
    void timeSignatureClicked();
    void openConfiguration();
    void hideAllLamps();
    void lightLamp(int index, const QColor& colour);
    void runLoop(const QString& pattern, quint64 run);
    void waitWhileSilent(quint64 run);

    Settings& m_s;
    HelpService* m_help = nullptr;
    FunzioniMM& m_mm;
    Clock& m_clock;
    QColor m_runningColour{0xFF, 0xE0, 0xC0};
    QColor m_idleColour{0x00, 0xFF, 0x00};

    QGroupBox* m_box;
    QPushButton* m_cmdSSmetro;
    QScrollBar* m_tempo;
    QLabel* m_lblTempo;
    ClickLabel* m_lblX12;
    ClickLabel* m_lblTs;
    VolumeBar* m_volume;
    QLabel* m_label1;
    QPushButton* m_cmdSetup;
    ClickLabel* m_lblCloseMetro;
    std::array<MetroLamp*, 20> m_lamps{};
    quint64 m_runId = 0;
    bool m_loopActive = false;
};
