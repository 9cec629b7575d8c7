/*
 * Builds the drill panel and runs the drill: a random staff position is drawn between two limits,
 * shown and sounded, and the answer to it is scored. Presets and pairs of ruler clicks both write
 * those limits. In normal mode the events drive everything, as a right answer in CheckAnswer
 * brings the next note. In automatic mode startRun stays inside RunAutomatic, which processes
 * events itself and shows notes by the clock until DrillRunning turns false. Buttons, typed
 * characters, physical keys and MIDI notes are all reduced to an answer number, compared with
 * ShownName. load gives the panel its starting state.
 */
#include "drillpanel.h"

#include "resources/buttoncolour.h"
#include "core/clock.h"
#include "sound/funzionimm.h"
#include "grandstaff.h"
#include "sound/midiinput.h"
#include "presets.h"
#include "regolo.h"
#include "rulerbands.h"
#include "staffview.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Both arrays run in answer order: index i belongs to answer i + 1.
const char* const kAnswerNames[7] = {"pdo", "pre", "pmi", "pfa", "psol", "pla", "psi"};
const char* const kAnswerTips[7] = {"d,D", "1", "f,F", "2", "g,G", "3", "h,H"};

// Mostranota draws until it hits a valid position and would never return from a range without one,
// so it asks here first.
bool rangeHasPosition(int low, int high)
{
    for (int p = std::max(low, StaffPosition::BassLow); p <= high; ++p)
        if (StaffPosition::isValid(p))
            return true;
    return false;
}

// The answer typed while Start has the focus: d 1 f 2 g 3 h, either case.
int answerOfCharacter(const QString& text)
{
    // The place in the string gives the answer: "F" is lowered to "f", found at index 2 and
    // returned as 3. 0 means the key is no answer, as with a key that yields no text.
    static const QString keys = QStringLiteral("d1f2g3h");
    if (text.size() != 1)
        return 0;
    const int i = keys.indexOf(text.at(0).toLower());
    return i < 0 ? 0 : i + 1;
}

QLabel* statisticsLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 1.15);
    label->setFont(f);
    return label;
}
}

DrillPanel::DrillPanel(FunzioniMM& mm, QWidget* parent)
    : QWidget(parent)
    , m_mm(mm)
{
    m_view = new StaffView(this);
    connect(m_view->ruler(), &Regolo::clicked, this, &DrillPanel::rulerClicked);

    m_intervallo = new QLabel(QStringLiteral("Intervallo"), this);
    m_intervallo->setObjectName(QStringLiteral("Intervallo"));
    m_difficolt = new QComboBox(this);
    m_difficolt->setObjectName(QStringLiteral("difficolt"));
    m_difficolt->setToolTip(QStringLiteral("Scegli l'intervallo su cui esercitarti"));
    // The entries keep the order of kDrillPresets, so applyPreset can use the combo box index as
    // the preset index.
    for (const auto& preset : kDrillPresets)
        m_difficolt->addItem(QString::fromLatin1(preset.text));
    // activated comes only from a choice by the user, so the setCurrentIndex calls in load and
    // applyPreset do not run applyPreset a second time.
    connect(m_difficolt, &QComboBox::activated, this, &DrillPanel::applyPreset);

    auto* answers = new QHBoxLayout;
    for (int i = 0; i < 7; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(kAnswerNames[i]));
        b->setToolTip(QString::fromLatin1(kAnswerTips[i]));
        b->setMinimumSize(64, 40);
        // A click must not take the focus from Start, where eventFilter reads the typed answers.
        b->setFocusPolicy(Qt::NoFocus);
        paintButtonColour(b, kAnswerColours[i]);
        connect(b, &QPushButton::clicked, this, [this, i] { CheckAnswer(i + 1); });
        answers->addWidget(b);
        m_answers[size_t(i)] = b;
    }

    listenToMidiKeyboard();

    m_start = new QPushButton(QStringLiteral("Start"), this);
    m_start->setObjectName(QStringLiteral("Start"));
    m_start->setMinimumHeight(44);
    paintButtonColour(m_start, kStartColour);
    m_start->installEventFilter(this);
    connect(m_start, &QPushButton::clicked, this, &DrillPanel::startClicked);

    m_conta = new QLineEdit(QStringLiteral("0"), this);
    m_conta->setObjectName(QStringLiteral("conta"));
    m_conta->setToolTip(QStringLiteral("Note mostrate"));
    m_er = new QLineEdit(QStringLiteral("0"), this);
    m_er->setObjectName(QStringLiteral("er"));
    m_er->setToolTip(QStringLiteral("Risposte errate"));
    for (auto* box : {m_conta, m_er}) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setAlignment(Qt::AlignCenter);
        box->setMaximumWidth(80);
    }

    m_Lresatte = statisticsLabel("Lresatte", this);
    m_Lrerrate = statisticsLabel("Lrerrate", this);
    m_Ridate = statisticsLabel("Ridate", this);
    m_Lnmostrate = statisticsLabel("Lnmostrate", this);
    m_Tempoimp = statisticsLabel("Tempoimp", this);

    m_slider = new QScrollBar(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("Slider1"));
    // Range and value are set before valueChanged is connected, because sliderChanged writes to
    // m_velocita, which is created further down. The value 30 stands for an interval of 60 / 30 =
    // 2, the one load puts into NoteInterval.
    m_slider->setRange(20, 140);
    m_slider->setValue(30);
    m_slider->setFocusPolicy(Qt::NoFocus);
    connect(m_slider, &QScrollBar::valueChanged, this, &DrillPanel::sliderChanged);
    // sliderChanged leaves the focus alone during a drag, so it goes back to Start here.
    connect(m_slider, &QScrollBar::sliderReleased, this, [this] { m_start->setFocus(); });
    m_velocita = new QLabel(this);
    m_velocita->setObjectName(QStringLiteral("Velocità"));
    m_lblAuto1 = new QLabel(QStringLiteral("Do - Re - Mi - Fa - Sol - La - Si"), this);
    m_lblAuto1->setObjectName(QStringLiteral("lblAuto1"));
    m_lblAuto2 = new QLabel(QStringLiteral("d   - 1    - f    - 2    - g   - 3   - h"), this);
    m_lblAuto2->setObjectName(QStringLiteral("lblAuto2"));
    m_lblAuto2->setToolTip(QStringLiteral("Tasti corrispondenti"));

    auto* counts = new QGridLayout;
    counts->addWidget(new QLabel(QStringLiteral("Note"), this), 0, 0);
    counts->addWidget(m_conta, 0, 1);
    counts->addWidget(new QLabel(QStringLiteral("Errori"), this), 1, 0);
    counts->addWidget(m_er, 1, 1);

    // A column of fixed width, so the staff does not move when the statistics appear.
    auto* sideColumn = new QWidget(this);
    sideColumn->setFixedWidth(250);
    auto* side = new QVBoxLayout(sideColumn);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(m_intervallo);
    side->addWidget(m_difficolt);
    side->addSpacing(8);
    side->addWidget(m_start);
    side->addLayout(counts);
    side->addSpacing(8);
    for (auto* label : {m_Lresatte, m_Lrerrate, m_Ridate, m_Lnmostrate, m_Tempoimp})
        side->addWidget(label);
    side->addStretch(1);
    side->addWidget(m_velocita);
    side->addWidget(m_slider);
    side->addWidget(m_lblAuto1);
    side->addWidget(m_lblAuto2);

    auto* left = new QVBoxLayout;
    left->addWidget(m_view, 1);
    left->addLayout(answers);

    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->addLayout(left, 1);
    top->addWidget(sideColumn);
}

void DrillPanel::load(const QString& soundFolder)
{
    m_state.NoteSound = true;
    setNamingStyle(NamingStyle::Italian);
    setStatisticsVisible(false);
    setAutomaticControlsVisible(false);
    setAnswerButtonsEnabled(false);
    m_state.Mode = DrillMode::Normale;
    m_state.NoteInterval = 2;
    // applyPreset uses this flag up: the first preset sets the limits and the staff, but returns
    // before it enables and focuses Start.
    m_state.PresetLoadPending = true;
    m_difficolt->setCurrentIndex(0);
    applyPreset(0);
    // The wave file names are appended directly to this string, so a folder has to come with its
    // trailing separator.
    m_state.SoundFolder = soundFolder;
}

void DrillPanel::setNamingStyle(NamingStyle style)
{
    for (int i = 0; i < 7; ++i)
        m_answers[size_t(i)]->setText(naturalName(i + 1, style));
}

void DrillPanel::setAnswerButtonsEnabled(bool enabled)
{
    for (auto* b : m_answers)
        b->setEnabled(enabled);
}

void DrillPanel::setStatisticsVisible(bool visible)
{
    for (auto* label : {m_Lresatte, m_Lrerrate, m_Ridate, m_Lnmostrate, m_Tempoimp})
        label->setVisible(visible);
}

void DrillPanel::setAutomaticControlsVisible(bool visible)
{
    for (QWidget* w : {static_cast<QWidget*>(m_slider), static_cast<QWidget*>(m_velocita),
                       static_cast<QWidget*>(m_lblAuto1), static_cast<QWidget*>(m_lblAuto2)})
        w->setVisible(visible);
}

void DrillPanel::setNormalMode()
{
    m_state.Mode = DrillMode::Normale;
    m_start->setFocus();
    setAnswerButtonsEnabled(true);
    setAutomaticControlsVisible(false);
}

// The answer buttons go off because CheckAnswer ignores this mode; answers arrive through
// automaticPass instead. The speed label is created empty, so its text is filled in here without
// waiting for the slider to move.
void DrillPanel::setAutomaticMode()
{
    m_state.Mode = DrillMode::Automatico;
    m_start->setFocus();
    setAutomaticControlsVisible(true);
    setAnswerButtonsEnabled(false);
    m_velocita->setText(QStringLiteral("Velocità: ") + QString::number(m_slider->value()));
}

void DrillPanel::sliderChanged(int value)
{
    // A higher value means a shorter interval: 120 gives 0.5. The slider's minimum of 20 keeps the
    // divisor above zero. RunAutomatic reads NoteInterval afresh, so a change already applies to
    // the note on screen.
    m_state.NoteInterval = 60.0 / value;
    m_velocita->setText(QStringLiteral("Velocità: ") + QString::number(value));
    if (!m_slider->isSliderDown())
        m_start->setFocus();
}

void DrillPanel::Nascondinote()
{
    m_view->staff()->clear();
}

void DrillPanel::Mostranota()
{
    Nascondinote();
    const int low = m_state.Limiteinf;
    const int high = m_state.Limitesup;
    if (!rangeHasPosition(low, high))
        return;
    int p = 0;
    // Positions that are not valid are drawn again. The loop can end because rangeHasPosition has
    // found a valid one, and the same position may come twice running.
    do
        p = m_mm.random().drawInRange(low, high);
    while (!StaffPosition::isValid(p));
    m_state.I = quint8(p);
    m_state.ShownName = StaffPosition::nameNumber(p);
    m_view->staff()->showPosition(p);
    SoundShownNote();
}

// Sounds the position in m_state.I. With NoteSound off, rok.wav is played in place of the note in
// both modes.
void DrillPanel::SoundShownNote()
{
    const qint16 key = qint16(StaffPosition::midiKey(m_state.I));
    // An automatic note belongs to its deadline, however late the loop woke for it.
    if (m_state.NoteSound && m_state.Mode == DrillMode::Automatico && m_state.DrillRunning)
        m_mm.PlayTrainingKeyAt(key, m_state.NoteShownAt);
    else if (m_state.NoteSound)
        m_mm.PlayTrainingKey(key);
    else
        m_mm.PlayWaveNoDefault(m_state.SoundFolder + QStringLiteral("rok.wav"));
}

void DrillPanel::CheckAnswer(int n)
{
    // The test for 0 keeps an answer of 0 from matching a ShownName of 0.
    const bool right = m_state.ShownName != 0 && n == m_state.ShownName;
    if (m_state.Mode != DrillMode::Normale)
        return;
    DrillScore& score = m_state.Score;
    if (right) {
        saturatingIncrement(score.RightCount);
        // In normal mode the count lives in the text box and rises with each right answer, so
        // after the first it reads 1 while the second note is on the staff. Clamping makes the
        // cast to qint16 fit, and the increment stops at the type's limit.
        qint16 shown = qint16(std::clamp(m_conta->text().toInt(), 0, 32767));
        saturatingIncrement(shown);
        m_conta->setText(QString::number(shown));
        Mostranota();
    } else {
        // A wrong answer leaves the note where it is, so one note can add several errors before it
        // is named.
        m_mm.PlayWave(m_state.SoundFolder + QStringLiteral("rko.wav"));
        saturatingIncrement(score.WrongCount);
        m_er->setText(QString::number(score.WrongCount));
    }
}

// The caption is what tells a start from a stop, so startRun and StopDrill have to set exactly
// these texts.
void DrillPanel::startClicked()
{
    if (m_start->text() == QLatin1String("Start"))
        startRun();
    else
        StopDrill();
}

void DrillPanel::startRun()
{
    listenToMidiKeyboard();
    m_start->setText(QStringLiteral("Stop"));
    paintButtonColour(m_start, kAnswerColours[0]);
    emit runningChanged(true);
    // With the ruler hidden, no click on it can change the limits during a run.
    m_view->ruler()->hide();
    m_conta->setText(QStringLiteral("0"));
    m_er->setText(QStringLiteral("0"));
    Nascondinote();
    // This must be true before the first note: SoundShownNote tests it to time an automatic note,
    // and the loop in RunAutomatic would not start without it.
    m_state.DrillRunning = true;
    setStatisticsVisible(false);
    m_state.Score.reset();
    m_state.StartTime = m_mm.clock().now();
    if (m_state.Mode != DrillMode::Automatico) {
        setAnswerButtonsEnabled(true);
        Mostranota();
    } else {
        // This call returns only after the run has been stopped, so code placed after it would run
        // at the end of the drill.
        RunAutomatic();
    }
}

// Ends a run in either mode. In automatic mode it is called while RunAutomatic is still on the
// stack, from automaticPass or from an event handled during the wait; it only clears DrillRunning,
// and the loop leaves by itself afterwards.
void DrillPanel::StopDrill()
{
    m_start->setText(QStringLiteral("Start"));
    paintButtonColour(m_start, kEsciColour);
    emit runningChanged(false);
    m_view->ruler()->show();
    // rulerClicked ignores clicks while both ends are set, so they are cleared to let a new range
    // be picked. Limiteinf and Limitesup stay, and the next run uses the same range.
    m_state.RulerFirst = m_state.RulerSecond = 0;
    m_mm.PlayTrainingNote(-1);
    setAnswerButtonsEnabled(false);
    m_state.DrillRunning = false;
    Nascondinote();
    m_start->setEnabled(true);
    // With nothing counted the statistics stay hidden, as startRun left them.
    if (!m_state.Score.anythingCounted())
        return;
    // Measured on the monotonic clock, so a run across midnight is not negative.
    const auto stats = m_state.Score.statistics(m_state.Mode, m_mm.clock().now() - m_state.StartTime);
    m_Lresatte->setText(stats.Lresatte);
    m_Lrerrate->setText(stats.Lrerrate);
    m_Ridate->setText(stats.Ridate);
    m_Lnmostrate->setText(stats.Lnmostrate);
    m_Tempoimp->setText(stats.Tempoimp);
    setStatisticsVisible(true);
    m_mm.PlayTrainingNote(-1);
}

void DrillPanel::RunAutomatic()
{
    Clock& clock = m_mm.clock();
    m_keys.setActive(true);
    // A note that came in with the last run's stop belongs to that run.
    m_midiAnswer = -1;
    m_state.NoteShownAt = clock.now();
    while (m_state.DrillRunning) {
        Mostranota();
        DrillScore& score = m_state.Score;
        saturatingIncrement(score.ShownCount);
        m_conta->setText(QString::number(score.ShownCount));
        m_state.AnsweredThisNote = false;

        // One pass at once (a key held from the last note counts for this one), then a
        // pass whenever a key changes, until the note's time is up.
        bool first = true;
        for (;;) {
            if (!m_state.DrillRunning)
                break;
            // The slider may change the interval meanwhile: then the deadline moves.
            const double deadline = m_state.NoteShownAt + m_state.NoteInterval;
            if (first)
                clock.processEvents();
            else
                clock.runEventsUntil(deadline, [this, deadline] {
                    // The wait was given a fixed deadline, so a moved slider has to end it as
                    // well; the next turn then works out the new deadline.
                    return !m_state.DrillRunning || m_keys.hasNews() || m_midiAnswer >= 0
                        || m_state.NoteShownAt + m_state.NoteInterval != deadline;
                });
            first = false;
            // automaticPass returns true after an answer too, so an answered note stays on the
            // staff until its time is up.
            if (!m_state.DrillRunning || !automaticPass())
                break;
            if (clock.now() >= m_state.NoteShownAt + m_state.NoteInterval)
                break;
        }
        // Notes fall on absolute deadlines; after a long stall (a message box) start afresh.
        m_state.NoteShownAt += m_state.NoteInterval;
        // With an interval of 2 and a note shown at 10.0, waking at 12.03 still puts the next note
        // at 12.0, so delays do not add up. Waking at 17 finds 12.0 + 2 already past, and the next
        // note starts at 17.
        if (m_state.NoteShownAt + m_state.NoteInterval < clock.now())
            m_state.NoteShownAt = clock.now();
    }
    m_keys.setActive(false);
}

bool DrillPanel::automaticPass()
{
    // Escape is looked at first, so answers from the same pass are not counted. endPass comes
    // before StopDrill to drop the latched press, which would otherwise still read as down when
    // the next run begins.
    if (m_keys.isDown(AnswerKeys::Escape)) {
        m_keys.endPass();
        StopDrill();
        return false;
    }
    // The keys are tried in enum order and countAutomaticAnswer takes just the first: with D and F
    // down together, D gives answer 1 and the 3 of F is dropped.
    for (int key = AnswerKeys::D; key <= AnswerKeys::Keypad3; ++key)
        if (m_keys.isDown(AnswerKeys::Key(key)))
            countAutomaticAnswer(AnswerKeys::kAnswerOf[size_t(key)]);
    // A MIDI note comes after the computer keys of the same pass.
    if (m_midiAnswer >= 0)
        countAutomaticAnswer(m_midiAnswer);
    // Both the MIDI answer and the key news must be cleared, or the next wait in RunAutomatic
    // would end at once.
    m_midiAnswer = -1;
    m_keys.endPass();
    m_er->setText(QString::number(m_state.Score.WrongCount));
    return true;
}

void DrillPanel::countAutomaticAnswer(int answer)
{
    // One answer counts per note, right or wrong; RunAutomatic lifts the flag when it shows the
    // next one. A note left unanswered adds to ShownCount and to neither of the other counts.
    if (m_state.AnsweredThisNote)
        return;
    m_state.AnsweredThisNote = true;
    DrillScore& score = m_state.Score;
    if (answer == m_state.ShownName) {
        m_mm.PlayWave(m_state.SoundFolder + QStringLiteral("rok.wav"));
        saturatingIncrement(score.RightCount);
    } else {
        m_mm.PlayWave(m_state.SoundFolder + QStringLiteral("rko.wav"));
        saturatingIncrement(score.WrongCount);
    }
}

// The program may hand the sound routines their MIDI keyboard after this panel is built,
// so it is looked for again whenever a run starts, the only time its notes count.
void DrillPanel::listenToMidiKeyboard()
{
    MidiInput* input = m_mm.midiInput();
    // An unchanged input keeps its connection; connecting again would deliver each note twice.
    if (input == m_midiInput)
        return;
    if (m_midiInput)
        disconnect(m_midiInput, nullptr, this, nullptr);
    m_midiInput = input;
    if (input)
        connect(input, &MidiInput::noteOn, this, [this](int key, int) { midiNoteOn(key); });
}

// A MIDI keyboard's note answers as the button of its note name would; a black key has
// no button and is a wrong answer. Only while a run waits for an answer.
void DrillPanel::midiNoteOn(int key)
{
    // A dialog or message box in front takes the clicks, so it takes the keys too.
    if (!m_state.DrillRunning || QApplication::activeModalWidget())
        return;
    const int answer = naturalNumberOfKey(key);
    if (m_state.Mode == DrillMode::Normale) {
        // setAnswerButtonsEnabled switches the seven buttons together, so the first one speaks for
        // all.
        if (m_answers[0]->isEnabled())
            CheckAnswer(answer);
    } else if (m_midiAnswer < 0) {
        // Notes that come in together wait for one pass; the first of them is the answer.
        m_midiAnswer = answer;
    }
}

void DrillPanel::applyPreset(int entry)
{
    if (entry < 0 || entry >= int(kDrillPresets.size()))
        return;
    // A separator has no range of its own, so the choice falls back to the first preset, in the
    // combo box as well as in the limits.
    if (kDrillPresets[size_t(entry)].isSeparator()) {
        entry = 0;
        m_difficolt->setCurrentIndex(0);
    }
    const auto& preset = kDrillPresets[size_t(entry)];
    Nascondinote();
    m_state.Limiteinf = quint8(preset.low);
    m_state.Limitesup = quint8(preset.high);
    m_view->staff()->showPosition(preset.high);
    m_view->staff()->showPosition(preset.low);
    if (m_state.PresetLoadPending) {
        m_state.PresetLoadPending = false;
        return;
    }
    // A first ruler click leaves Start disabled; choosing a preset makes it usable again.
    m_start->setEnabled(true);
    m_start->setFocus();
}

void DrillPanel::rulerClicked(int yUnits)
{
    // Once both ends are picked, further clicks do nothing until StopDrill clears them.
    if (m_state.RulerFirst != 0 && m_state.RulerSecond != 0)
        return;
    // Start stays off while a range is half picked; ApplyRulerRange turns it on when both ends are
    // there.
    m_start->setEnabled(false);
    // The two are equal here only when both are 0, that is on the first click of a pair, which
    // clears what the staff showed before.
    if (m_state.RulerFirst == m_state.RulerSecond)
        Nascondinote();
    const int p = rulerBandAt(yUnits);
    if (p == 0)
        return;
    m_view->staff()->showPosition(p);
    if (m_state.RulerFirst == 0)
        m_state.RulerFirst = qint16(p);
    else
        m_state.RulerSecond = qint16(p);
    ApplyRulerRange();
}

// Runs after each accepted click. If the clicks give 20 and then 12, the first sets the limits to
// 0 and 20, with Start still disabled, and the second makes them 12 and 20 and enables it. The
// same position twice clears both picks and the staff, and Start waits for a new pair or a preset.
void DrillPanel::ApplyRulerRange()
{
    if (m_state.RulerFirst == m_state.RulerSecond) {
        m_state.RulerFirst = m_state.RulerSecond = 0;
        Nascondinote();
    } else {
        m_state.Limiteinf = quint8(std::min(m_state.RulerFirst, m_state.RulerSecond));
        m_state.Limitesup = quint8(std::max(m_state.RulerFirst, m_state.RulerSecond));
    }
    if (m_state.RulerFirst != 0 && m_state.RulerSecond != 0) {
        m_start->setEnabled(true);
        m_start->setFocus();
    }
}

// Sees the keys before the Start button does. Answer characters are swallowed, including repeats,
// but a held key is passed to CheckAnswer only once; other keys, such as Space, go on to the
// button. In automatic mode CheckAnswer returns without scoring.
bool DrillPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_start && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int answer = answerOfCharacter(key->text());
        if (answer != 0) {
            if (!key->isAutoRepeat())
                CheckAnswer(answer);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
