#include "program.h"

#include "core/apppaths.h"
#include "resources/programicon.h"
#include "core/textformat.h"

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

namespace {
// The desktop's own service, unless the caller gave one.
template <typename Own, typename Service> std::unique_ptr<Own> unlessGiven(const Service* given)
{
    return given ? nullptr : std::make_unique<Own>();
}
}

Program::Program()
    : Program(Services{})
{
}

Program::Program(Services services)
    : m_toolkitTexts(setUpApplication())
    , m_systemClock(unlessGiven<SystemClock>(services.clock))
    , m_clock(services.clock ? *services.clock : *m_systemClock)
    , m_messageBoxes(unlessGiven<QtMessageService>(services.messages))
    , m_messages(services.messages ? *services.messages : *m_messageBoxes)
    , m_sound(std::move(services.synth))
    , m_mm(m_settings, m_sound, m_sound, m_sound, m_clock, m_messages)
    , m_systemPorts(unlessGiven<RtMidiInputPorts>(services.midiInputPorts))
    , m_inputPorts(services.midiInputPorts ? *services.midiInputPorts : *m_systemPorts)
    , m_input(m_inputPorts)
    , m_help(AppPaths::helpFolder())
{
    m_mm.random() = RandomGenerator(RandomGenerator::runSeed());  // other questions each run, PENTARO_SEED repeats one
    m_mm.setMidiInput(&m_input);
    m_window = std::make_unique<MainWindow>(m_mm, m_help, AppPaths::soundFolder());
    m_input.start();
    m_window->setStartupProblemSource([this] { return m_sound.problem(); });
}

Program::~Program()
{
    m_mm.MidiClose();
}
