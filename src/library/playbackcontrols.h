#pragma once

#include "playbackengine.h"
#include "playrange.h"

#include <QObject>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The composer window's playback controls, by their names.
struct PlaybackWidgets {
    QPushButton* cmdPlay = nullptr;
    QPushButton* cmdCanc = nullptr;
    QCheckBox* chekLoop = nullptr;
    QLineEdit* lblNini = nullptr;
    QLineEdit* lblNfine = nullptr;
    std::array<QLabel*, 4> lblid{};
    QLabel* lblNt = nullptr;
    QLabel* lblNe = nullptr;
    QLabel* lblPnn = nullptr;
};

// Connects the playback controls of the composer window to the player: the play button,
// "Ripeti", the range boxes and arrows, the double click on the event count. The window
// keeps the widgets and the model; this keeps the rules.
class PlaybackControls final : public QObject, private PlaybackView {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(int keyIndex, bool on)> highlightKey;   // the keyboard's key light
        std::function<void()> hideEditPanel;                       // frmModifica
    };

    PlaybackControls(FunzioniMM& mm, Clock& clock, const PlaybackMelody& melody, PlayRangeFields range,
                     const PlaybackWidgets& widgets, Hooks hooks, QObject* parent = nullptr);

    PlaybackEngine& engine() { return m_engine; }
    // cmdPlay reads "Stop": closing the window, the library's play and the bookmarks wait.
    bool playing() const;

    // A click on cmdPlay (also the library's play and the bookmark play).
    void play();
    // "Play (ritardo 3 Sec.)".
    void playDelayed();
    // Step playing and "M": the step event alone.
    void playStepEvent();
    // Work that starts or stops playing or holds the thread (Reset, a message box) waits
    // for the boundary between two events.
    void atBoundary(std::function<void()> action) { m_engine.atBoundary(std::move(action)); }
    // The boxes show Nini + 1 and Nfine + 1.
    void showRange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPlayCaption(const QString& caption) override;
    void setCancEnabled(bool enabled) override;
    void showPlayedNumber(const QString& text) override;
    void showPlayedName(const QString& text) override;
    void HighlightKey(int keyIndex, bool on) override;
    void focusPlay() override;
    bool loopTicked() const override;
    bool stepMode() const override;
    void leaveStepMode() override;

    void validateStart();
    void validateEnd();
    void arrowPressed(int arrow);
    void arrowReleased();

    PlayRangeFields m_range;
    PlaybackWidgets m_w;
    Hooks m_hooks;
    PlaybackEngine m_engine;
    RangeArrows m_arrows;
    int m_heldArrow = -1;
};
