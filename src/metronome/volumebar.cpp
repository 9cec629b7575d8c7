/*
 * Reports scroll positions as loudness: with maximum 100, position 30 is volume 70.
 */
#include "volumebar.h"

VolumeBar::VolumeBar(int maximum, QWidget* parent)
    : QScrollBar(Qt::Vertical, parent)
{
    setRange(0, maximum);
    connect(this, &QScrollBar::valueChanged, this, [this](int value) { emit volumeChanged(this->maximum() - value); });
}
