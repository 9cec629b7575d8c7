/*
 * Declares a dialog that keeps plain pointers to its widgets; Qt's parent links own them, so they
 * must not be deleted through these members.
 */
#pragma once

#include <QDialog>

class HelpService;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Informazioni sulla versione": the program's title and version.
class FrmAbout final : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(HelpService& help, QWidget* parent = nullptr);

    static QString versionText(int major, int minor, int revision);

private:
    QLabel* m_lblTitle;
    QLabel* m_lblVersion;
    QPlainTextEdit* m_text2;
    QPushButton* m_cmdOk;
};
