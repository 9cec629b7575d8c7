#include "program.h"

#include "apppaths.h"
#include "textformat.h"

#include <QApplication>
#include <QStyleFactory>

void Program::setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("Pentaro"));
    QApplication::setOrganizationName(QStringLiteral("Pentaro"));
    // The answer buttons are told apart by colour; Fusion paints button colours everywhere.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    useProgramLocale();
    AppPaths::libraryFolder();  // the melody library exists from the first run on
}

Program::Program()
    : m_mm(m_settings, m_sound, m_sound, m_sound, m_clock, m_messages)
    , m_help(AppPaths::helpFolder())
    , m_window(m_mm, m_help, AppPaths::soundFolder())
{
    m_window.setStartupProblemSource([this] { return m_sound.problem(); });
}

Program::~Program()
{
    m_mm.MidiClose();
}
