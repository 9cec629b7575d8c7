#include "synthesizer.h"

#include "introplayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fluidsynth.h>

#ifdef PENTARO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {
// Below this (-46 dB) the synthesizer may stand still for part of a block, so that a note
// starts on its own frame: a gap of a millisecond in a tail this faint, just before a new
// note starts, is masked by that note.
constexpr float kQuietLevel = 5e-3f;

void quietLog(int, const char*, void*)
{
}

#ifdef PENTARO_HAVE_ALSA
void quietAlsa(const char*, int, const char*, int, const char*, ...)
{
}
#endif

// A missing sound device is reported once, in Italian, not on stderr.
void silenceLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, quietLog, nullptr);
#ifdef PENTARO_HAVE_ALSA
        snd_lib_error_set_handler(quietAlsa);
#endif
    });
}
}

Synthesizer::Synthesizer(double rate, const QStringList& soundFonts)
{
    silenceLibraries();
    m_settings = new_fluid_settings();
    fluid_settings_setnum(m_settings, "synth.sample-rate", rate);
    fluid_settings_setnum(m_settings, "synth.gain", 0.6);
    fluid_settings_setint(m_settings, "synth.chorus.active", 0);
    fluid_settings_setint(m_settings, "synth.reverb.active", 1);
    // The intro must not reset the channels the program set up; it is cleaned up at close.
    fluid_settings_setint(m_settings, "player.reset-synth", 0);
    fluid_settings_setstr(m_settings, "player.timing-source", "sample");
    m_synth = new_fluid_synth(m_settings);
    loadSoundFont(soundFonts);
    m_intro = std::make_unique<IntroPlayer>(m_synth);
}

Synthesizer::~Synthesizer()
{
    m_intro.reset();
    delete_fluid_synth(m_synth);
    delete_fluid_settings(m_settings);
}

QStringList Synthesizer::standardSoundFonts()
{
    // The user's own first; then the small one the timing was measured with (a fuller one
    // put the fast metronome's ticks and the answers' sound off their goals, docs/soundfont.md),
    // and whatever else the system names.
    return {QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("pentaro.sf2")),
            QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"),
            QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2")};
}

void Synthesizer::loadSoundFont(const QStringList& soundFonts)
{
    const QStringList candidates = soundFonts.isEmpty() ? standardSoundFonts() : soundFonts;
    QStringList unreadable;
    for (const QString& path : candidates) {
        if (!QFileInfo(path).isFile())
            continue;
        if (fluid_synth_sfload(m_synth, QFile::encodeName(path).constData(), 1) != FLUID_FAILED) {
            m_soundFont = path;
            return;
        }
        unreadable << path;
    }
    const QString userFolder = QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QString text = unreadable.isEmpty()
        ? QStringLiteral("Non è installato nessun SoundFont General MIDI: il sintetizzatore interno resterà muto.")
        : QStringLiteral("Il SoundFont \"%1\" non si può leggere: il sintetizzatore interno resterà muto.")
              .arg(QDir::toNativeSeparators(unreadable.first()));
    text += QStringLiteral("\nPer sentire le note installare il pacchetto \"timgm6mb-soundfont\" oppure "
                           "\"fluid-soundfont-gm\", o copiare un SoundFont con il nome \"pentaro.sf2\" nella "
                           "cartella %1.")
                .arg(userFolder);
    m_problem = text;
}

void Synthesizer::render(int frames, float* left, float* right)
{
    float* out[2] = {left, right};
    // No separate effect buffers: reverb is mixed into the dry output.
    float* fx[4] = {left, right, left, right};
    fluid_synth_process(m_synth, frames, 4, fx, 2, out);
    // The last block's level decides whether the next may stand still.
    for (int i = std::max(0, frames - BlockFrames); i < frames; ++i)
        m_blockPeak = std::max({m_blockPeak, std::abs(left[i]), std::abs(right[i])});
    m_phase = (m_phase + frames) % BlockFrames;
    if (m_phase == 0) {
        m_quiet = m_blockPeak < kQuietLevel;
        m_blockPeak = 0.0f;
    }
}

bool Synthesizer::sounding() const
{
    return m_waves.sounding() || fluid_synth_get_active_voice_count(m_synth) > 0 || m_intro->playing();
}
