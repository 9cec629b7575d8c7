/*
 * Colours widgets through their palettes: each setter copies the palette, changes a few roles and
 * puts it back, so the other roles keep their values.
 */
#include "buttoncolour.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

void paintButtonColour(QWidget* button, const QColor& colour)
{
    QPalette p = button->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Button, colour);
        p.setColor(group, QPalette::ButtonText, Qt::black);
    }
    const QColor grey(0xD8, 0xD8, 0xD8);
    // Each channel is one third colour and two thirds grey: pure red (255, 0, 0) gives (229, 144,
    // 144), still a red but a faint one.
    const QColor washed((colour.red() + 2 * grey.red()) / 3, (colour.green() + 2 * grey.green()) / 3,
                        (colour.blue() + 2 * grey.blue()) / 3);
    p.setColor(QPalette::Disabled, QPalette::Button, washed);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    button->setPalette(p);
}

void setBackgroundColour(QWidget* widget, const QColor& colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::Button, colour);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

QColor backgroundColour(const QWidget* widget)
{
    return widget->palette().color(QPalette::Window);
}
