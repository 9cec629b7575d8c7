/*
 * Keeps the shared score and gives the drills short ways to the settings, clock and messages held
 * by FunzioniMM. Waits refresh the window first, then run events until the deadline.
 */
#include "earcontext.h"

#include "clock.h"
#include "funzionimm.h"
#include "messageservice.h"
#include "settings.h"

#include "textformat.h"

void EarScore::reset()
{
    // The light is left alone; clearLight() handles it.
    m_right = 0;
    m_wrong = 0;
    m_answered = false;
}

void EarScore::RecordAnswer(bool right)
{
    saturatingIncrement(right ? m_right : m_wrong);
    m_answered = true;
    m_light = right ? Light::Right : Light::Wrong;
}

QString EarScore::percentText() const
{
    if (!m_answered)
        return QStringLiteral("0");
    // The leading :: reaches the free function instead of this method. 3 right and 1 wrong pass
    // 0.75.
    return ::percentText(double(m_right) / (double(m_right) + double(m_wrong)));
}

EarContext::EarContext(FunzioniMM& mm_, EarKeyboard& keyboard_)
    : mm(mm_)
    , keyboard(keyboard_)
{
}

Settings& EarContext::settings() const
{
    return mm.settings();
}

void EarContext::waitUntil(double deadline) const
{
    if (refresh)
        refresh();
    mm.clock().runEventsUntil(deadline);
}

void EarContext::waitToHandOver(double deadline) const
{
    waitUntil(deadline - FunzioniMM::HandOverLead);
}

double EarContext::now() const
{
    return mm.clock().now();
}

void EarContext::message(const QString& text) const
{
    mm.messages().inform(text);
}
