#pragma once

#include "core/helpservice.h"

#include "helpviewer.h"

#include <QString>

#include <memory>

// The help behind F1 and "Aiuto": one viewer window, reopened at each topic asked for,
// from the main window and from its dialogs alike.
class HelpSystem final : public HelpService {
public:
    explicit HelpSystem(QString helpFolder);
    ~HelpSystem() override;

    void showTopic(int topic) override;
    HelpViewer* viewer() const { return m_viewer.get(); }

private:
    QString m_folder;
    std::unique_ptr<HelpViewer> m_viewer;
};
