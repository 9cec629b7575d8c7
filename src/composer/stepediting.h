#pragma once

#include "melodymodel.h"

#include <QString>

// Taking back the last event, stepping through the play range and the editing panel's
// changes, as plain rules on the model. The window shows what the results say.
namespace StepEditing {

enum class CancResult { Nothing, Reset, Removed };
// "Canc.": one event left resets the window, more drop the last and put the range over
// the whole melody.
CancResult cancLast(MelodyModel& m);

enum class StepResult { Stepped, Anomalous };
// "<" (forward false) and ">" (forward true): starts step mode at Nini - 1 when off, then
// moves the cursor cyclically through the play range. On a cursor beyond the last event
// only the cursor changes (Anomalous); otherwise ActiveNote takes the event's pitch.
StepResult step(MelodyModel& m, EntryState& e, bool forward);
// "Nini= ...", "Nfine= ...", "IndiceNotaPP= ...", "Condizione anomala !!!".
QString anomalousCursorMessage(const MelodyModel& m);

// What the editing panel shows for the step event.
struct PanelShown {
    QString attribute;      // one of n, s, t, a, p
    QString duration;       // a duration list text, "na" when the value has no name
    bool modifyEnabled;     // "M" can apply it
};
PanelShown panelFor(const MelodyModel& m);

struct PanelInput {
    QString durata;         // cmbDurata
    QString per;            // cmbPer
    QString attribute;      // cmbAttributi
};

struct ModifyResult {
    bool changed = false;
    QString actualNote;     // new text of lblActualNote, when it changed
    bool actualNoteChanged = false;
};
// "M": pitch, value and attribute of the step event, each changed only where it differs.
// A triplet selected makes the value two thirds and clears the attributes.
ModifyResult modify(MelodyModel& m, EntryState& e, const PanelInput& in);

enum class DeleteResult { Reset, Deleted };
// "Cancella nota": deletes the step event; the cursor goes to the event before it (or
// stays on 0) and the range shrinks to fit.
DeleteResult deleteStepEvent(MelodyModel& m);

enum class InsertResult { Inserted, MelodyFull, NoStepEvent };
// "Inserisci nota": inserts after the step event and moves the cursor onto it. Nothing
// changes when the melody is full, or when the cursor stands on no event of the melody
// (a step past its last event).
InsertResult insertAfterStep(MelodyModel& m, const EntryState& e, const PanelInput& in);
// The refusal of NoStepEvent.
QString noStepEventMessage(const MelodyModel& m);

}
