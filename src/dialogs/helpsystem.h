#pragma once

#include "helpservice.h"

#include "helpviewer.h"

#include <QPointer>
#include <QString>

// The help behind F1 and "Aiuto": one viewer window, reopened at each topic asked for.
// While a modal window is open the viewer belongs to it, or the modal window would
// keep the student from scrolling the help.
class HelpSystem final : public HelpService {
public:
    explicit HelpSystem(QString helpFolder);
    ~HelpSystem() override;

    void showTopic(int topic) override;
    HelpViewer* viewer() const { return m_viewer; }

private:
    QString m_folder;
    QPointer<HelpViewer> m_viewer;
};
