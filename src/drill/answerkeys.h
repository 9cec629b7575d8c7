#pragma once

#include "core/physicalkeys.h"

#include <QObject>

#include <array>

class QKeyEvent;

// The keys of the automatic drill, read as down or up by physical key through the
// program's key layer; every key counts as released when the window loses focus.
class AnswerKeys : public QObject {
    Q_OBJECT
public:
    // In the order that decides between keys down together.
    enum Key { D, F, G, H, Keypad1, Keypad2, Keypad3, Escape, Count };
    static constexpr std::array<int, 7> kAnswerOf = {1, 3, 5, 7, 2, 4, 6};

    explicit AnswerKeys(QObject* parent = nullptr);

    // Listens to the keys only while active: the table only matters during a run.
    void setActive(bool active);
    // Down now, or pressed since the last pass (a tap shorter than one pass still counts).
    bool isDown(Key key) const;
    // A key changed since the last pass: the drill wakes up for it.
    bool hasNews() const { return m_news; }
    void endPass();
    void releaseAll();

    static int keyOf(const QKeyEvent& event);  // Key, or -1

private:
    static int keyOf(PhysicalKey key);

    PhysicalKeyState m_keys;
    std::array<bool, Count> m_pressedSincePass{};
    bool m_news = false;
};
