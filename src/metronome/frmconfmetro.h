#pragma once

#include <QDialog>
#include <QList>

class FunzioniMM;
class ClickLabel;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct Settings;

// The metronome's configuration: one percussion sound per accent level, a custom
// pattern with its time-signature text, example patterns and a test. There is no
// cancel: however it closes, what it shows becomes the setting.
class FrmConfMetro : public QDialog {
    Q_OBJECT
public:
    FrmConfMetro(Settings& settings, FunzioniMM& mm, QWidget* parent = nullptr);

    static QString instructions();   // the five CR LF lines of Text1
    static const QList<int>& keysA();
    static const QList<int>& keysB();
    static const QList<int>& keysC();

    bool loadingChoices() const { return m_loadingChoices; }
    bool testing() const { return m_testing; }

    void done(int result) override;

private:
    void playPreview(qint16 key);
    void presetChosen(int index);
    void test();
    void storeClosingChoices();

    Settings& m_s;
    FunzioniMM& m_mm;
    bool m_loadingChoices = false;
    bool m_testing = false;
    bool m_closePending = false;
    int m_closeResult = 0;

    QPlainTextEdit* m_text1;
    ClickLabel* m_lblA;
    ClickLabel* m_lblB1;
    ClickLabel* m_lblC;
    QComboBox* m_instrA;
    QComboBox* m_instrB1;
    QComboBox* m_instrC;
    QComboBox* m_seqPreset;
    QLineEdit* m_txtPattern;
    QLineEdit* m_txtTempo;
    QPushButton* m_cmdTest;
    QPushButton* m_cmdOk;
};
