#pragma once

// The help topic of each window, as F1 asks for it.
namespace HelpTopic {
enum : int {
    Contents = 1,
    Main = 2,              // the note-reading drill
    NoteRecognition = 3,   // ear training, one per drill
    Intervals = 5,
    Chords = 7,
    Metronome = 8,         // the main window while its metronome panel is open
    MetronomeSetup = 9,
    Composer = 10,
    CopyFromFloppy = 11,
    ReferenceChart = 12,
    MidiTest = 13,
    About = 14,
};
}
