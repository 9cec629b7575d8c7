#pragma once

#include <QDialog>

class FunzioniMM;
class HelpService;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollBar;

// "MIDI Test": lists the output devices, opens the one clicked as the program's output,
// sounds a test A and changes the instrument; below, the MIDI keyboards listened to and
// the switch that turns them off for the run.
class FrmMidiTest final : public QDialog {
    Q_OBJECT
public:
    FrmMidiTest(FunzioniMM& mm, HelpService& help, QWidget* parent = nullptr);

    static constexpr int kTestKey = 69;
    static constexpr int kHighestInstrument = 125;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activation();
    void deviceChosen(QListWidgetItem* item);
    void instrumentChanged(int value);
    static QString deviceIdText(int id);
    void showInputs(const QStringList& sources);

    FunzioniMM& m_mm;
    QLabel* m_label1;
    QListWidget* m_lstMidiDev;
    QLabel* m_lblDevID;
    QLabel* m_label2;
    QScrollBar* m_instrS;
    QLabel* m_lblInstr;
    QPushButton* m_cmdTest;
    QPushButton* m_cmdOff;
    QPushButton* m_cmdChiudi;
    QLabel* m_label3;
    QListWidget* m_lstMidiIn;
    QCheckBox* m_chkMidiIn;
};
