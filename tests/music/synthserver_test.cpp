/*
 * Points the sound client at a local socket that takes connections but never answers, then opens
 * MIDI through the real SystemSound. The open has to end by its own time limit, report one message
 * and leave neither a handle nor an output behind. SilentServer comes first in the test because
 * its constructor redirects PULSE_SERVER, and being declared first it is also destroyed last,
 * after the sound is gone.
 */
#include "funzionimm.h"
#include "recordingsound.h"
#include "systemsound.h"
#include "virtualclock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

// A sound server that takes the connection and then says nothing, ever.
class SilentServer {
public:
    SilentServer()
    {
        const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("native")));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        m_ok = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(m_fd, 8) == 0;
        // The kernel completes the connection from the backlog; nobody ever reads it.
        m_previous = qgetenv("PULSE_SERVER");
        // An unset variable and an empty one both read as an empty array; this flag tells the
        // destructor whether to restore or to unset. Both are read before qputenv overwrites the
        // value.
        m_hadPrevious = qEnvironmentVariableIsSet("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + path);
    }
    ~SilentServer()
    {
        if (m_hadPrevious)
            qputenv("PULSE_SERVER", m_previous);
        else
            qunsetenv("PULSE_SERVER");
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_ok; }

private:
    QTemporaryDir m_dir;
    int m_fd = -1;
    bool m_ok = false;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

TEST(SynthServer, AServerThatAcceptsAndHangsMeansNoAudioDevice)
{
    SilentServer server;
    ASSERT_TRUE(server.ok());
    SynthEngine::Options options;
    options.serverTimeout = 0.1;
    options.soundFonts = {QStringLiteral("/nonexistent.sf2")};
    SystemSound sound(options);
    VirtualClock clock;
    RecordingMessages messages;
    Settings settings;
    FunzioniMM mm(settings, sound, sound, sound, clock, messages);

    // The wait is measured in real time, since the virtual clock given to the sound routines says
    // nothing about how long the call blocked.
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(mm.MidiOpen(-1));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_LT(waited, 5.0) << "gave up at its limit instead of waiting for the server";
    EXPECT_EQ(settings.MidiOutHandle, 0);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], QStringLiteral("Operation:Open\r\n") + sound.errorText(MidiError::NoAudioDevice));
    EXPECT_TRUE(sound.errorText(MidiError::NoAudioDevice).startsWith(MidiError::text(MidiError::NoAudioDevice)));
    EXPECT_FALSE(sound.synth().hasOutput());
}

}
