#pragma once

class QColor;
class QWidget;

// A coloured button that still looks disabled when it is: the colour is washed out and
// the caption greyed.
void paintButtonColour(QWidget* button, const QColor& colour);

// Fills the widget's background with a solid colour (lamps, coloured labels, panels).
void setBackgroundColour(QWidget* widget, const QColor& colour);
QColor backgroundColour(const QWidget* widget);
