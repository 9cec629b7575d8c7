/*
 * Edits the melody at its end or at the step cursor, and adjusts IndiceNotaPP, Nini and Nfine
 * along with the item lists. step() picks the event and loads its pitch into ActiveNote, which
 * modify() and insertAfterStep() later write into the melody. Where a function answers Reset it
 * has changed nothing, so emptying the melody is left to the caller.
 */
#include "stepediting.h"

#include "noteentry.h"

#include <limits>

namespace StepEditing {

namespace {

qint16 pitchOrZero(const MelodyModel& m, int i)
{
    const std::optional<int> pitch = m.pitchAt(i);
    // ActiveNote is 16-bit, so a number too large for it reads as 0, like an item that is no
    // number, instead of being cut down to some other pitch.
    if (!pitch || *pitch < std::numeric_limits<qint16>::min() || *pitch > std::numeric_limits<qint16>::max())
        return 0;
    return qint16(*pitch);
}

bool isKnownAttribute(const QString& letter)
{
    return letter == u"n" || letter == u"s" || letter == u"t" || letter == u"a" || letter == u"p";
}

}

CancResult cancLast(MelodyModel& m)
{
    if (m.isEmpty())
        return CancResult::Nothing;
    if (m.Nt() == 1)
        return CancResult::Reset;
    m.removeLast();
    m.Nini = 0;
    // Taken after the removal, when Nt is already the new count: 4 events become 3 and Nfine is 2.
    m.Nfine = qint16(m.Nt() - 1);
    return CancResult::Removed;
}

StepResult step(MelodyModel& m, EntryState& e, bool forward)
{
    if (!m.StepMode) {
        m.StepMode = true;
        // Starting one before the range makes the first forward step land on Nini, while a first
        // backward step finds the cursor below Nini and goes to Nfine.
        m.IndiceNotaPP = qint16(m.Nini - 1);
    }
    qint16& k = m.IndiceNotaPP;
    if (forward) {
        // With Nini 2 and Nfine 5, stepping forward gives 2, 3, 4, 5, 2 and stepping backward 5,
        // 4, 3, 2, 5.
        k = k == m.Nfine ? m.Nini : qint16(k + 1);
    } else {
        if (k < m.Nini || k < 0 || k == m.Nini)
            k = m.Nfine;
        else
            --k;
    }
    // The cursor keeps its new place, which anomalousCursorMessage then reports, and ActiveNote
    // keeps the earlier pitch.
    if (k > m.Nt() - 1)
        return StepResult::Anomalous;
    e.ActiveNote = pitchOrZero(m, k);
    return StepResult::Stepped;
}

QString anomalousCursorMessage(const MelodyModel& m)
{
    return QStringLiteral("Nini= %1\r\nNfine= %2\r\nIndiceNotaPP= %3\r\nCondizione anomala !!!")
        .arg(m.Nini)
        .arg(m.Nfine)
        .arg(m.IndiceNotaPP);
}

PanelShown panelFor(const MelodyModel& m)
{
    PanelShown shown;
    const QString letter = m.NoteAtValArray(m.IndiceNotaPP);
    // Only a hand-edited file has other letters; the list offers the five, so show "n".
    shown.attribute = isKnownAttribute(letter) ? letter : QStringLiteral("n");
    shown.duration = m.DurationName();
    shown.modifyEnabled = shown.duration != u"na";
    return shown;
}

ModifyResult modify(MelodyModel& m, EntryState& e, const PanelInput& in)
{
    ModifyResult result;
    const int k = m.IndiceNotaPP;
    if (k < 0 || k >= m.Nt())
        return result;

    // An item that is not a number gives nullopt, which equals no pitch, so it is replaced too.
    if (m.pitchAt(k) != std::optional<int>(e.ActiveNote)) {
        m.replacePitch(k, QString::number(e.ActiveNote));
        result.actualNote = MelodyModel::nn(e.ActiveNote);
        result.actualNoteChanged = true;
        result.changed = true;
    }

    const double v = MelodyModel::ComboDuration(in.durata, in.per);
    // The stored value is compared with v before the triplet factor: with v = 1 on an event of
    // 0.5, a selected triplet writes 2 / 3.
    if (m.durationAt(k) != std::optional<double>(v)) {
        if (e.SelectedAttribute != EntryState::Triplet) {
            m.replaceDuration(k, MelodyModel::durationText(v, m.locale()));
        } else {
            m.replaceDuration(k, MelodyModel::durationText((v + v) / 3, m.locale()));
            NoteEntry::ClearAttributes(e);
        }
        result.changed = true;
    }

    // Comes after the pitch step so that a change to "p" has the last word and writes "00". A
    // change from "p" to another letter takes its pitch from ActiveNote.
    if (m.NoteAtValArray(k) != in.attribute) {
        m.replaceAttribute(k, in.attribute);
        if (in.attribute != u"p") {
            m.replacePitch(k, QString::number(e.ActiveNote));
            result.actualNote = MelodyModel::nn(e.ActiveNote);
        } else {
            m.replacePitch(k, QStringLiteral("00"));
            result.actualNote = QStringLiteral("P");
        }
        result.actualNoteChanged = true;
        result.changed = true;
    }

    if (result.changed && m.IndiceNotaPP < 0) {
        m.IndiceNotaPP = 0;
        m.StepMode = false;
    }
    return result;
}

DeleteResult deleteStepEvent(MelodyModel& m)
{
    const int newNt = m.Nt() - 1;
    if (newNt <= 0)
        return DeleteResult::Reset;
    // Nfine moves only if it would point past the shortened melody: with 5 events and Nfine 4 it
    // becomes 3.
    if (m.Nfine + 1 > newNt)
        m.Nfine = qint16(newNt - 1);
    // DeleteStepNote removes the event after the cursor, so the cursor steps back first: from 3 it
    // goes to 2, and event 3 is deleted.
    --m.IndiceNotaPP;
    if (m.IndiceNotaPP < m.Nini)
        m.Nini = m.IndiceNotaPP;
    m.DeleteStepNote();
    // Deleting event 0 took the cursor, and Nini with it, to -1; both return to the new first
    // event.
    if (m.IndiceNotaPP < 0) {
        m.IndiceNotaPP = 0;
        m.Nini = 0;
    }
    return DeleteResult::Deleted;
}

InsertResult insertAfterStep(MelodyModel& m, const EntryState& e, const PanelInput& in)
{
    // -1 inserts before the first event.
    if (m.IndiceNotaPP < -1 || m.IndiceNotaPP > m.Nt() - 1)
        return InsertResult::NoStepEvent;
    if (m.isFull())
        return InsertResult::MelodyFull;
    const QString pitch = in.attribute == u"p" ? QStringLiteral("00") : QString::number(e.ActiveNote);
    // A selected triplet takes its value from the note symbol, not from the panel's texts. The
    // entry state is const here, so the triplet count does not advance.
    const double value = e.SelectedAttribute == EntryState::Triplet ? (e.SymbolValue + e.SymbolValue) / 3
                                                                    : MelodyModel::ComboDuration(in.durata, in.per);
    if (!m.InsertAfterCursor(pitch, value, in.attribute))
        return InsertResult::MelodyFull;
    // The range grows by one, so an insertion inside it does not push its last event out.
    ++m.Nfine;
    return InsertResult::Inserted;
}

QString noStepEventMessage(const MelodyModel& m)
{
    return QStringLiteral("Nessuna nota nella posizione %1: la melodia ne ha %2 !!!")
        .arg(m.IndiceNotaPP + 1)
        .arg(m.Nt());
}

}
