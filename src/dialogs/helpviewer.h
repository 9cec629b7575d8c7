#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QPushButton;
class QTextBrowser;
class QUrl;
class QWindow;

// The program's help: one HTML page per window, read from the help folder and shown
// at a topic number. A topic without its page shows a message saying so. It stays usable
// beside the modal dialogs, which still keep the windows behind them waiting.
class HelpViewer final : public QDialog {
    Q_OBJECT
public:
    explicit HelpViewer(const QString& helpFolder, QWidget* parent = nullptr);

    void showTopic(int topic);
    int topic() const { return m_topic; }
    QTextBrowser* browser() const { return m_browser; }

    // The page of each topic, by file name; empty for a topic the program does not have.
    static QString pageOf(int topic);
    static QString missingPageText(int topic);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stayBeside(QWindow* modal);
    void modalWindowGone();
    void showContents();
    void follow(const QUrl& link);
    void showMissing(int topic, const QString& path, bool unknownTopic);

    QString m_folder;
    QTextBrowser* m_browser;
    QPushButton* m_back;
    QPushButton* m_forward;
    int m_topic = 0;
    QPointer<QWindow> m_modal;  // the modal window the help stays beside
};
