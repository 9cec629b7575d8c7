// A MIDI keyboard's note-on from the input's reader thread to the MIDI output layer, through
// the queued signal and the real window that sounds it (composer and ear-training window),
// on the real event loop. Also what one look for new sources costs where the back end
// cannot announce them.
#include "benchreport.h"
#include "core/clock.h"
#include "composer/frmcomposer.h"
#include "eartraining/frminto.h"
#include "sound/funzionimm.h"
#include "core/helpservice.h"
#include "core/messageservice.h"
#include "sound/midiinput.h"
#include "sound/rtmididevices.h"
#include "core/settings.h"
#include "sound/sounds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

// The output layer: notes are stamped as they reach it.
struct Arrivals {
    // Guards noteOn, which the output fills while the reader thread of measure erases and looks up
    // entries.
    std::mutex lock;
    std::map<int, Steady::time_point> noteOn;
};

class StampingOutput final : public MidiOutput {
public:
    explicit StampingOutput(Arrivals& a) : m_arrivals(a) {}
    int shortMessage(quint32 packed) override
    {
        // The time is taken before the lock, so waiting for the reader thread does not count as
        // latency.
        const auto now = Steady::now();
        // Accepts a note-on of whatever channel, but not one with velocity 0, which in MIDI means
        // note-off. For 0x643C90 the status is 0x90, the key 0x3C (60) and the velocity 0x64
        // (100).
        if ((packed & 0xF0) == 0x90 && ((packed >> 16) & 0x7F) > 0) {
            std::lock_guard<std::mutex> g(m_arrivals.lock);
            // emplace keeps the first stamp of a key; a repeated note-on changes nothing until the
            // reader has erased the entry.
            m_arrivals.noteOn.emplace(int((packed >> 8) & 0x7F), now);
        }
        return 0;
    }
    int reset() override { return 0; }
    int close() override { return 0; }

private:
    Arrivals& m_arrivals;
};

class StampingDevices final : public MidiDevices {
public:
    explicit StampingDevices(Arrivals& a) : m_arrivals(a) {}
    int count() override { return 0; }
    QString name(int) override { return QStringLiteral("uscita"); }
    // Every opened output writes to the same Arrivals, which therefore has to outlive them all;
    // main declares it ahead of the devices and the MIDI layer.
    std::unique_ptr<MidiOutput> open(int, int& error) override
    {
        error = 0;
        return std::make_unique<StampingOutput>(m_arrivals);
    }

private:
    Arrivals& m_arrivals;
};

struct Silent final : MidiFilePlayer, WavePlayer {
    bool open(const QString&) override { return true; }
    int play() override { return 0; }
    int close() override { return 0; }
    QString fileErrorText(int) override { return {}; }
    void play(const QString&, bool) override {}
};

struct NoMessages final : MessageService {
    void inform(const QString&, const QString&) override {}
    bool ask(const QString&, const QString&) override { return false; }
};
struct NoHelp final : HelpService {
    void showTopic(int) override {}
};

// One keyboard whose reader thread the benchmark plays on.
class BenchPorts final : public MidiInputPorts {
public:
    QStringList names() override { return {QStringLiteral("Tastiera")}; }
    bool open(const QString&, Receiver receive) override
    {
        m_receive = std::move(receive);
        return true;
    }
    void close(const QString&) override { m_receive = nullptr; }
    bool watch(std::function<void()>) override { return true; }
    // Calls the receiver directly on the caller's thread, as a driver's reader thread would. The
    // port must be open, since close empties the receiver.
    void send(quint32 packed) { m_receive(packed); }

private:
    Receiver m_receive;
};

struct Figures {
    double p50, p99, max;
};

// Plays the notes from a second thread while this one runs the event loop that delivers them, then
// sorts the delays to read off the percentiles. Without one arrival the figures are all -1.
Figures measure(QApplication& app, BenchPorts& ports, Arrivals& arrivals, int notes)
{
    std::vector<Steady::time_point> sent(128);
    std::vector<double> latencies;
    std::thread reader([&] {
        // Gives the event loop below time to start, so the first notes do not wait for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int i = 0; i < notes; ++i) {
            const int key = 36 + i % 60;
            {
                // The keys repeat after 60 notes, and the old stamp would otherwise survive the
                // emplace and be taken for the new note's arrival.
                std::lock_guard<std::mutex> g(arrivals.lock);
                arrivals.noteOn.erase(key);
            }
            sent[size_t(key)] = Steady::now();
            ports.send(0x90 | quint32(key) << 8 | 100u << 16);
            // With the pause after the note-off, a note has about 10 ms to arrive. A later one is
            // left out of the percentiles and shows only in the count of arrived notes.
            std::this_thread::sleep_for(std::chrono::milliseconds(6));
            ports.send(0x80 | quint32(key) << 8);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            std::lock_guard<std::mutex> g(arrivals.lock);
            const auto it = arrivals.noteOn.find(key);
            if (it != arrivals.noteOn.end())
                latencies.push_back(std::chrono::duration<double, std::milli>(it->second - sent[size_t(key)]).count());
        }
        // The exit is queued to the application's own thread, because the event loop runs there
        // and not on the reader.
        QMetaObject::invokeMethod(&app, [&app] { app.exit(0); }, Qt::QueuedConnection);
    });
    app.exec();
    reader.join();
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty())
        return {-1, -1, -1};
    // With 600 sorted delays, 0.5 picks index 300 and 0.99 index 594; the min keeps the index
    // inside the list for a q of 1.
    const auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, size_t(q * double(latencies.size())))]; };
    if (int(latencies.size()) != notes)
        std::printf("  (%zu of %d notes arrived)\n", latencies.size(), notes);
    return {at(0.5), at(0.99), latencies.back()};
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SystemClock clock;
    NoMessages messages;
    NoHelp help;
    Silent silent;
    Arrivals arrivals;
    StampingDevices devices(arrivals);
    Settings settings;
    FunzioniMM mm(settings, devices, silent, silent, clock, messages);
    mm.MidiOpen(-1);
    BenchPorts ports;
    MidiInput input(ports);
    input.start();
    mm.setMidiInput(&input);

    constexpr int notes = 600;
    constexpr double goalMs = 2.0;
    {
        FrmComposer composer(mm, help);
        composer.show();
        composer.activateWindow();   // the composer plays MIDI notes while it is the active window
        // Lets the showing and activation take effect before the reader starts sending.
        QApplication::processEvents();
        const Figures f = measure(app, ports, arrivals, notes);
        std::printf("note-on to output, composer:      p50 %.3f ms  p99 %.3f ms  max %.3f ms  (goal p99 <= %.1f ms)\n",
                    f.p50, f.p99, f.max, goalMs);
        benchFigure("MIDI input note-on to output composer p99", f.p99, "ms", Goal::AtMost, goalMs);
        composer.close();
    }
    {
        // The composer's scope has ended by now, so this window alone is there to sound the notes.
        FrmInto into(mm, help);
        settings.EarTrainingMode = 3;
        into.show();
        const Figures f = measure(app, ports, arrivals, notes);
        std::printf("note-on to output, ear training:  p50 %.3f ms  p99 %.3f ms  max %.3f ms  (goal p99 <= %.1f ms)\n",
                    f.p50, f.p99, f.max, goalMs);
        benchFigure("MIDI input note-on to output ear training p99", f.p99, "ms", Goal::AtMost, goalMs);
        into.close();
    }

    // Where sources cannot be announced, the input looks for them every RescanMs; asking
    // for a JACK server that is not there is spaced out further.
    RtMidiInputPorts real;
    MidiInput looking(real);
    QElapsedTimer t;
    t.start();
    looking.start();
    // The first look is timed apart from the others because it includes asking for JACK, which is
    // charged at its own, longer interval below.
    const double firstMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    constexpr int looks = 50;
    for (int i = 0; i < looks; ++i)
        looking.rescan();
    const double perLookMs = double(t.nsecsElapsed()) / 1e6 / looks;
    // Adds up the milliseconds of work in one second: cost per look times looks per second, for
    // both kinds. As 10 ms in a second is 1 % of a core, the result is divided by 10 when
    // reported.
    const double perSecondMs = perLookMs * 1000.0 / MidiInput::RescanMs + firstMs * 1000.0 / RtMidiInputPorts::JackRetryMs;
    std::printf("sources %s; first look %.3f ms, later looks %.3f ms every %d ms: %.4f %% of a core\n",
                looking.watchesByEvents() ? "announced by the ALSA sequencer" : "not announced here", firstMs,
                perLookMs, MidiInput::RescanMs, perSecondMs / 10.0);
    benchFigure("MIDI input looking for sources CPU", perSecondMs / 10.0, "%core", Goal::AtMost, 1);
    // A missed goal does not change the exit code here; it is only passed on through benchFigure.
    return 0;
}
