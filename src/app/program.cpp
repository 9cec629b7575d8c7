/*
 * Prepares the application object, then builds the services and the window and connects the MIDI
 * input, and closes the MIDI output at the end, before the members are destroyed.
 */
#include "program.h"

#include "apppaths.h"
#include "programicon.h"
#include "textformat.h"

#include <QApplication>
#include <QStyleFactory>

std::unique_ptr<QTranslator> Program::setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("Pentaro"));
    QApplication::setOrganizationName(QStringLiteral("Pentaro"));
    QApplication::setWindowIcon(programIcon());
    // The answer buttons are told apart by colour; Fusion paints button colours everywhere.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    useProgramLocale();
    std::unique_ptr<QTranslator> toolkitTexts = italianToolkitTexts();
    if (toolkitTexts)
        QApplication::installTranslator(toolkitTexts.get());
    AppPaths::libraryFolder();  // the melody library exists from the first run on
    // installTranslator does not take ownership, so the pointer must be kept as long as the texts
    // are wanted; m_toolkitTexts holds it.
    return toolkitTexts;
}

Program::Program()
    : m_toolkitTexts(setUpApplication())
    , m_mm(m_settings, m_sound, m_sound, m_sound, m_clock, m_messages)
    , m_input(m_inputPorts)
    , m_help(AppPaths::helpFolder())
    , m_window(m_mm, m_help, AppPaths::soundFolder())
{
    m_mm.setMidiInput(&m_input);
    m_input.start();
    m_window.setStartupProblemSource([this] { return m_sound.problem(); });
}

Program::~Program()
{
    m_mm.MidiClose();
}
