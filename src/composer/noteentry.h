#pragma once

#include "melodymodel.h"

// The rules of note and rest entry at the end of the melody, without pixels: the window
// mirrors EntryState into its buttons and labels after each call.
namespace NoteEntry {

// A note-symbol button click; returns whether the selection changed.
bool selectSymbol(EntryState& e, int index);
// An attribute button click: selects it, or clears the attributes when it is the selected
// one (for the triplet also restarting its count).
void clickAttribute(EntryState& e, int index);
void ClearAttributes(EntryState& e);

// RitmVal and AttributeLetter of the note about to be appended. A tie takes the previous
// event out of the melody (its value goes into RitmVal).
void ComputeInsertValue(EntryState& e, MelodyModel& m);

enum class Result { Appended, NoActiveNote, MelodyFull, TieTooLong };
// "Ins. Nota": appends ActiveNote (36..95) with the computed value and letter, then the
// range bookkeeping and the attribute reset. A tie whose sum would be longer than a melody
// file holds changes nothing.
Result insertNote(EntryState& e, MelodyModel& m);
QString tieTooLongMessage();
// "Ins. Pausa": appends a rest of the symbol's value (dotted or triplet as selected).
Result insertRest(EntryState& e, MelodyModel& m);

// After an insertion: a finished triplet releases its button; without "Conserva
// attributi" any other attribute is dropped too. Nothing changes during a triplet.
void resetAttributesAfterInsert(EntryState& e);

}
