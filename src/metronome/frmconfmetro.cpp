/*
 * Builds the metronome's configuration dialog and works directly on the shared Settings. Picking a
 * key in a list writes it to the settings at once and sounds it, while pattern, time signature and
 * list positions are written when the dialog closes. test() plays the pattern through FunzioniMM
 * by waiting in a nested event loop, so other slots can run in the middle of it; m_testing blocks
 * a second test and makes done() postpone the close until the last tick. m_loadingChoices mutes
 * previews while the constructor fills the lists.
 */
#include "frmconfmetro.h"
#include "resources/buttoncolour.h"

#include "core/clock.h"
#include "sound/funzionimm.h"
#include "resources/clicklabel.h"
#include "metronomeengine.h"
#include "resources/scrollingcontent.h"
#include "core/settings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include <optional>

namespace {

// Lower-cases whatever is typed or pasted and drops every character but a, b and c.
class PatternValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text instead of refusing it, hence the fixed Acceptable. The cursor moves back
    // by the characters dropped before it: "aXbc" with the cursor at 3 becomes "abc" with the
    // cursor at 2.
    State validate(QString& input, int& pos) const override
    {
        QString kept;
        int keptBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input[i].toLower();
            if (c == u'a' || c == u'b' || c == u'c') {
                kept += c;
                if (i < pos)
                    ++keptBeforeCursor;
            }
        }
        input = kept;
        pos = keptBeforeCursor;
        return Acceptable;
    }
};

constexpr qint16 kPreviewSilencedKey = 60;
constexpr double kTestBeat = 0.8;

QComboBox* keyList(const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    return box;
}

// The key is stored as item data too, since the list handler reads its number from there, not from
// the shown text.
void fillKeys(QComboBox* box, const QList<int>& keys)
{
    for (int key : keys)
        box->addItem(QString::number(key), key);
}

ClickLabel* levelLabel(const QString& name, const QString& letter, QWidget* parent)
{
    auto* label = new ClickLabel(letter, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(24, 20);
    setBackgroundColour(label, MetronomeEngine::levelColour(letter[0]));
    return label;
}

}

QString FrmConfMetro::instructions()
{
    return QStringLiteral("Puoi comporre a piacere  una sequenza di pulsazioni (abc)  fino a \r\n"
                          "un massimo di 20 caratteri. Inserisci il tempo corrispondente nella \r\n"
                          "relativa casella.\r\n"
                          "\r\n"
                          "Clicca sulle lettere colorate per sentire il suono delle pulsazioni.\r\n");
}

// The settings keep the position in this list as the choice, so inserting or reordering entries
// changes what a stored choice selects; the same goes for B and C.
const QList<int>& FrmConfMetro::keysA()
{
    static const QList<int> keys{38, 40, 46, 49, 53, 61, 65, 66, 76, 77, 81};
    return keys;
}

const QList<int>& FrmConfMetro::keysB()
{
    static const QList<int> keys{27, 35, 36, 45, 48, 54, 69, 75, 82, 85};
    return keys;
}

const QList<int>& FrmConfMetro::keysC()
{
    static const QList<int> keys{31, 33, 34, 37, 42, 43, 44, 51};
    return keys;
}

FrmConfMetro::FrmConfMetro(Settings& settings, FunzioniMM& mm, QWidget* parent)
    : QDialog(parent)
    , m_s(settings)
    , m_mm(mm)
{
    setObjectName(QStringLiteral("frmConfMetro"));
    setWindowTitle(QStringLiteral("Configurazione metronomo"));
    setModal(true);

    m_text1 = new QPlainTextEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setReadOnly(true);
    // The text widget keeps paragraphs, not line ends: CR LF becomes one line break.
    m_text1->setPlainText(instructions().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Section 1 is the text between the first and second CR, that is the second line, which sets
    // the width.
    m_text1->setMinimumWidth(m_text1->fontMetrics().horizontalAdvance(instructions().section(u'\r', 1, 1)) + 40);
    // Five lines of text, and a sixth empty paragraph after the final line break.
    m_text1->setFixedHeight(m_text1->fontMetrics().lineSpacing() * 6 + 12);

    m_lblA = levelLabel(QStringLiteral("lblA"), QStringLiteral("a"), this);
    m_lblB1 = levelLabel(QStringLiteral("lblB1"), QStringLiteral("b"), this);
    m_lblC = levelLabel(QStringLiteral("lblC"), QStringLiteral("c"), this);
    m_instrA = keyList(QStringLiteral("InstrA"), this);
    m_instrB1 = keyList(QStringLiteral("InstrB1"), this);
    m_instrC = keyList(QStringLiteral("InstrC"), this);

    auto* label2 = new QLabel(QStringLiteral("Sequenze predefinite"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_seqPreset = new QComboBox(this);
    m_seqPreset->setObjectName(QStringLiteral("seqPreset"));
    m_seqPreset->setToolTip(QStringLiteral("Esempi di sequenze predefinite"));
    m_seqPreset->addItems({QStringLiteral("abcb"), QStringLiteral("abcbcb"), QStringLiteral("abcbcbcb")});
    // addItems() has selected the first entry; clearing that shows no preset as chosen.
    m_seqPreset->setCurrentIndex(-1);

    auto* label3 = new QLabel(QStringLiteral("Sequenze personalizzate"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setToolTip(QStringLiteral("Max 20 caratteri"));
    m_txtPattern = new QLineEdit(this);
    m_txtPattern->setObjectName(QStringLiteral("txtPattern"));
    m_txtPattern->setMaxLength(MetronomeEngine::MaxBeats);
    m_txtPattern->setToolTip(QStringLiteral("Caratteri abc in qualsiasi ordine"));
    m_txtPattern->setValidator(new PatternValidator(m_txtPattern));

    auto* label1 = new QLabel(QStringLiteral("Tempo"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_txtTempo = new QLineEdit(this);
    m_txtTempo->setObjectName(QStringLiteral("txtTempo"));
    m_txtTempo->setMaxLength(5);
    m_txtTempo->setToolTip(QStringLiteral("Inserisci il tempo relativo alla sequenza composta"));

    m_cmdTest = new QPushButton(QStringLiteral("Test"), this);
    m_cmdTest->setObjectName(QStringLiteral("cmdTest"));
    // A focused auto-default button would take Enter; without it Enter stays with OK.
    m_cmdTest->setAutoDefault(false);
    m_cmdOk = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    m_cmdOk->setDefault(true);

    auto* sounds = new QGridLayout;
    sounds->addWidget(m_lblA, 0, 0);
    sounds->addWidget(m_instrA, 1, 0);
    sounds->addWidget(m_lblB1, 0, 1);
    sounds->addWidget(m_instrB1, 1, 1);
    sounds->addWidget(m_lblC, 0, 2);
    sounds->addWidget(m_instrC, 1, 2);

    auto* fields = new QGridLayout;
    fields->addWidget(label2, 0, 0);
    fields->addWidget(m_seqPreset, 0, 1);
    fields->addWidget(label3, 1, 0);
    fields->addWidget(m_txtPattern, 1, 1);
    fields->addWidget(label1, 2, 0);
    fields->addWidget(m_txtTempo, 2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdTest);
    buttons->addWidget(m_cmdOk);

    auto* layout = new QVBoxLayout;
    layout->addWidget(m_text1);
    layout->addLayout(sounds);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    ScrollingContent::install(this, layout, ScrollingContent::Sizing::Resizable);

    // note is bound to a field of Settings, so the inner lambda may keep the reference after the
    // constructor returns, as long as the settings outlive the dialog.
    const auto choose = [this](QComboBox* list, qint16& note) {
        connect(list, &QComboBox::currentIndexChanged, this, [this, list, &note](int index) {
            if (index < 0)
                return;
            note = qint16(list->itemData(index).toInt());
            playPreview(note);
        });
    };
    // Connected before the lists are filled, because the handler is what copies the selected key
    // into the settings.
    choose(m_instrA, m_s.MetroNoteA);
    choose(m_instrB1, m_s.MetroNoteB);
    choose(m_instrC, m_s.MetroNoteC);
    connect(m_lblA, &ClickLabel::clicked, this, [this] { playPreview(m_s.MetroNoteA); });
    connect(m_lblB1, &ClickLabel::clicked, this, [this] { playPreview(m_s.MetroNoteB); });
    connect(m_lblC, &ClickLabel::clicked, this, [this] { playPreview(m_s.MetroNoteC); });
    // activated also fires when the same preset is picked again, so a pattern edited since can be
    // restored.
    connect(m_seqPreset, &QComboBox::activated, this, &FrmConfMetro::presetChosen);
    connect(m_cmdTest, &QPushButton::clicked, this, &FrmConfMetro::test);
    connect(m_cmdOk, &QPushButton::clicked, this, &QDialog::accept);

    // Filling selects entry 0 and the stored choice follows: both run the list actions,
    // silently, so the keys always match the lists.
    m_loadingChoices = true;
    fillKeys(m_instrA, keysA());
    fillKeys(m_instrB1, keysB());
    fillKeys(m_instrC, keysC());
    // With MetroChoiceA 2, filling writes key 38 and this line then 46; with 0 the index does not
    // change, no signal comes, and 38 stands.
    m_instrA->setCurrentIndex(m_s.MetroChoiceA);
    m_instrB1->setCurrentIndex(m_s.MetroChoiceB);
    m_instrC->setCurrentIndex(m_s.MetroChoiceC);
    m_txtPattern->setText(m_s.AccentPattern);
    m_txtTempo->setText(m_s.TimeSignature);
    m_loadingChoices = false;
}

void FrmConfMetro::playPreview(qint16 key)
{
    if (m_s.MidiOutHandle == 0 || m_loadingChoices)
        return;
    // A note-on with velocity 0 is a note-off in MIDI.
    m_mm.NoteOn(1, kPreviewSilencedKey, 0);
    m_mm.NoteOn(MetronomeEngine::PercussionChannel, key, 127);
}

// signatures runs parallel to the preset entries: index 1 pairs "abcbcb" with "3/4". A change to
// one list needs the same change to the other.
void FrmConfMetro::presetChosen(int index)
{
    static const QStringList signatures{QStringLiteral("2/4"), QStringLiteral("3/4"), QStringLiteral("4/4")};
    if (index < 0 || index >= signatures.size())
        return;
    m_txtTempo->setText(signatures[index]);
    m_txtPattern->setText(m_seqPreset->itemText(index));
}

// Window events get through during the waits, so the dialog repaints; Test stays
// disabled and a close waits until the pattern has played.
//
// The first reset silences at once whatever sounds (a preview). Every later one is meant
// for the moment of its own tick, just before it: sent at once, it would land right after
// the tick handed over a moment ago and cut it before it is heard. So each tick sounds its
// whole beat, until the next one starts.
void FrmConfMetro::test()
{
    if (m_testing)
        return;
    m_testing = true;
    m_cmdTest->setEnabled(false);
    // The waits below run events, and one of them may delete the dialog; after each wait this is
    // checked before any member is touched.
    const QPointer<FrmConfMetro> alive(this);
    Clock& clock = m_mm.clock();
    // A copy, so edits made while it plays do not change the run.
    const QString pattern = m_txtPattern->text();
    std::optional<double> lastTick;
    for (QChar letter : pattern) {
        MetronomeEngine::applyLevel(m_s, letter);
        // Without an open output the letters pass without waiting, and the test ends at once.
        if (m_s.MidiOutHandle == 0)
            continue;
        if (!lastTick)
            m_mm.MidiReset();
        // Each tick is timed from the last one, not from the current time, so delays do not add
        // up: a start at 10.0 gives 10.8, 11.6 and 12.4.
        const double due = lastTick.value_or(clock.now()) + kTestBeat;
        // Handed over a lead ahead of its moment and stamped with it, as the metronome's ticks.
        m_mm.handOver(clock).waitFor(due);
        if (!alive)
            return;
        // Checked again, because events during the wait may have closed the output.
        if (m_s.MidiOutHandle == 0)
            continue;
        if (lastTick)
            m_mm.MidiResetAt(due);
        m_mm.NoteOnAt(MetronomeEngine::PercussionChannel, m_s.MetroTickNote, 127, due);
        lastTick = due;
    }
    // Done when the last tick sounds.
    if (lastTick) {
        clock.runEventsUntil(*lastTick);
        if (!alive)
            return;
    }
    m_testing = false;
    m_cmdTest->setEnabled(true);
    // m_testing must be false by now, or done() would postpone the close once more.
    if (m_closePending) {
        m_closePending = false;
        done(m_closeResult);
    }
}

void FrmConfMetro::storeClosingChoices()
{
    m_s.MetroChoiceA = quint8(m_instrA->currentIndex());
    m_s.MetroChoiceB = quint8(m_instrB1->currentIndex());
    m_s.MetroChoiceC = quint8(m_instrC->currentIndex());
    const QString pattern = m_txtPattern->text();
    if (!pattern.isEmpty()) {
        m_s.AccentPattern = pattern;
    } else {
        m_s.AccentPattern = QStringLiteral("ab");
        // Goes through the box because TimeSignature is read from it below; pattern stays empty,
        // so the check there does not see "ab".
        m_txtTempo->setText(QStringLiteral("2/4"));
    }
    // A pattern that passes this check leaves TimeSignature as it was.
    if (!MetronomeEngine::isCycleSignaturePattern(pattern))
        m_s.TimeSignature = m_txtTempo->text().isEmpty() ? QStringLiteral("P.") : m_txtTempo->text();
}

void FrmConfMetro::done(int result)
{
    // OK, the window frame and Escape all close the same way: there is no cancel.
    if (m_testing) {
        m_closePending = true;
        // A second close request during the test replaces the first result.
        m_closeResult = result;
        return;
    }
    // Stored first, so whoever is told of the close by QDialog::done() finds the settings up to
    // date.
    storeClosingChoices();
    QDialog::done(result);
}
