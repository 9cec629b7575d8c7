#pragma once

#include <QPushButton>

#include <functional>

// A button of the composer's panels, named as the tests find it; Enter never presses it
// by default.
inline QPushButton* panelButton(QWidget* parent, const char* name, const QString& caption, const QString& tip = QString())
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}

// True when `text` holds any of `characters`.
inline bool holdsAnyOf(const QString& text, QStringView characters)
{
    for (const QChar c : characters)
        if (text.contains(c))
            return true;
    return false;
}

// How a command that may open a box runs: the composer hands it to its player, which runs
// it at once or, while a note of the melody sounds, at the next event boundary, so that no
// note is held for as long as the box stays open. Without a gate a command runs at once.
using CommandGate = std::function<void(std::function<void()>)>;

inline void runThrough(const CommandGate& gate, std::function<void()> command)
{
    if (gate)
        gate(std::move(command));
    else
        command();
}
