/*
 * Starts a private copy of the built program as a child process, with its environment variables,
 * folder permissions or screen altered, and judges it from outside. The fixture builds the copy
 * and a base environment in a temporary folder; a test edits that environment, may pass shell
 * commands that lock or hide folders, and hands both to start(). What comes back, whether the
 * process was still running and what it printed, goes to expectHealthy(). Some tests then look at
 * which folders exist on disk, and the locale tests first compare the output of a small probe
 * program run in the same environment.
 */
#include "qtprint.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

// The real program started with its environment changed: it must come up and stay up past
// its intro and the opening of the sound output, with no abort and no sanitizer report.
namespace {

// A healthy run costs this whole time, because the wait in start() returns early only when the
// program ends.
constexpr int AliveMs = 4500;  // first activation, the 2.2 s intro, then the MIDI output

// The defaults describe a program that never started: stayedUp is false, so expectHealthy() fails
// on them with code 0 and empty output.
struct Run {
    bool stayedUp = false;
    int exitCode = 0;
    QString output;
};

bool isRoot()
{
    return geteuid() == 0;
}

// Root needs a private mount namespace to make a folder read-only or hide one; a container
// may not allow it.
bool canChangeFolders()
{
    // The static makes the trial mount happen once per test process. The mount lives in the
    // namespace of the unshare command and vanishes with it, so the probe folder can be removed
    // normally. execute() gives a negative number when the command can't be started, so a machine
    // without unshare also counts as unable.
    static const bool can = [] {
        if (!isRoot())
            return true;
        QTemporaryDir probe;
        return QProcess::execute(QStringLiteral("unshare"),
                                 {QStringLiteral("-m"), QStringLiteral("mount"), QStringLiteral("-t"),
                                  QStringLiteral("tmpfs"), QStringLiteral("none"), probe.path()})
            == 0;
    }();
    return can;
}

// Makes one shell word of any path. A quote inside closes the quoted text, adds an escaped quote
// and opens it again, so it's becomes 'it'\''s'.
QString quoted(const QString& text)
{
    QString q = text;
    q.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// `setup` are shell commands run first; when root they run in a private mount namespace, so
// a folder can be made read-only (root ignores permission bits) without touching the machine.
Run start(const QString& program, const QProcessEnvironment& env, const QStringList& setup = {}, int aliveMs = AliveMs)
{
    QProcess process;
    process.setProcessEnvironment(env);
    // Sanitizer reports and abort messages go to standard error; merged, they arrive in the same
    // readAll() as the normal output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (setup.isEmpty()) {
        process.start(program, {});
    } else {
        // Setup {a, b} becomes "a && b && exec 'program'". A setup command that fails ends the
        // script there, so the program can't run in an unprepared environment and the test fails
        // as a run that ended early. exec replaces the shell, so the kill() below reaches the
        // program itself and not a parent shell.
        const QString script = setup.join(QLatin1String(" && ")) + QLatin1String(" && exec ") + quoted(program);
        if (isRoot())
            process.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script});
        else
            process.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    }
    Run run;
    if (!process.waitForStarted(5000))
        return run;
    // waitForFinished() returning false is the good outcome here: the time ran out with the
    // program still running.
    run.stayedUp = !process.waitForFinished(aliveMs);
    if (run.stayedUp) {
        process.kill();
        // Waits for the killed process to be gone before its output is collected and the fixture
        // removes its folder.
        process.waitForFinished(5000);
    }
    // After a kill this is not a code the program chose; expectHealthy() prints it only for a run
    // that ended by itself.
    run.exitCode = process.exitCode();
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

void expectHealthy(const Run& run)
{
    EXPECT_TRUE(run.stayedUp) << "the program ended by itself, code " << run.exitCode << ":\n"
                              << run.output.toStdString();
    // The output is searched even when the program stayed up, since the undefined behaviour
    // sanitizer by default prints "runtime error:" and carries on.
    for (const char* sign : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "terminate called", "Aborted",
                             "QFATAL", "Fatal"})
        EXPECT_FALSE(run.output.contains(QLatin1String(sign))) << run.output.toStdString();
}

// A folder read-only even for root: a read-only bind of itself, or no write permission.
QString readOnly(const QString& folder)
{
    // A bind mount starts with the flags of what it binds, so read-only takes a second, remounting
    // step; "bind" there limits the change to this mount point instead of the whole file system.
    // The single arg() fills all four %1.
    if (isRoot())
        return QStringLiteral("mount --bind %1 %1 && mount -o remount,ro,bind %1 %1").arg(quoted(folder));
    return QStringLiteral("chmod -R a-w %1").arg(quoted(folder));
}

// A copy of the program with its data folders, in a folder of its own.
QString copyProgram(const QString& into)
{
    const QDir source(QStringLiteral(PENTARO_PROGRAM_DIR));
    QDir().mkpath(into);
    for (const QString& sub : {QStringLiteral("note"), QStringLiteral("help")}) {
        QDir().mkpath(into + QLatin1Char('/') + sub);
        // Takes the plain files directly in each folder; subfolders are not followed.
        for (const QString& name : QDir(source.filePath(sub)).entryList(QDir::Files))
            QFile::copy(source.filePath(sub) + QLatin1Char('/') + name, into + QLatin1Char('/') + sub + QLatin1Char('/') + name);
    }
    const QString program = into + QStringLiteral("/pentaro");
    // QFile::copy carries the permissions over, which keeps the copy executable.
    QFile::copy(QStringLiteral(PENTARO_PROGRAM), program);
    return program;
}

// Each test gets a fresh folder, environment and program copy, so edits to m_env reach the child
// process only and not the test runner.
class Environment : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without a folder.
        ASSERT_TRUE(m_dir.isValid());
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_userData = path(QStringLiteral("data"));
        QDir().mkpath(m_userData);
        // Sends user data into the temporary folder, where tests can inspect or lock it, in place
        // of the real user's data folder.
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_userData);
        m_program = copyProgram(path(QStringLiteral("program")));
    }
    // Runs before m_dir is destroyed, which is when the folder is deleted. Root needs no undoing,
    // as its mounts ended with the namespace of the child.
    void TearDown() override
    {
        // Undo a chmod so the temporary folder can go.
        if (!isRoot())
            QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), m_dir.path()});
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString programFolder() const { return path(QStringLiteral("program")); }
    // Holds only while XDG_DATA_HOME is the folder set in SetUp.
    QString libraryInUserData() const { return m_userData + QStringLiteral("/Pentaro/Pentaro/Melodie"); }

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QString m_userData;
    QString m_program;
};

TEST_F(Environment, NoHome)
{
    m_env.remove(QStringLiteral("HOME"));
    // Also takes back the value SetUp gave. The program folder is still writable, so the library
    // is expected there.
    m_env.remove(QStringLiteral("XDG_DATA_HOME"));
    m_env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    m_env.remove(QStringLiteral("XDG_CACHE_HOME"));
    expectHealthy(start(m_program, m_env));
    EXPECT_TRUE(QFileInfo(programFolder() + QStringLiteral("/Melodie")).isDir());
}

TEST_F(Environment, ReadOnlyProgramFolderKeepsTheLibraryInUserData)
{
    if (!canChangeFolders())
        GTEST_SKIP() << "no private mount namespace for root here";
    expectHealthy(start(m_program, m_env, {readOnly(programFolder())}));
    // The bind mount shows the same underlying folder, so anything the program had managed to
    // write would be visible here after the namespace is gone.
    EXPECT_FALSE(QFileInfo::exists(programFolder() + QStringLiteral("/Melodie")));
    EXPECT_TRUE(QFileInfo(libraryInUserData()).isDir());
}

TEST_F(Environment, NeitherProgramFolderNorUserDataWritable)
{
    if (!canChangeFolders())
        GTEST_SKIP() << "no private mount namespace for root here";
    // A fallback built from HOME then lands in the same read-only folder as XDG_DATA_HOME.
    m_env.insert(QStringLiteral("HOME"), m_userData);
    expectHealthy(start(m_program, m_env, {readOnly(programFolder()), readOnly(m_userData)}));
    EXPECT_FALSE(QFileInfo::exists(libraryInUserData()));
}

TEST_F(Environment, NoSoundServer)
{
    // An empty runtime folder holds no server sockets, and the explicit server names below point
    // to a socket that doesn't exist.
    const QString runtime = path(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + runtime + QStringLiteral("/none"));
    m_env.insert(QStringLiteral("PIPEWIRE_REMOTE"), runtime + QStringLiteral("/none"));
    // Keeps the JACK library from starting a server of its own when it finds none.
    m_env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
    expectHealthy(start(m_program, m_env));
}

TEST_F(Environment, NoMidiPorts)
{
    // No ALSA configuration: neither the sequencer nor an ALSA audio device opens.
    m_env.insert(QStringLiteral("ALSA_CONFIG_PATH"), path(QStringLiteral("none.conf")));
    m_env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
    m_env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), QStringLiteral("none"));
    expectHealthy(start(m_program, m_env));
}

TEST_F(Environment, NoSoundFont)
{
    // canChangeFolders() is also true for an ordinary user, who can chmod but not mount, so root
    // is asked for separately.
    if (!isRoot() || !canChangeFolders())
        GTEST_SKIP() << "hiding the system's SoundFonts needs a private mount namespace";
    // An empty tmpfs covers the folder. The folder must exist: a failed mount ends the script
    // before the program starts, and the test fails.
    expectHealthy(start(m_program, m_env, {QStringLiteral("mount -t tmpfs none /usr/share/sounds/sf2")}));
}

struct Screen {
    const char* name;
    int width, height;
    double scale;
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const Screen& s, std::ostream* os)
{
    *os << s.name;
}

class Screens : public Environment, public ::testing::WithParamInterface<Screen> {};

TEST_P(Screens, ProgramComesUp)
{
    const Screen s = GetParam();
    const QString config = path(QStringLiteral("screen.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The device pixel ratio stays 1 so that scaling comes from QT_SCALE_FACTOR alone: 3840 by
    // 2160 at scale 2 leaves the program 1920 by 1080 logical pixels.
    file.write(QStringLiteral(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": %1, "height": %2,
        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(s.width).arg(s.height).toUtf8());
    // Flushes the text to disk before the program reads it.
    file.close();
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    m_env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(s.scale));
    expectHealthy(start(m_program, m_env));
}

INSTANTIATE_TEST_SUITE_P(All, Screens,
                         ::testing::Values(Screen{"Small", 640, 400, 1}, Screen{"Large", 3840, 2160, 1},
                                           Screen{"LargeScale2", 3840, 2160, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LocaleCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> set;  // a null value removes the variable
    const char* numbers;                                    // "75%|one half|two thirds"
};

void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << c.name;
}

class Locales : public Environment, public ::testing::WithParamInterface<LocaleCase> {
protected:
    void apply()
    {
        // Clears what the test runner's own environment would add, so the case alone decides the
        // locale; an inherited LC_ALL would override the LANG of a case.
        for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_NUMERIC", "LC_MESSAGES", "LC_CTYPE"})
            m_env.remove(QLatin1String(name));
        for (const auto& [name, value] : GetParam().set)
            m_env.insert(QLatin1String(name), QLatin1String(value));
    }
};

TEST_P(Locales, ProgramComesUpAndNumbersStayRight)
{
    apply();
    QProcess probe;
    probe.setProcessEnvironment(m_env);
    probe.start(QStringLiteral(PENTARO_LOCALE_PROBE), {});
    // Also false when the probe couldn't be started, so a missing probe is not mistaken for wrong
    // numbers.
    ASSERT_TRUE(probe.waitForFinished(10000));
    EXPECT_EQ(probe.exitCode(), 0);
    // trimmed() drops the probe's final newline. The checks on the probe don't end the test, so
    // the program is started even when a number is wrong.
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QString::fromUtf8(GetParam().numbers));

    expectHealthy(start(m_program, m_env));
}

// The probe's texts for 0.75, 0.5 and 2/3, the last rounded to 15 decimals, with a decimal comma.
const char* const Italian = "75,00%|0,5|0,666666666666667";

// English keeps its decimal point; unset, C, POSIX and unknown locales are all expected to give
// the comma.
INSTANTIATE_TEST_SUITE_P(
    All, Locales,
    ::testing::Values(LocaleCase{"Unset", {}, Italian}, LocaleCase{"C", {{"LC_ALL", "C"}, {"LANG", "C"}}, Italian},
                      LocaleCase{"Posix", {{"LANG", "POSIX"}}, Italian},
                      LocaleCase{"CUtf8", {{"LANG", "C.UTF-8"}}, Italian},
                      LocaleCase{"English", {{"LANG", "en_US.UTF-8"}}, "75.00%|0.5|0.666666666666667"},
                      LocaleCase{"ItalianNotInstalled", {{"LANG", "it_IT.UTF-8"}, {"LC_ALL", "it_IT.UTF-8"}}, Italian},
                      LocaleCase{"ItalianLatin1NotInstalled", {{"LANG", "it_IT@euro"}}, Italian},
                      LocaleCase{"Unknown", {{"LANG", "xx_YY.UTF-8"}}, Italian}),
    [](const auto& info) { return std::string(info.param.name); });

}
