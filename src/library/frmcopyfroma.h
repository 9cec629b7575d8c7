#pragma once

#include <QDialog>

#include <functional>

class MessageService;
class QLabel;
class QListWidget;
class QPushButton;
struct Settings;

// "Copia files da dischetto": lists the melodies on the removable medium and copies the
// chosen ones into the current library folder.
class frmCopyFromA : public QDialog {
    Q_OBJECT
public:
    // `refreshLibrary` is the composer's Aggiorna, run after a copy.
    frmCopyFromA(Settings& settings, MessageService& messages, const QString& libraryRoot,
                 std::function<void()> refreshLibrary, QWidget* composer = nullptr);

    bool CopyBusy = false;

    QLabel* Label1;
    QLabel* lblCurrPath;
    QListWidget* List1;
    QPushButton* cmdCopia;
    QPushButton* cmdChiudi;
    QPushButton* cmdCartella;

    void listMedium();
    void copySelected();
    void chooseFolder();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Settings& m_settings;
    MessageService& m_messages;
    QString m_libraryRoot;
    std::function<void()> m_refreshLibrary;
    bool m_placed = false;
};
