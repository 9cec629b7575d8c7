#pragma once

#include <QObject>

#include <functional>

class InputHold;
class QKeyEvent;
class QWidget;

// Catches the student's clicks and keys aimed at one window into an InputHold, from
// start() to stop(), to be sent again when the hold lets them through. What `plays` lets
// by (the keys that play the piano) goes on at once; shortcuts wait with their keys, and
// a drag's moves are dropped so that nothing is dragged meanwhile. The window keeps
// painting: only input is caught.
class HeldInput final : public QObject {
public:
    HeldInput(QWidget& window, InputHold& hold, std::function<bool(const QKeyEvent&)> plays);

    void start();
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    InputHold& m_hold;
    std::function<bool(const QKeyEvent&)> m_plays;
};
