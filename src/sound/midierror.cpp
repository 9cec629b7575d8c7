/*
 * Turns the MIDI layer's result codes into the Italian text shown to the user, as the default for
 * MidiDevices::errorText().
 */
#include "midioutput.h"

#include <QCoreApplication>

QString MidiError::text(int code)
{
    switch (code) {
    case Ok:
        return QStringLiteral("Nessun errore.");
    case BadDeviceId:
        return QStringLiteral("Il dispositivo MIDI richiesto non esiste.");
    case Allocated:
        return QStringLiteral("Il dispositivo MIDI è già in uso.");
    case InvalidHandle:
        return QStringLiteral("Nessun dispositivo MIDI aperto.");
    case NoAudioDevice:
        return QStringLiteral("Nessun dispositivo audio disponibile: il sintetizzatore interno non può suonare.");
    case NoMemory:
        return QStringLiteral("Memoria insufficiente.");
    // Failed has no case of its own and lands here, as "codice 1", together with any unknown code.
    default:
        return QStringLiteral("Errore del dispositivo MIDI (codice %1).").arg(code);
    }
}
