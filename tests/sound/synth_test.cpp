/*
 * Renders the synthesizer's output into memory and measures the samples: pitch, loudness, the
 * frame where a note starts and the share of one tone. A typical test builds an engine from
 * offline(), sends it messages between stretches of rendering by a Renderer, and compares windows
 * of r.out. Time advances with the rendering, or through a fakeNow variable that the timing tests
 * set themselves, so the order of sending and rendering decides the result. The tests that play
 * notes need a sound font; those that play wave files do not.
 */
#include "synthaudio.h"
#include "sound/synthengine.h"
#include "sound/systemsound.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <optional>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

// A mono 16-bit PCM file at 44.1 kHz, so that playing it resamples.
void writeSine(const QString& path, double frequency, double seconds, double level = 0.5)
{
    const int rate = 44100;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    // A failed assertion returns from this helper only; the calling test goes on.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<short> samples(size_t(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = short(std::lround(level * 32767.0 * std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate)));
    EXPECT_EQ(sf_write_short(file, samples.data(), sf_count_t(samples.size())), sf_count_t(samples.size()));
    EXPECT_EQ(sf_close(file), 0);
}

// Energy at one frequency, relative to the window's level.
double toneShare(const std::vector<float>& x, size_t begin, size_t end, double frequency, double rate)
{
    // Multiplying by a cosine and a sine and summing picks out the part at this frequency,
    // whatever its phase. The scaling makes a pure tone give 1: with amplitude 0.5 its rms is
    // 0.354, times the root of two is 0.5, and 0.5 / 0.5 = 1. The window must be neither empty nor
    // silent, as either would divide by zero.
    double re = 0, im = 0;
    for (size_t i = begin; i < end; ++i) {
        const double w = 2.0 * std::numbers::pi * frequency * double(i) / rate;
        re += x[i] * std::cos(w);
        im += x[i] * std::sin(w);
    }
    const double amplitude = 2.0 * std::hypot(re, im) / double(end - begin);
    return amplitude / (std::sqrt(2.0) * rms(x, begin, end));
}

// The intro tune as the source tree has it.
QString introPath()
{
    return QStringLiteral(PENTARO_SOURCE_DIR "/data/note/ap.mid");
}

struct PitchCase {
    int key;
    double hz;
};

class SynthPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(SynthPitch, NoteSoundsAtItsEqualTemperedFrequency)
{
    SynthEngine engine(offline());
    REQUIRE_SOUNDFONT(engine);
    Renderer r{engine};
    engine.send(program(1, 80));   // square lead: a steady tone with a strong fundamental
    engine.send(noteOn(1, GetParam().key, 100));
    r.seconds(0.8);
    // The window starts at 0.3 s and lasts 0.2 s, past the attack and inside the 0.8 s rendered.
    // Three cents are about 0.76 Hz at 440 Hz.
    const double hz = fundamentalHz(r.out, r.at(0.3), r.at(0.2), engine.sampleRate());
    EXPECT_NEAR(cents(hz, GetParam().hz), 0.0, 3.0) << hz << " Hz";
}

// Key 60 lies nine semitones below 69: 440 * 2^(-9/12) = 261.6256.
INSTANTIATE_TEST_SUITE_P(Keys, SynthPitch, ::testing::Values(PitchCase{69, 440.0}, PitchCase{60, 261.6256}));

// The residual of each onset against send time + latency, whatever the moment of the
// period the message was sent in: on its frame when it starts out of silence, within half
// a block (the synthesizer's step) while the last note still sounds.
void expectConstantLatency(double jitterSeconds, bool intoSilence)
{
    double fakeNow = 1000.0;
    // The engine reads the clock through this reference, so the test moves time by assigning
    // fakeNow.
    SynthEngine engine(offline([&] { return fakeNow; }));
    REQUIRE_SOUNDFONT(engine);
    const double rate = engine.sampleRate();
    const int period = engine.periodFrames();
    const double t0 = fakeNow;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-jitterSeconds, jitterSeconds);
    Renderer r{engine};

    const double fractions[] = {0.0, 0.13, 0.29, 0.41, 0.5, 0.62, 0.77, 0.86, 0.97};
    std::vector<double> expected;
    int nextNote = 0;
    // A wood block dies away below the quiet level in under 400 ms.
    const int spacing = intoSilence ? int(0.6 * rate / period) : 12;
    // The first 20 periods send nothing and at least 40 follow the last note, so its onset is
    // rendered too. With a spacing of 12, notes go out at periods 24, 36 and so on to 120, of 168
    // in all.
    for (int i = 0; i < 20 + spacing * int(std::size(fractions)) + 40; ++i) {
        const double periodStart = t0 + double(i) * period / rate;
        // The audio thread can wake late but not early, hence the absolute value. The lateness
        // does not add up, as each period is counted from its nominal start.
        fakeNow = periodStart + (jitterSeconds > 0 ? std::abs(jitter(random)) : 0.0);
        r.period();
        // Given a period is rendering, when a note is sent partway through it...
        if (i >= 20 && i % spacing == 0 && nextNote < int(std::size(fractions))) {
            fakeNow = periodStart + fractions[nextNote++] * period / rate;
            engine.send(noteOn(10, 76, 120));   // wood block: a sharp attack
            // Frame 0 of r.out stands for t0, so this is the output frame where the note is due.
            expected.push_back((fakeNow - t0) * rate + engine.latencyFrames());
            engine.send(noteOn(10, 76, 0));
        }
    }
    // Also ensures that residuals is not empty when its smallest and largest values are
    // dereferenced below.
    ASSERT_EQ(expected.size(), std::size(fractions));
    EXPECT_EQ(engine.lateMessages(), 0u);

    // ...then it starts at send time + latency (plus the sample's own attack, the same for
    // every note).
    std::vector<double> residuals;
    for (double e : expected) {
        const auto onset = onsetNear(r.out, e);
        ASSERT_TRUE(onset.has_value());
        residuals.push_back(double(*onset) - e);
    }
    // A late audio thread leaves the clock estimate a fraction of a millisecond off.
    const double slack = jitterSeconds > 0 ? 24.0 : 1.0;
    const auto [low, high] = std::minmax_element(residuals.begin(), residuals.end());
    // The spread shows how far the latency varies. Out of silence and with a punctual thread 2
    // frames are allowed, one each way; over a sounding note a whole block is added, since a start
    // may fall half a block to either side.
    EXPECT_LE(*high - *low, (intoSilence ? 0.0 : double(kBlock)) + 2 * slack);
    EXPECT_GE(*low, (intoSilence ? 0.0 : -kBlock / 2.0) - slack);
    EXPECT_LT(*high, kBlock / 2.0 + 48.0);
}

TEST(SynthTiming, NoteStartsAtSendTimePlusConstantLatency)
{
    expectConstantLatency(0.0, false);
}

TEST(SynthTiming, NoteOutOfSilenceStartsOnItsOwnFrame)
{
    expectConstantLatency(0.0, true);
}

TEST(SynthTiming, LatencyStaysConstantWhenTheAudioThreadIsLate)
{
    expectConstantLatency(0.0015, false);
    expectConstantLatency(0.0015, true);
}

TEST(SynthTiming, AMessageMeantForAMomentAgoSoundsByThatMoment)
{
    double fakeNow = 1000.0;
    SynthEngine engine(offline([&] { return fakeNow; }));
    REQUIRE_SOUNDFONT(engine);
    int error = -1;
    auto out = engine.openOutput(error);
    ASSERT_EQ(error, MidiError::Ok);
    const double rate = engine.sampleRate();
    const int period = engine.periodFrames();
    Renderer r{engine};
    // Takes the total number of periods since the start, not a number to add, and sets the clock
    // to the moment of each period's first frame before rendering it.
    auto renderUpTo = [&](int periods) {
        while (r.out.size() < size_t(periods) * size_t(period)) {
            fakeNow = 1000.0 + double(r.out.size()) / rate;
            r.period();
        }
    };
    renderUpTo(40);
    // Given a sender that wakes 5 ms after the moment its tick was meant for
    const double meant = fakeNow + 0.3 * period / rate;
    // The clock is 5 ms past the meant moment at the send, yet the expected frame is counted from
    // the meant one: an engine that timed from arrival would start the tick 5 ms later.
    fakeNow = meant + 0.005;
    ASSERT_EQ(out->shortMessageAt(noteOn(10, 76, 120), meant), MidiError::Ok);
    renderUpTo(40 + int(0.5 * rate / period));
    // Then the tick starts at the moment it was meant for plus the constant latency
    const double expected = (meant - 1000.0) * rate + engine.latencyFrames();
    const auto onset = onsetNear(r.out, expected);
    ASSERT_TRUE(onset.has_value());
    EXPECT_GE(double(*onset), expected - 1.0);
    EXPECT_LT(double(*onset), expected + double(kBlock) + 1.0);
    EXPECT_EQ(engine.lateMessages(), 0u);
}

TEST(SynthEngine, ResetSilencesEveryChannel)
{
    SynthEngine engine(offline());
    REQUIRE_SOUNDFONT(engine);
    int error = -1;
    auto out = engine.openOutput(error);
    ASSERT_EQ(error, MidiError::Ok);
    Renderer r{engine};
    out->shortMessage(program(1, 19));   // church organ: sustains for ever
    out->shortMessage(noteOn(1, 60, 100));
    out->shortMessage(program(2, 52));
    out->shortMessage(noteOn(2, 67, 100));
    r.seconds(0.5);
    const double before = rms(r.out, r.at(0.2), r.at(0.5));
    ASSERT_GT(before, 0.01);
    EXPECT_EQ(out->reset(), MidiError::Ok);
    // The window at 1.2 s opens 0.7 s after the reset, time for the release and the reverb to
    // fade; a factor of 0.01 is 40 dB down.
    r.seconds(1.0);
    EXPECT_LT(rms(r.out, r.at(1.2), r.at(1.5)), before * 0.01);
    EXPECT_EQ(out->close(), MidiError::Ok);
    EXPECT_EQ(out->shortMessage(noteOn(1, 60, 100)), MidiError::InvalidHandle);
}

// A reset sent after a message meant for later takes effect after it, whether it is meant
// for a moment of its own or not: a sustained note before both sounds until then.
TEST(SynthEngine, AResetNeverOvertakesAMessageSentBeforeIt)
{
    const struct {
        const char* story;
        bool tickFirst;
    } cases[] = {{"a reset meant for later", false}, {"a tick meant for later, then a reset at once", true}};
    for (bool stampAtRender : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.story) + (stampAtRender ? ", stamped at render" : ""));
            SynthEngine::Options options = offline();
            options.stampAtRender = stampAtRender;
            SynthEngine engine(options);
            REQUIRE_SOUNDFONT(engine);
            int error = -1;
            auto out = engine.openOutput(error);
            ASSERT_EQ(error, MidiError::Ok);
            Renderer r{engine};
            r.seconds(0.1);
            out->shortMessage(program(1, 19));   // church organ: sustains for ever
            out->shortMessage(noteOn(1, 60, 100));
            // This is both a moment on the engine's clock and, with the latency added, a place in
            // r.out. That needs the offline clock to start at 0 with the first frame.
            const double later = 0.1 + 0.4;
            if (c.tickFirst) {
                // Velocity 1 keeps the tick from adding much to the loudness measured; its task is
                // to hold the reset behind it.
                out->shortMessageAt(noteOn(10, 76, 1), later);
                out->reset();
            } else {
                out->resetAt(later);
            }
            r.seconds(1.4);
            const double latency = engine.latencyFrames() / engine.sampleRate();
            // Ends 20 ms before the reset's turn at 0.5 s. A reset applied as soon as it was sent,
            // at 0.1 s, would have faded the organ within this window.
            const double sounding = rms(r.out, r.at(0.2 + latency), r.at(later - 0.02 + latency));
            EXPECT_GT(sounding, 0.01) << "the note sounds until the reset's turn";
            // Then it ends, with the reverb's tail.
            EXPECT_LT(rms(r.out, r.at(later + 0.6 + latency), r.at(later + 0.9 + latency)), sounding * 0.01);
        }
    }
}

TEST(SynthEngine, CloseReleasesTheNotesOfTheOutput)
{
    SynthEngine engine(offline());
    REQUIRE_SOUNDFONT(engine);
    int error = -1;
    auto out = engine.openOutput(error);
    Renderer r{engine};
    out->shortMessage(program(1, 19));
    out->shortMessage(noteOn(1, 64, 100));
    r.seconds(0.4);
    const double before = rms(r.out, r.at(0.2), r.at(0.4));
    ASSERT_GT(before, 0.01);
    // Neither a note-off nor a reset is sent: closing alone must end the organ note.
    out->close();
    r.seconds(1.2);
    EXPECT_LT(rms(r.out, r.at(1.3), r.at(1.6)), before * 0.01);
}

TEST(SynthEngine, WithoutSoundFontItStaysSilentAndNamesThePackages)
{
    SynthEngine::Options options = offline();
    // Replaces the whole list, so a font installed on the machine cannot be picked up.
    options.soundFonts = {QStringLiteral("/nonexistent/pentaro.sf2")};
    SynthEngine engine(options);
    EXPECT_FALSE(engine.hasSoundFont());
    EXPECT_TRUE(engine.problem().contains(QStringLiteral("\"timgm6mb-soundfont\"")));
    EXPECT_TRUE(engine.problem().contains(QStringLiteral("\"fluid-soundfont-gm\"")));
    int error = -1;
    auto out = engine.openOutput(error);
    ASSERT_EQ(error, MidiError::Ok);
    // The missing font is reported through problem(), not through the output, which opens and
    // accepts notes as usual.
    EXPECT_EQ(out->shortMessage(noteOn(1, 60, 100)), MidiError::Ok);
    Renderer r{engine};
    r.seconds(0.3);
    EXPECT_LT(peak(r.out, 0, r.out.size()), kSilence);
}

TEST(SynthEngine, TheUsersSoundFontComesFirstThenTheDefaultThenTheFallback)
{
    const QStringList list = SynthEngine::standardSoundFonts();
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(list[0].endsWith(QStringLiteral("/pentaro.sf2"))) << list[0].toStdString();
    EXPECT_EQ(list.mid(1), (QStringList{QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"),
                                        QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2")}));
}

TEST(SynthEngine, SoundFontFoundMeansNoProblem)
{
    SynthEngine engine(offline());
    REQUIRE_SOUNDFONT(engine);
    EXPECT_TRUE(engine.problem().isEmpty());
}

TEST(SynthWave, NewSoundCutsThePreviousOne)
{
    QTemporaryDir dir;
    const QString low = dir.filePath(QStringLiteral("low.wav"));
    const QString high = dir.filePath(QStringLiteral("high.wav"));
    writeSine(low, 300.0, 1.0);
    writeSine(high, 1200.0, 1.0);
    SynthEngine engine(offline());
    Renderer r{engine};
    engine.playWave(low, false);
    r.seconds(0.3);
    const double rate = engine.sampleRate();
    EXPECT_NEAR(fundamentalHz(r.out, r.at(0.05), r.at(0.15), rate), 300.0, 0.5);
    engine.playWave(high, false);
    r.seconds(0.5);
    EXPECT_NEAR(fundamentalHz(r.out, r.at(0.4), r.at(0.2), rate), 1200.0, 1.0);
    // The low tone lasts 1 s, so without the cut at 0.3 s it would still sound through this whole
    // window and take a large share of it.
    EXPECT_LT(toneShare(r.out, r.at(0.4), r.at(0.7), 300.0, rate), 0.01);
    EXPECT_GT(toneShare(r.out, r.at(0.4), r.at(0.7), 1200.0, rate), 0.95);
}

TEST(SynthWave, UnplayableFileGivesTheDefaultSoundOrSilence)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("rok.wav"));
    const QString notWave = dir.filePath(QStringLiteral("rko.wav"));
    QFile text(notWave);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a sound");
    // Closed before anything is played, so that the text has reached the file.
    text.close();
    for (const QString& path : {missing, notWave}) {
        SynthEngine silent(offline());
        Renderer quiet{silent};
        silent.playWave(path, false);
        quiet.seconds(0.5);
        EXPECT_LT(peak(quiet.out, 0, quiet.out.size()), kSilence) << path.toStdString();

        SynthEngine fallback(offline());
        Renderer chime{fallback};
        // The second argument chooses what an unplayable file gives: true the default sound, false
        // silence. Each run has an engine of its own, so neither can hear the other's sound.
        fallback.playWave(path, true);
        chime.seconds(0.5);
        EXPECT_GT(rms(chime.out, 0, chime.out.size()), 0.02) << path.toStdString();
    }
}

TEST(SynthIntro, OpenFailsForMissingOrNonMidiFiles)
{
    QTemporaryDir dir;
    const QString wave = dir.filePath(QStringLiteral("ap.mid"));
    // A sound file under a MIDI name: the content, not the extension, must decide.
    writeSine(wave, 440.0, 0.1);
    SynthEngine engine(offline());
    EXPECT_FALSE(engine.openMidiFile(dir.filePath(QStringLiteral("missing.mid"))));
    EXPECT_FALSE(engine.openMidiFile(wave));
    EXPECT_FALSE(engine.openMidiFile(QString()));
    EXPECT_EQ(engine.playMidiFile(), SynthEngine::FileNotOpen);
    EXPECT_EQ(engine.closeMidiFile(), SynthEngine::FileNotOpen);
    EXPECT_EQ(SynthEngine::fileErrorText(SynthEngine::FileNotOpen), QStringLiteral("Nessun brano MIDI aperto."));
    EXPECT_EQ(SynthEngine::fileErrorText(SynthEngine::FileCannotPlay),
              QStringLiteral("Il sintetizzatore non può suonare il brano MIDI."));
    // A code without a text of its own still gives a message, with its number in it.
    EXPECT_EQ(SynthEngine::fileErrorText(7), QStringLiteral("Errore del lettore MIDI (codice 7)."));
}

TEST(SynthIntro, GeneratedTunePlaysForAboutTwoSecondsAndLeavesNothingBehind)
{
    SynthEngine engine(offline());
    REQUIRE_SOUNDFONT(engine);
    ASSERT_TRUE(QFile::exists(introPath())) << introPath().toStdString();
    Renderer r{engine};
    ASSERT_TRUE(engine.openMidiFile(introPath()));
    ASSERT_EQ(engine.playMidiFile(), 0);
    r.seconds(2.2);
    EXPECT_GT(rms(r.out, r.at(0.0), r.at(0.5)), 0.02);
    EXPECT_GT(rms(r.out, r.at(1.6), r.at(2.0)), 0.02);   // the closing chord
    EXPECT_LT(peak(r.out, 0, r.out.size()), 1.0f);       // no clipping
    EXPECT_EQ(engine.closeMidiFile(), 0);
    // The file was closed at 2.2 s, so the window from 2.5 s opens 0.3 s after that.
    r.seconds(0.5);
    // Only the reverb's tail, fading below -80 dB.
    EXPECT_LT(peak(r.out, r.at(2.5), r.at(2.7)), 1e-4f);

    // The channels are the program's again: a note sounds with the instrument it chose.
    engine.send(program(1, 80));
    engine.send(noteOn(1, 69, 100));
    r.seconds(0.8);
    // The note starts at 2.7 s and its pitch is measured from 3.2 to 3.4 s, before the rendering
    // ends at 3.5 s.
    EXPECT_NEAR(cents(fundamentalHz(r.out, r.at(3.2), r.at(0.2), engine.sampleRate()), 440.0), 0.0, 3.0);
}

TEST(SystemSound, DeviceListAndNames)
{
    SystemSound sound(offline());
    EXPECT_EQ(sound.name(-1), QStringLiteral("Sintetizzatore interno (FluidSynth)"));
    // The system's ports, as many as this machine has, each named, the built-in synthesizer not
    // among them; none past them.
    const int ports = sound.count();
    QStringList names;
    // Ports have the ids from 0 to count() - 1, and -1 is the built-in synthesizer. On a machine
    // without ports the list stays empty and the checks on it still hold.
    for (int id = 0; id < ports; ++id)
        names << sound.name(id);
    EXPECT_FALSE(names.contains(QString())) << names.join(", ").toStdString();
    EXPECT_FALSE(names.contains(sound.name(-1)));
    EXPECT_EQ(sound.name(ports), QString());
    int error = -1;
    EXPECT_EQ(sound.open(ports, error), nullptr);
    EXPECT_EQ(error, MidiError::BadDeviceId);
    auto synth = sound.open(-1, error);
    ASSERT_NE(synth, nullptr);
    EXPECT_EQ(error, MidiError::Ok);
    EXPECT_EQ(synth->shortMessage(noteOn(1, 60, 100)), MidiError::Ok);
    EXPECT_EQ(synth->close(), MidiError::Ok);
}

TEST(SystemSound, OutputOutlivingTheSoundReportsAnInvalidHandle)
{
    // Declared outside the block so that it lives on after the SystemSound that opened it is
    // destroyed.
    std::unique_ptr<MidiOutput> out;
    {
        SystemSound sound(offline());
        int error = -1;
        out = sound.open(-1, error);
        ASSERT_NE(out, nullptr);
    }
    // Using an output left over like this must give an error code, while closing it still counts
    // as a success.
    EXPECT_EQ(out->shortMessage(noteOn(1, 60, 100)), MidiError::InvalidHandle);
    EXPECT_EQ(out->close(), MidiError::Ok);
}

}
