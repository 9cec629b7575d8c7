/*
 * Turns the chosen pitch, symbol and attribute into one event at the end of the melody. The insert
 * functions test for refusal first, then put the value and letter into EntryState, append them to
 * the model, move the range end and release the attributes. That order matters, because computing
 * a tie already takes the last event out and computing a triplet already counts it.
 */
#include "noteentry.h"

#include "library/melodyfile.h"

namespace NoteEntry {

bool selectSymbol(EntryState& e, int index)
{
    // Clicking the symbol already selected counts as no change, just like an index outside 0..6.
    if (index < 0 || index > 6 || index == e.SelectedSymbol)
        return false;
    e.SelectedSymbol = quint8(index);
    e.SymbolValue = EntryState::symbolValue(index);
    return true;
}

void ClearAttributes(EntryState& e)
{
    e.SelectedAttribute = EntryState::NoAttribute;
}

void clickAttribute(EntryState& e, int index)
{
    if (index < 0 || index > 5)
        return;
    if (index == e.SelectedAttribute) {
        ClearAttributes(e);
        // Restarting the count keeps an abandoned triplet from shortening the next one.
        if (index == EntryState::Triplet)
            e.ContaTerz = 0;
        return;
    }
    e.SelectedAttribute = quint8(index);
}

namespace {

double durationOrZero(const MelodyModel& m, int i)
{
    // An item that is not a number counts as 0, so a tie to it yields just the new symbol's value.
    return m.durationAt(i).value_or(0);
}

// A triplet note takes two thirds of its symbol, summed first as the value is written.
double tripletValue(double symbolValue)
{
    return (symbolValue + symbolValue) / 3;
}

void afterAppend(MelodyModel& m)
{
    // Needs at least one event: with 5 events Nfine becomes 4. Nini is left alone.
    m.Nfine = qint16(m.Nt() - 1);
}

// The value as it reads back from the text the model writes for it.
bool longerThanAFileHolds(const MelodyModel& m, double value)
{
    // Going through the text applies the limit to the rounded value, the one that a reader of the
    // text would get.
    const std::optional<double> written = MelodyModel::durationValue(MelodyModel::durationText(value, m.locale()));
    return !written || *written > MelodyFormat::MaxDuration;
}

}

void ComputeInsertValue(EntryState& e, MelodyModel& m)
{
    e.AttributeLetter = QStringLiteral("n");
    switch (e.SelectedAttribute) {
    case EntryState::Dot:
        // A dot adds half: a symbol value of 1 gives 0.5 + 1 = 1.5.
        e.RitmVal = e.SymbolValue / 2 + e.SymbolValue;
        break;
    case EntryState::Staccato:
        e.AttributeLetter = QStringLiteral("s");
        e.RitmVal = e.SymbolValue;
        break;
    case EntryState::Tenuto:
        e.AttributeLetter = QStringLiteral("t");
        e.RitmVal = e.SymbolValue;
        break;
    case EntryState::Accent:
        e.AttributeLetter = QStringLiteral("a");
        e.RitmVal = e.SymbolValue;
        break;
    case EntryState::Triplet:
        // Counted before the append, so the third note already stands at 3 when
        // resetAttributesAfterInsert tests it.
        ++e.ContaTerz;
        e.RitmVal = tripletValue(e.SymbolValue);
        break;
    case EntryState::Tie:
        if (m.isEmpty()) {
            e.RitmVal = e.SymbolValue;
        } else {
            // The tied note replaces the previous event, whatever it was.
            e.RitmVal = e.SymbolValue + durationOrZero(m, m.Nt() - 1);
            // The old duration has to be read before this. A 1 tied to a 0.5 ends up as a single
            // event of 1.5 once the caller appends it.
            m.removeLast();
        }
        break;
    default:
        e.RitmVal = e.SymbolValue;
        break;
    }
}

void resetAttributesAfterInsert(EntryState& e)
{
    if (e.SelectedAttribute == EntryState::Triplet && e.ContaTerz < 3)
        return;
    // The third triplet note releases the button even when keepAttributes is set.
    if (e.ContaTerz == 3) {
        ClearAttributes(e);
        e.AttributeLetter = QStringLiteral("n");
        e.ContaTerz = 0;
    }
    if (!e.keepAttributes) {
        ClearAttributes(e);
        e.AttributeLetter = QStringLiteral("n");
    }
}

Result insertNote(EntryState& e, MelodyModel& m)
{
    if (e.ActiveNote < 36 || e.ActiveNote > 95)
        return Result::NoActiveNote;
    // A tie replaces the last event, so it fits even in a full melody.
    const bool replacesLast = e.SelectedAttribute == EntryState::Tie && !m.isEmpty();
    if (m.isFull() && !replacesLast)
        return Result::MelodyFull;
    // Has to come before ComputeInsertValue, which would already have removed the event being tied
    // to.
    if (replacesLast && longerThanAFileHolds(m, e.SymbolValue + durationOrZero(m, m.Nt() - 1)))
        return Result::TieTooLong;
    ComputeInsertValue(e, m);
    m.append(QString::number(e.ActiveNote), e.RitmVal, e.AttributeLetter);
    afterAppend(m);
    resetAttributesAfterInsert(e);
    return Result::Appended;
}

QString tieTooLongMessage()
{
    return QStringLiteral("Legatura non possibile: una nota dura al massimo %1 quarti !!!")
        .arg(MelodyFormat::MaxDuration);
}

Result insertRest(EntryState& e, MelodyModel& m)
{
    // A rest does not tie, so no event makes room for it and a full melody refuses it even with
    // Tie selected.
    if (m.isFull())
        return Result::MelodyFull;
    if (e.SelectedAttribute == EntryState::Dot) {
        e.RitmVal = e.SymbolValue / 2 + e.SymbolValue;
    } else if (e.SelectedAttribute == EntryState::Triplet) {
        ++e.ContaTerz;
        e.RitmVal = tripletValue(e.SymbolValue);
    } else {
        e.RitmVal = e.SymbolValue;
    }
    e.AttributeLetter = QStringLiteral("p");
    m.append(QStringLiteral("00"), e.RitmVal, e.AttributeLetter);
    afterAppend(m);
    resetAttributesAfterInsert(e);
    return Result::Appended;
}

}
