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

    static QString defaultTitle() { return QStringLiteral("Pentaro"); }
};

class QtMessageService final : public MessageService {
public:
    void inform(const QString& text, const QString& title = defaultTitle()) override;
    bool ask(const QString& text, const QString& title = defaultTitle()) override;
};
