#include "answerkeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace {
// X11 and Wayland key codes (evdev + 8) of the physical keys, whatever the layout says.
int keyOfScanCode(quint32 code)
{
    switch (code) {
    case 40: return AnswerKeys::D;
    case 41: return AnswerKeys::F;
    case 42: return AnswerKeys::G;
    case 43: return AnswerKeys::H;
    case 87: return AnswerKeys::Keypad1;
    case 88: return AnswerKeys::Keypad2;
    case 89: return AnswerKeys::Keypad3;
    case 9: return AnswerKeys::Escape;
    default: return -1;
    }
}

// Platforms without scan codes (offscreen, synthesized events): the key and its keypad flag.
int keyOfQtKey(int key, bool keypad)
{
    if (keypad) {
        switch (key) {
        case Qt::Key_1:
        case Qt::Key_End: return AnswerKeys::Keypad1;
        case Qt::Key_2:
        case Qt::Key_Down: return AnswerKeys::Keypad2;
        case Qt::Key_3:
        case Qt::Key_PageDown: return AnswerKeys::Keypad3;
        default: return -1;
        }
    }
    switch (key) {
    case Qt::Key_D: return AnswerKeys::D;
    case Qt::Key_F: return AnswerKeys::F;
    case Qt::Key_G: return AnswerKeys::G;
    case Qt::Key_H: return AnswerKeys::H;
    case Qt::Key_Escape: return AnswerKeys::Escape;
    default: return -1;
    }
}
}

AnswerKeys::AnswerKeys(QObject* parent)
    : QObject(parent)
{
}

int AnswerKeys::keyOf(const QKeyEvent& event)
{
    if (event.nativeScanCode() != 0)
        return keyOfScanCode(event.nativeScanCode());
    return keyOfQtKey(event.key(), event.modifiers() & Qt::KeypadModifier);
}

void AnswerKeys::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    releaseAll();
    if (active)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

void AnswerKeys::endPass()
{
    m_pressedSincePass = {};
    m_news = false;
}

void AnswerKeys::releaseAll()
{
    m_down = {};
    m_pressedSincePass = {};
}

bool AnswerKeys::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyOf(*keyEvent);
        if (key < 0 || keyEvent->isAutoRepeat())
            break;
        const bool down = event->type() == QEvent::KeyPress;
        m_down[size_t(key)] = down;
        if (down)
            m_pressedSincePass[size_t(key)] = true;
        m_news = true;
        break;
    }
    case QEvent::ApplicationDeactivate:
    case QEvent::WindowDeactivate:
        releaseAll();
        m_news = true;
        break;
    default:
        break;
    }
    return false;
}
