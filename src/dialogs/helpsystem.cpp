/*
 * Keeps track of one help viewer, made when a topic is first asked for and replaced when the
 * active modal window is no longer its parent.
 */
#include "helpsystem.h"

#include "helpviewer.h"

#include <QApplication>

HelpSystem::HelpSystem(QString helpFolder)
    : m_folder(std::move(helpFolder))
{
}

HelpSystem::~HelpSystem()
{
    if (m_viewer && !m_viewer->parent())
        delete m_viewer;
}

void HelpSystem::showTopic(int topic)
{
    QWidget* owner = QApplication::activeModalWidget();
    if (m_viewer && owner == m_viewer)
        owner = m_viewer->parentWidget();
    if (m_viewer && m_viewer->parentWidget() != owner) {
        HelpViewer* old = m_viewer;
        // Cleared first because deleteLater leaves the old window alive for a while, and the test
        // below must already see no viewer.
        m_viewer.clear();
        old->hide();
        if (old->parent())
            old->deleteLater();
        else
            delete old;
    }
    if (!m_viewer)
        m_viewer = new HelpViewer(m_folder, owner);
    m_viewer->showTopic(topic);
    m_viewer->show();
    m_viewer->raise();
    m_viewer->activateWindow();
}
