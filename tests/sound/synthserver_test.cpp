#include "sound/funzionimm.h"
#include "sound/pulseoutput.h"
#include "recordingsound.h"
#include "sound/systemsound.h"
#include "virtualclock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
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
    SystemSound::Device device;
    device.serverTimeout = 0.1;
    options.outputs = SystemSound::deviceOutputs(device);
    options.soundFonts = {QStringLiteral("/nonexistent.sf2")};
    SystemSound sound(options);
    VirtualClock clock;
    RecordingMessages messages;
    Settings settings;
    FunzioniMM mm(settings, sound, sound, sound, clock, messages);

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

struct ReportCase {
    const char* name;
    qint64 readFrames;     // taken by the server at the report's moment
    qint64 writtenFrames;  // written so far
    int sinkUsec;          // the sink's latency then
    int ageUsec;           // how long ago the report was current
    bool playing;
    bool corrupt;
    double ahead;          // seconds; NaN: cannot tell
};

class PulseTimingReport : public ::testing::TestWithParam<ReportCase> {};

// The frame after the last written is heard once the frames queued before it and the sink's
// latency have played, counted from the report's moment, not from now.
TEST_P(PulseTimingReport, DatesTheNextFrame)
{
    constexpr int rate = 48000;
    constexpr qint64 frameBytes = 8;
    const ReportCase& c = GetParam();
    pa_timing_info info{};
    info.timestamp = {1000, 900000};
    info.read_index = c.readFrames * frameBytes;
    info.write_index = c.writtenFrames * frameBytes;
    info.sink_usec = pa_usec_t(c.sinkUsec);
    info.playing = c.playing;
    info.write_index_corrupt = c.corrupt;
    const long usec = 900000 + c.ageUsec;
    const timeval now{1000 + usec / 1000000, usec % 1000000};
    const double ahead = PulseOutput::aheadOf(info, now, rate);
    if (std::isnan(c.ahead))
        EXPECT_TRUE(std::isnan(ahead));
    else
        EXPECT_NEAR(ahead, c.ahead, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PulseTimingReport,
    ::testing::Values(
        // 100 ms queued, a 5 ms sink, a report 10 ms old: 95 ms ahead.
        ReportCase{"queuedAndSink", 96000, 100800, 5000, 10000, true, false, 0.095},
        // The same, the report current: the age counts against the lead.
        ReportCase{"fresh", 96000, 100800, 5000, 0, true, false, 0.105},
        // Across a second boundary of the clock.
        ReportCase{"ageAcrossASecond", 0, 4800, 0, 150000, true, false, -0.05},
        ReportCase{"notPlaying", 0, 4800, 0, 0, false, false, std::nan("")},
        ReportCase{"indexUnknown", 0, 4800, 0, 0, true, true, std::nan("")}),
    [](const auto& info) { return std::string(info.param.name); });

}
