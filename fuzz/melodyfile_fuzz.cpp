// Any bytes handed to the melody reader: it must refuse or accept them without a crash, and
// what it accepts must survive what a loaded melody goes through next.
#include "melodyfile.h"
#include "melodymodel.h"

#include <QLocale>

#include <cstdint>
#include <cstdlib>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    MelodyFile melody;
    const QString message = MelodyFormat::decode(bytes, melody);
    if (!message.isEmpty()) {
        check(melody == MelodyFile{});  // a refused file leaves the melody untouched
        return 0;
    }
    check(melody.Tempo >= MelodyModel::TempoMin && melody.Tempo <= MelodyModel::TempoMax);
    check(melody.Instrument >= 0 && melody.Instrument <= 127);

    // Saved again, it reads back the same.
    MelodyFile again;
    check(MelodyFormat::decode(MelodyFormat::encode(melody), again).isEmpty());
    MelodyFile expected = melody;
    if (expected.Bookmarks && expected.Bookmarks->isEmpty())
        expected.Bookmarks.reset();
    check(again == expected);

    static const QLocale italian(QLocale::Italian, QLocale::Italy);
    MelodyModel model(italian);
    check(model.SplitMelody(melody.NoteString, melody.NoteRitString, melody.NoteAtValString)
          == MelodyModel::SplitResult::Ok);
    for (int i = 0; i < model.Nt(); ++i) {
        (void)model.pitchAt(i);
        (void)model.durationAt(i);
    }
    (void)model.noteNamesTail();
    (void)model.firstUnfitForTransposition(12);
    (void)model.NoteString();
    return 0;
}
