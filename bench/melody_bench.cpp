// Times the melody model's edits on a melody of the largest size it can hold.
#include "benchreport.h"
#include "composer/melodymodel.h"

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr double kGoalMs = 1.0;

// Returns the slowest pass rather than a mean, so a single slow edit misses the goal. Each pass
// works on the melody the previous one left.
double worstMs(const std::function<void()>& edit, int repeats)
{
    double worst = 0;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        edit();
        const auto end = std::chrono::steady_clock::now();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return worst;
}

}

int main()
{
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    MelodyModel m(italian);
    // The melody is filled until append refuses, the loop's only way out. Every third event lasts
    // 2/3: i = 61 gives pitch 37 and, as 61 % 3 is 1, duration 0.5.
    for (int i = 0; m.append(QString::number(36 + i % 60), (i % 3) ? 0.5 : 2.0 / 3, QStringLiteral("n")); ++i) {
    }
    std::printf("melody of %d events\n", int(m.Nt()));
    const int middle = m.Nt() / 2;
    bool ok = true;
    auto report = [&](const char* what, double ms) {
        std::printf("%-34s worst %.3f ms (goal <= %.1f ms)\n", what, ms, kGoalMs);
        benchFigure(std::string("edit 32767 events: ") + what, ms, "ms", Goal::AtMost, kGoalMs);
        ok = ok && ms <= kGoalMs;
    };
    constexpr int kRepeats = 50;
    m.NoteString();
    // The melody is full, so the removal must come first to make room for the append.
    report("remove last + append", worstMs([&] {
               m.removeLast();
               m.append(QStringLiteral("60"), 1, QStringLiteral("n"));
           }, kRepeats));
    // The cursor is set again in each pass, so every delete starts at the same event wherever the
    // previous pair left it.
    report("delete + insert in the middle", worstMs([&] {
               m.IndiceNotaPP = qint16(middle);
               m.DeleteStepNote();
               m.InsertAfterCursor(QStringLiteral("00"), 0.75, QStringLiteral("p"));
           }, kRepeats));
    // The comma in 0,5 is the decimal separator of the Italian locale given to the model.
    report("replace pitch, value and attribute", worstMs([&] {
               m.replacePitch(middle, QStringLiteral("61"));
               m.replaceDuration(middle, QStringLiteral("0,5"));
               m.replaceAttribute(middle, QStringLiteral("s"));
           }, kRepeats));
    report("names line", worstMs([&] { (void)m.noteNamesTail(); }, kRepeats));
    // Every pitch a note (not a rest), so every item is rewritten.
    for (int i = 0; i < m.Nt(); ++i)
        m.replacePitch(i, QString::number(48 + i % 12));
    // One pass only, as each call shifts the whole melody: 48 to 59 becomes 49 to 60, and the next
    // report brings it back.
    report("transpose a semitone up", worstMs([&] { m.transpose(1); }, 1));
    report("transpose a semitone down", worstMs([&] { m.transpose(-1); }, 1));
    // Reading the list texts after a middle edit joins them once; that is what a save does.
    std::printf("%-34s %.3f ms (once per save, no goal)\n", "list texts after a middle edit", worstMs([&] {
                    m.replacePitch(middle, QStringLiteral("62"));
                    (void)m.NoteString();
                }, 5));
    return ok ? 0 : 1;
}
