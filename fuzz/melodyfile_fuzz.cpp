// Any bytes handed to the melody reader: it must refuse or accept them without a crash, and
// what it accepts must survive what a loaded melody goes through next.
#include "library/bookmarks.h"
#include "library/melodyfile.h"
#include "composer/melodymodel.h"
#include "core/messageservice.h"
#include "library/windows1252.h"

#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define check(condition) ((condition) ? void() : fail(#condition))

namespace {
class Silent final : public MessageService {
public:
    void inform(const QString&, const QString&) override {}
    bool ask(const QString&, const QString&) override { return false; }
};

bool readsAsUtf8(const QByteArray& bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
        return false;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    (void)QString(utf8(bytes));
    return !utf8.hasError();
}

bool writable(const MelodyFile& m)
{
    bool all = Windows1252::canEncode(m.NoteString) && Windows1252::canEncode(m.NoteRitString)
        && Windows1252::canEncode(m.NoteAtValString);
    for (const QString& entry : m.Bookmarks.value_or(QStringList{}))
        all = all && Windows1252::canEncode(entry);
    return all;
}

void fail(const char* what)
{
    std::fprintf(stderr, "broken: %s\n", what);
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

    // Saved again, it reads back the same; unless the saved bytes happen to be valid UTF-8,
    // which the reader takes for a text editor's file (the program's own files never are:
    // each bookmark entry holds "÷ ", no valid UTF-8), or a UTF-8 file brought characters
    // single-byte text has no byte for.
    const QByteArray saved = MelodyFormat::encode(melody);
    MelodyFile again;
    check(MelodyFormat::decode(saved, again).isEmpty());
    MelodyFile expected = melody;
    if (expected.Bookmarks && expected.Bookmarks->isEmpty())
        expected.Bookmarks.reset();
    if (!readsAsUtf8(saved) && writable(melody))
        check(again == expected);

    static const QLocale italian(QLocale::Italian, QLocale::Italy);
    MelodyModel model(italian);
    check(model.SplitMelody(melody.NoteString, melody.NoteRitString, melody.NoteAtValString)
          == MelodyModel::SplitResult::Ok);
    // The model keeps the lists as they came, so a save after the load writes them back.
    check(model.NoteString() == melody.NoteString && model.NoteRitString() == melody.NoteRitString
          && model.NoteAtValString() == melody.NoteAtValString);
    for (int i = 0; i < model.Nt(); ++i) {
        (void)model.pitchAt(i);
        (void)model.durationAt(i);
    }
    (void)model.noteNamesTail();
    (void)model.firstUnfitForTransposition(12);
    (void)model.NoteString();

    // The bookmark entries as the composer takes them: every range it would play lies
    // inside the melody.
    Silent silent;
    BookmarkList bookmarks(silent);
    bookmarks.setFromFile(melody.Bookmarks.value_or(QStringList{}));
    for (int i = 0; i < bookmarks.count(); ++i)
        if (const auto range = bookmarks.rangeToPlay(i, false, model.Nt()))
            check(range->first >= 0 && range->first <= range->last && range->last < model.Nt());
    bookmarks.RefreshWholeBookmark(model.Nt());
    (void)bookmarks.BookmarkLine();
    if (bookmarks.count() > 2) {
        bookmarks.moveDown(1);
        bookmarks.moveUp(2);
        bookmarks.remove(1, false);
    }
    return 0;
}
