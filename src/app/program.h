#pragma once

#include "core/clock.h"
#include "sound/funzionimm.h"
#include "dialogs/helpsystem.h"
#include "mainwindow.h"
#include "core/messageservice.h"
#include "sound/midiinput.h"
#include "sound/rtmididevices.h"
#include "core/settings.h"
#include "sound/synthengine.h"
#include "sound/systemsound.h"

#include <QTranslator>

#include <memory>

// The whole program as it runs: its services, settings and main window, made once the
// application object exists. The MIDI output closes with it.
class Program {
public:
    // What the program keeps time with, tells the student through, sounds on and hears the
    // MIDI keyboard from. Each one left empty is the desktop's own, as main has them; the
    // services given must outlive the program.
    struct Services {
        Clock* clock = nullptr;                     // the system clock
        MessageService* messages = nullptr;         // modal message boxes
        MidiInputPorts* midiInputPorts = nullptr;   // the system's MIDI sources through RtMidi
        SynthEngine::Options synth;                 // the built-in synthesizer on the sound server
    };

    Program();
    explicit Program(Services services);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    MainWindow& window() { return *m_window; }
    SystemSound& sound() { return m_sound; }
    Settings& settings() { return m_settings; }

private:
    // Names, icon, style, number locale and the toolkit's Italian texts, before any window.
    static std::unique_ptr<QTranslator> setUpApplication();

    std::unique_ptr<QTranslator> m_toolkitTexts;
    std::unique_ptr<SystemClock> m_systemClock;
    Clock& m_clock;
    std::unique_ptr<QtMessageService> m_messageBoxes;
    MessageService& m_messages;
    SystemSound m_sound;
    Settings m_settings;
    FunzioniMM m_mm;
    std::unique_ptr<RtMidiInputPorts> m_systemPorts;
    MidiInputPorts& m_inputPorts;
    MidiInput m_input;
    HelpSystem m_help;
    // Built once the input is in place: every window takes the keyboard's notes as it is built.
    std::unique_ptr<MainWindow> m_window;
};
