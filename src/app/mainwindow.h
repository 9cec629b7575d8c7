/*
 * Declares the window that carries the drill and metronome panels, builds the menus and opens ear
 * training. It keeps plain references to mm and help, so both must outlive it. The start-up
 * problem is passed in as a function, so its text is worked out when asked for, not when it is
 * set.
 */
#pragma once

#include <QMainWindow>

#include <functional>
#include <map>

class DrillPanel;
class FrmInto;
class FunzioniMM;
class HelpService;
class MetronomePanel;
class QAction;
class QMenu;
class QPushButton;

// The program's first and last window: the note-reading drill, the metronome panel and
// the menus that open everything else.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(FunzioniMM& mm, HelpService& help, const QString& soundFolder, QWidget* parent = nullptr);

    // Called once the output is open, for problems worth telling at start (no SoundFont).
    void setStartupProblemSource(std::function<QString()> source) { m_startupProblem = std::move(source); }

    DrillPanel* drill() const { return m_drill; }
    MetronomePanel* metronome() const { return m_metro; }
    // Starts null, so callers must allow for there being no ear training window.
    FrmInto* earTraining() const { return m_frmInto; }
    int helpTopic() const { return m_helpTopic; }
    // The inverse of the flag: false from construction until m_firstActivation is cleared.
    bool firstActivationDone() const { return !m_firstActivation; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    QAction* addItem(QMenu* menu, const QString& caption, const char* name, const QKeySequence& shortcut = {});
    void scheduleFirstActivation();
    void firstActivation();
    void refreshActions();
    void drillRunningChanged(bool running);
    void openEarTraining(qint32 mode, bool intervalDrill, bool chordDrill);

    FunzioniMM& m_mm;
    HelpService& m_helpService;
    QString m_soundFolder;
    DrillPanel* m_drill;
    MetronomePanel* m_metro;
    QPushButton* m_cmdEsci;
    std::map<QString, QAction*> m_actions;
    QMenu* m_f1 = nullptr;
    QMenu* m_es = nullptr;
    QMenu* m_opzioni = nullptr;
    QMenu* m_help = nullptr;
    static constexpr int kActivationGrace = 300;
    bool m_firstActivation = true;
    bool m_introRunning = false;
    bool m_drillRunning = false;
    int m_helpTopic = 2;
    // Empty until setStartupProblemSource is called; calling an empty std::function throws, so it
    // has to be tested first.
    std::function<QString()> m_startupProblem;
    FrmInto* m_frmInto = nullptr;
};
