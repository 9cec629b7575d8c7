#pragma once

#include <QString>

class QWidget;

// Modal messages go through here so tests can record them instead of blocking.
class MessageService {
public:
    virtual ~MessageService() = default;
    // A message box with one OK button.
    virtual void inform(const QString& text, const QString& title = defaultTitle()) = 0;
    // A question with Yes and No; only Yes returns true.
    virtual bool ask(const QString& text, const QString& title = defaultTitle()) = 0;
    // An input box; cancel gives the empty text, as an empty answer does. A service that
    // cannot ask answers as if cancelled.
    virtual QString askText(const QString& prompt, const QString& title, const QString& initial = QString())
    {
        Q_UNUSED(prompt) Q_UNUSED(title) Q_UNUSED(initial) return QString();
    }
    // A folder chooser starting at `start`; cancel gives the empty text.
    virtual QString chooseFolder(const QString& title, const QString& start)
    {
        Q_UNUSED(title) Q_UNUSED(start) return QString();
    }
    // A file name to write, starting at `start`, with a filter such as "File MIDI (*.mid)";
    // cancel gives the empty text. The file chooser asks before replacing a file.
    virtual QString chooseFileToWrite(const QString& title, const QString& start, const QString& filter)
    {
        Q_UNUSED(title) Q_UNUSED(start) Q_UNUSED(filter) return QString();
    }

    static QString defaultTitle() { return QStringLiteral("Pentaro"); }
};

class QtMessageService final : public MessageService {
public:
    void inform(const QString& text, const QString& title = defaultTitle()) override;
    bool ask(const QString& text, const QString& title = defaultTitle()) override;
    QString askText(const QString& prompt, const QString& title, const QString& initial = QString()) override;
    QString chooseFolder(const QString& title, const QString& start) override;
    QString chooseFileToWrite(const QString& title, const QString& start, const QString& filter) override;
};
