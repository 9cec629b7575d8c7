#pragma once

#include <QScrollBar>

// A vertical volume bar with its loudest end at the top. A plain vertical scroll bar
// grows downwards, and turning only its drawing round leaves its arrows, track clicks,
// wheel and keys working the other way; so the bar keeps Qt's own orientation and reads
// its position from the top: every gesture that moves the handle up makes it louder.
// A screen reader is given the volume as the bar's value, too.
class VolumeBar : public QScrollBar {
    Q_OBJECT
public:
    explicit VolumeBar(int maximum, QWidget* parent = nullptr);

    int volume() const { return maximum() - value(); }
    void setVolume(int volume) { setValue(maximum() - volume); }

signals:
    void volumeChanged(int volume);
};
