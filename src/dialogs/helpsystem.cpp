#include "helpsystem.h"

#include "helpviewer.h"

HelpSystem::HelpSystem(QString helpFolder)
    : m_folder(std::move(helpFolder))
{
}

HelpSystem::~HelpSystem() = default;

void HelpSystem::showTopic(int topic)
{
    // One window of its own, whichever window asks: it stays open when a dialog closes
    // and keeps its place and its history.
    if (!m_viewer)
        m_viewer = std::make_unique<HelpViewer>(m_folder);
    m_viewer->showTopic(topic);
    m_viewer->show();
    m_viewer->raise();
    m_viewer->activateWindow();
}
