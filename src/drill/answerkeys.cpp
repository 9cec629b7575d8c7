/*
 * Turns physical key changes into what one pass of the automatic drill can read. The signals set a
 * latch per key and the news flag, isDown joins the latch to the live state, and endPass clears
 * both once a pass has read them.
 */
#include "answerkeys.h"

#include <QKeyEvent>

namespace {
// Indexed by Key: keyOf returns the index found here and isDown looks keys up by it, so the order
// must follow the enum.
constexpr std::array<PhysicalKey, AnswerKeys::Count> kPhysical = {
    PhysicalKey::D,       PhysicalKey::F,       PhysicalKey::G,       PhysicalKey::H,
    PhysicalKey::Numpad1, PhysicalKey::Numpad2, PhysicalKey::Numpad3, PhysicalKey::Escape,
};
}

AnswerKeys::AnswerKeys(QObject* parent)
    : QObject(parent)
{
    connect(&m_keys, &PhysicalKeyState::pressed, this, [this](PhysicalKey key) {
        const int k = keyOf(key);
        if (k >= 0)
            m_pressedSincePass[size_t(k)] = true;
        m_news = m_news || k >= 0;
    });
    connect(&m_keys, &PhysicalKeyState::released, this, [this](PhysicalKey key) {
        m_news = m_news || keyOf(key) >= 0;
    });
    // No single key is reported here, so the latches go all at once and the news flag is set to
    // wake the waiting drill.
    connect(&m_keys, &PhysicalKeyState::allReleased, this, [this] {
        m_pressedSincePass = {};
        m_news = true;
    });
}

int AnswerKeys::keyOf(PhysicalKey key)
{
    for (size_t k = 0; k < kPhysical.size(); ++k)
        if (kPhysical[k] == key)
            return int(k);
    return -1;
}

int AnswerKeys::keyOf(const QKeyEvent& event)
{
    return keyOf(PhysicalKeys::identify(event));
}

bool AnswerKeys::isDown(Key key) const
{
    return m_keys.isDown(kPhysical[size_t(key)]) || m_pressedSincePass[size_t(key)];
}

void AnswerKeys::setActive(bool active)
{
    m_keys.setActive(active);
}

void AnswerKeys::endPass()
{
    m_pressedSincePass = {};
    m_news = false;
}

void AnswerKeys::releaseAll()
{
    m_keys.releaseAll();
}
