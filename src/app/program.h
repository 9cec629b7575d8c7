#pragma once

#include "clock.h"
#include "funzionimm.h"
#include "helpsystem.h"
#include "mainwindow.h"
#include "messageservice.h"
#include "midiinput.h"
#include "rtmididevices.h"
#include "settings.h"
#include "systemsound.h"

#include <QTranslator>

#include <memory>

// The whole program as it runs: its services, settings and main window, made once the
// application object exists. The MIDI output closes with it.
class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    MainWindow& window() { return m_window; }
    SystemSound& sound() { return m_sound; }

private:
    // Names, icon, style, number locale and the toolkit's Italian texts, before any window.
    static std::unique_ptr<QTranslator> setUpApplication();

    std::unique_ptr<QTranslator> m_toolkitTexts;
    SystemClock m_clock;
    QtMessageService m_messages;
    SystemSound m_sound;
    Settings m_settings;
    FunzioniMM m_mm;
    RtMidiInputPorts m_inputPorts;
    MidiInput m_input;
    HelpSystem m_help;
    MainWindow m_window;
};
