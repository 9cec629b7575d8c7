#pragma once

#include <QPushButton>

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
