#pragma once

#include "synthaudio.h"
#include "virtualclock.h"

// Virtual time that the offline synthesizer keeps up with: before time moves on to a
// deadline, the audio up to it is rendered, each period dated by its own first frame.
// Give the synthesizer synthTime() as its clock.
class RenderingClock final : public Clock {
public:
    RenderingClock(VirtualClock& inner, Renderer& renderer) : m_inner(inner), m_renderer(renderer) {}

    double now() const override { return m_inner.now(); }
    void sleepUntil(double deadline) override
    {
        renderTo(deadline);
        m_inner.sleepUntil(deadline);
    }
    void runEventsUntil(double deadline, const std::function<bool()>& done = {}) override
    {
        renderTo(deadline);
        m_inner.runEventsUntil(deadline, done);
    }
    double secondsSinceMidnight() const override { return m_inner.secondsSinceMidnight(); }

    // The synthesizer's clock: the period being rendered, else the program's time.
    double synthTime() const { return m_rendering ? m_renderTime : m_inner.now(); }
    void renderTo(double deadline)
    {
        m_rendering = true;
        while (double(m_renderer.out.size()) < deadline * m_renderer.engine.sampleRate()) {
            m_renderTime = double(m_renderer.out.size()) / m_renderer.engine.sampleRate();
            m_renderer.period();
        }
        m_rendering = false;
    }

private:
    VirtualClock& m_inner;
    Renderer& m_renderer;
    bool m_rendering = false;
    double m_renderTime = 0;
};
