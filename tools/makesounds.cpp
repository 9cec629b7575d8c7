// Writes Pentaro's sound files: the intro tune (a standard MIDI file, with the writer the
// melody export uses) and the two feedback sounds (16-bit PCM WAV, with libsndfile).

#include "library/midifilewriter.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

bool writeFile(const std::string& path, const QByteArray& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(data.constData(), std::streamsize(data.size()));
    return bool(out);
}

// ---- the intro tune ----

struct Note {
    int start, length;   // ticks
    int channel, key, velocity;
};

QByteArray introTune()
{
    constexpr int q = 480;    // ticks per quarter
    constexpr int e = q / 2;
    // A bright rising phrase in C major at 150 bpm: two bars of 2/4 and a closing chord,
    // about two seconds in all.
    const int melody[] = {72, 76, 79, 76, 77, 81, 79, 71};   // C E G E F A G B
    std::vector<Note> notes;
    for (int i = 0; i < 8; ++i)
        notes.push_back({i * e, e - 20, 0, melody[i], i % 2 ? 84 : 96});
    for (int key : {72, 76, 79, 84})
        notes.push_back({8 * e, q, 0, key, key == 84 ? 100 : 80});
    const int bass[] = {48, 55, 53, 55};   // C G F G
    for (int i = 0; i < 4; ++i)
        notes.push_back({i * q, q - 30, 1, bass[i], 72});
    notes.push_back({4 * q, q, 1, 36, 80});
    notes.push_back({4 * q, q, 1, 48, 72});

    struct Event {
        int tick;
        int order;   // note-offs before note-ons at the same tick
        std::array<quint8, 3> data;
    };
    std::vector<Event> events;
    for (const Note& n : notes) {
        events.push_back({n.start, 1, {quint8(0x90 | n.channel), quint8(n.key), quint8(n.velocity)}});
        events.push_back({n.start + n.length, 0, {quint8(0x80 | n.channel), quint8(n.key), 0}});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });

    MidiFileWriter::Track track;
    track.meta(0, 0x51, QByteArrayView("\x06\x1A\x80", 3));   // 400000 us per quarter
    track.meta(0, 0x58, QByteArrayView("\x02\x02\x18\x08", 4));   // 2/4
    for (quint8 channel : {0, 1}) {
        track.event(0, {quint8(0xC0 | channel), 0x00});   // acoustic grand piano
        track.event(0, {quint8(0xB0 | channel), 0x07, 100});
    }
    for (const Event& ev : events)
        track.event(ev.tick, {ev.data[0], ev.data[1], ev.data[2]});
    return MidiFileWriter::header(0, 1, q) + track.chunk();
}

// ---- the feedback sounds ----

constexpr int kRate = 44100;

// 16-bit mono PCM, each sample rounded to the nearest step.
bool writeWav(const std::string& path, const std::vector<double>& samples)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> pcm;
    pcm.reserve(samples.size());
    for (double s : samples)
        pcm.push_back(short(std::lround(std::clamp(s, -1.0, 1.0) * 32767.0)));
    const bool written = sf_write_short(file, pcm.data(), sf_count_t(pcm.size())) == sf_count_t(pcm.size());
    return sf_close(file) == 0 && written;
}

// Quick attack, exponential decay, and a short fade so the end never clicks.
double envelope(double t, double length, double attack, double decay)
{
    const double rise = std::min(1.0, t / attack);
    const double tail = std::min(1.0, (length - t) / 0.01);
    return std::max(0.0, rise * std::exp(-t * decay) * tail);
}

// Right: two quick rising bell tones, bright and light (~0.3 s).
std::vector<double> rightSound()
{
    const double length = 0.3;
    std::vector<double> s(size_t(length * kRate), 0.0);
    const struct { double start, frequency; } tones[] = {{0.0, 1046.50}, {0.075, 1567.98}};   // C6, G6
    for (const auto& tone : tones) {
        for (size_t i = size_t(tone.start * kRate); i < s.size(); ++i) {
            const double t = double(i) / kRate - tone.start;
            const double w = 2.0 * std::numbers::pi * tone.frequency * t;
            const double bell = std::sin(w) + 0.3 * std::sin(2.0 * w) * std::exp(-t * 20.0) + 0.12 * std::sin(3.0 * w);
            s[i] += 0.13 * envelope(t, length - tone.start, 0.003, 11.0) * bell;
        }
    }
    return s;
}

// Wrong: a low, muffled, slightly falling buzz, clearly darker and longer (~0.4 s).
std::vector<double> wrongSound()
{
    const double length = 0.4;
    std::vector<double> s(size_t(length * kRate), 0.0);
    double phase = 0.0;
    double smooth = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double frequency = 155.56 - 25.0 * t / length;   // Eb3 sagging down
        phase += 2.0 * std::numbers::pi * frequency / kRate;
        double saw = 0.0;
        for (int h = 1; h <= 8; ++h)
            saw += std::sin(h * phase) / h;
        smooth += 0.18 * (saw - smooth);   // one-pole low-pass: dull, not harsh
        s[i] = 0.22 * envelope(t, length, 0.008, 4.0) * smooth;
    }
    return s;
}
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const bool ok = writeFile(folder + "ap.mid", introTune()) && writeWav(folder + "rok.wav", rightSound())
        && writeWav(folder + "rko.wav", wrongSound());
    if (!ok) {
        std::fprintf(stderr, "cannot write to %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
