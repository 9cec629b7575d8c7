#pragma once

#include "clock.h"
#include "funzionimm.h"
#include "helpsystem.h"
#include "mainwindow.h"
#include "messageservice.h"
#include "settings.h"
#include "systemsound.h"

// The whole program as it runs: its services, settings and main window, made once the
// application object exists. The MIDI output closes with it.
class Program {
public:
    // Names, style and number locale of the application; before the first window.
    static void setUpApplication();

    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    MainWindow& window() { return m_window; }
    SystemSound& sound() { return m_sound; }

private:
    SystemClock m_clock;
    QtMessageService m_messages;
    SystemSound m_sound;
    Settings m_settings;
    FunzioniMM m_mm;
    HelpSystem m_help;
    MainWindow m_window;
};
