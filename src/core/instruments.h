#pragma once

#include <QString>
#include <QtGlobal>

// General MIDI program names as the program spells them; empty outside 0..127.
QString InstrumentName(qint32 program);
// "16-Hammond Organ"
QString instrumentCaption(qint32 program);
