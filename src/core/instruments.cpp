/*
 * Looks up an instrument's name by its MIDI program number and builds the numbered caption from
 * it. The number is the index into one fixed table, so the order of the table is what gives each
 * name its meaning.
 */
#include "instruments.h"

#include <array>

namespace {
// Counted from 0: index 16 is "Hammond Organ" and 40 is "Violin". Adding or removing an entry in
// the middle would shift the names after it. Some names occur twice, such as "Slap Bass" at 36 and
// 37, so a name alone does not identify a program.
constexpr std::array<const char*, 128> kNames = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Rhodes Piano", "Chorused Piano", "Harpsichord", "Clavinet", "Celesta", "Glockenspiel", "Music box",
    "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer", "Hammond Organ", "Percussive Organ",
    "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica", "Tango Accordian",
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics", "Acoustic Bass",
    "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass", "Slap Bass", "Slap Bass", "Synth Bass",
    "Synth Bass", "Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings", "Pizzicato Strings",
    "Orchestral Harp", "Timpani", "String Ensemble", "String Ensemble", "Synth Strings", "Synth Strings",
    "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit", "Trumpet", "Trombone", "Tuba",
    "Muted Trumpet", "French Horn", "Brass Section", "Synth Brass", "Synth Brass", "Soprano Sax", "Alto Sax",
    "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon", "Clarinet", "Piccolo", "Flute",
    "Recorder", "Pan Flute", "Bottle Blow", "Shakuhachi", "Whistle", "Ocarina", "Lead (square)",
    "Lead (sawtooth)", "Lead (caliope lead)", "Lead (chiff lead)", "Lead (charang)", "Lead (voice)",
    "Lead (fifths)", "Lead (brass + lead)", "Pad (new age)", "Pad (warm)", "Pad (polysynth)", "Pad (choir)",
    "Pad (bowed)", "Pad (metallic)", "Pad (halo)", "Pad (sweep)", "FX (rain)", "FX (soundtrack)",
    "FX (crystal)", "FX (atmosphere)", "FX (brightness)", "FX (goblins)", "FX (echoes)", "FX (sci-fi)",
    "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bagpipe", "Fiddle", "Shanai", "Tinkle Bell", "Agogo",
    "Steel Drums", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter", "Applause",
    "Gunshot",
};
}

// The range check comes before the cast to size_t, which would turn -1 into a huge index.
QString InstrumentName(qint32 program)
{
    if (program < 0 || program > 127)
        return {};
    return QString::fromLatin1(kNames[size_t(program)]);
}

// A number out of range still gives a caption, with nothing after the dash: 128 becomes "128-".
QString instrumentCaption(qint32 program)
{
    return QString::number(program) + QLatin1Char('-') + InstrumentName(program);
}
