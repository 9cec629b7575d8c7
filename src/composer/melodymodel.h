#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The composer's one melody: three parallel lists of items (pitch, duration in quarter
// notes, attribute letter), the event count, the play range and the step cursor.
//
// The item arrays are the source of truth; the three ";"-terminated list texts
// (NoteString, NoteRitString, NoteAtValString) are derived from them and built only when
// read, so an edit never re-splits or re-joins a long melody. Every operation changes all
// three arrays together; none draws or sounds anything.
//
// Items are kept as text, exactly as entered or loaded:
//   pitch      MIDI note 36..95 in decimal, "00" (or "0") for a rest
//   duration   quarter notes, written by durationText() (locale decimal separator)
//   attribute  "n" normal, "s" staccato, "t" tenuto, "a" accented, "p" rest
// Positions are 0-based; the window shows them 1-based.
class MelodyModel {
public:
    // Nt, Nini, Nfine and IndiceNotaPP are 16-bit: a melody holds at most this many events.
    static constexpr int MaxEvents = 32767;
    static QString tooLongMessage();

    static constexpr int TempoMin = 20;
    static constexpr int TempoMax = 250;
    static constexpr int TempoInitial = 60;

    explicit MelodyModel(const QLocale& locale = QLocale());

    // The list texts, e.g. "60;62;00;" / "1;0,5;0,5;" / "n;s;p;". Empty for no events.
    const QString& NoteString() const;
    const QString& NoteRitString() const;
    const QString& NoteAtValString() const;

    // Item i of each list; the empty text for i outside 0..Nt-1 (so NoteArray(Nt) is the
    // trailing empty element of a split list).
    QString NoteArray(int i) const;
    QString NoteRitArray(int i) const;
    QString NoteAtValArray(int i) const;
    const QStringList& noteItems() const { return m_notes; }
    const QStringList& ritItems() const { return m_rits; }
    const QStringList& atValItems() const { return m_atVals; }

    qint16 Nt() const { return m_count; }
    bool isEmpty() const { return m_notes.isEmpty(); }
    bool isFull() const { return m_notes.size() >= MaxEvents; }

    // Pitch of event i as a number (0 for a rest); nullopt when the item is not a whole
    // number (only a hand-edited file has such items).
    std::optional<int> pitchAt(int i) const;
    // Duration of event i in quarter notes; nullopt when the item is not a number.
    std::optional<double> durationAt(int i) const;

    // Play range (inclusive, 0-based), step cursor and step mode, playback speed. Plain
    // fields: the player takes Nini and Nfine by reference and re-reads them while playing.
    qint16 Nini = 0;
    qint16 Nfine = 0;
    qint16 IndiceNotaPP = 0;
    bool StepMode = false;
    quint8 Tempo = TempoInitial;

    enum class SplitResult { Ok, CountsDiffer, TooLong };
    // Replaces the melody by three list texts (a loaded file): splits them at ";" and sets
    // the arrays. A last item without its ";" still counts. Lists of different lengths or
    // of more than MaxEvents items are refused and leave the melody as it was.
    SplitResult SplitMelody(const QString& notes, const QString& rits, const QString& atVals);

    // Appends one event. Refused (false, nothing changed) when the melody is full.
    bool append(const QString& pitch, double value, const QString& letter);
    bool appendItems(const QString& pitch, const QString& durationItem, const QString& letter);
    // Drops the last event; nothing on an empty melody.
    void removeLast();
    // Removes event pos (0 <= pos < Nt).
    void removeAt(int pos);
    // Inserts an event so that it becomes event pos (0 <= pos <= Nt); refused when full.
    bool insertAt(int pos, const QString& pitch, const QString& durationItem, const QString& letter);

    // Removes the event after the step cursor (IndiceNotaPP + 1; event 0 when the cursor
    // is -1). The cursor is not moved.
    void DeleteStepNote();
    // Inserts an event after the step cursor and moves the cursor onto it; refused when full.
    bool InsertAfterCursor(const QString& pitch, double value, const QString& letter);

    // Replace one item of event pos (0 <= pos < Nt).
    void replacePitch(int pos, const QString& item);
    void replaceDuration(int pos, const QString& item);
    void replaceAttribute(int pos, const QString& item);

    // No events; Nt, Nini and Nfine become 0.
    void clear();

    // Adds `semitones` to every note, or to none: refused (false) when a note would leave
    // 36..95. Rests stay "00". A melody of rests only is left untouched (true).
    bool transpose(int semitones);
    // The first event whose pitch would leave 36..95, or -1 when all fit.
    int firstUnfitForTransposition(int semitones) const;

    // The names line: nn of every event followed by ";", keeping the last maxChars characters.
    QString noteNamesTail(int maxChars = 40) const;

    // The name of the duration at the step cursor ("1/4", "(1/8).", ...), "na" if unnamed.
    QString DurationName() const;

    const QLocale& locale() const { return m_locale; }
    void setLocale(const QLocale& locale) { m_locale = locale; invalidateTexts(); }

    // Texts and values shared with the window.
    // Items of Str split at ";", item Pos replaced by Nv, joined again.
    static QString UpdateString(const QString& Str, int Pos, const QString& Nv);
    // Italian pitch-class name (sharps only) of 36..95, "P" for 0, empty otherwise.
    static QString nn(int pitch);
    // nn of a pitch item; a non-number item has the empty name.
    static QString nnItem(const QString& item);
    // Up to 15 significant digits, no trailing zeros, no grouping, the locale's separator:
    // "0,5", "0,666666666666667", "1,5" under an Italian locale.
    static QString durationText(double value, const QLocale& locale);
    // Reads a duration with either decimal separator, so a file written under one locale
    // reads the same under another.
    static std::optional<double> durationValue(const QString& text);
    // The name of a value among the thirteen named ones, "na" for any other.
    static QString durationNameOf(double value);
    // The value of a duration text of the editing panel ("na" and unknown texts count as
    // 1) times the multiplier text "1".."4".
    static double ComboDuration(const QString& durata, const QString& per);
    // The duration list's items, in order ("4/4", "(4/4).", ... "1/64", "na").
    static QStringList durationTexts();

private:
    void invalidateTexts();
    void countChanged() { m_count = qint16(m_notes.size()); }
    static QString join(const QStringList& items);

    QLocale m_locale;
    QStringList m_notes;
    QStringList m_rits;
    QStringList m_atVals;
    qint16 m_count = 0;
    // Derived texts, rebuilt on demand; append and remove-last keep them current.
    mutable QString m_noteText, m_ritText, m_atValText;
    mutable bool m_textsValid = true;
};

// What note and rest entry works with: the pitch to insert, the note symbol and the
// attribute chosen, and the triplet counter.
struct EntryState {
    static constexpr quint8 NoAttribute = 6;
    enum Attribute : quint8 { Dot = 0, Staccato = 1, Tie = 2, Triplet = 3, Tenuto = 4, Accent = 5 };

    qint16 ActiveNote = 0;
    quint8 SelectedSymbol = 2;
    double SymbolValue = 1;
    quint8 SelectedAttribute = NoAttribute;
    QString AttributeLetter = QStringLiteral("n");
    double RitmVal = 0;
    quint8 ContaTerz = 0;
    bool keepAttributes = false;   // "Conserva attributi"

    // Value of note-symbol button i: 4, 2, 1, 0.5 ... 0.0625.
    static double symbolValue(int index);
};
