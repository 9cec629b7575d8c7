/*
 * Turns clicks, box edits and mouse events on the composer window's widgets into calls on the
 * engine and the range arrows, and does on those widgets what the engine asks through
 * PlaybackView. Engine and arrows work on the same range variables, held by reference, so an edit
 * made during playing reaches the running PlayRange. The range is stored counting from 0 and shown
 * counting from 1. Calls into the engine or the arrows can block while window events go on, so the
 * slots here may be entered again.
 */
#include "playbackcontrols.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

PlaybackControls::PlaybackControls(FunzioniMM& mm, Clock& clock, const PlaybackMelody& melody, PlayRangeFields range,
                                   const PlaybackWidgets& widgets, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_range(range)
    , m_w(widgets)
    , m_hooks(std::move(hooks))
    , m_engine(mm, clock, melody, *this)
    , m_arrows(clock, range, [this](int arrow) {
        if (arrow < 2)
            m_w.lblNini->setText(QString::number(m_range.Nini + 1));
        else
            m_w.lblNfine->setText(QString::number(m_range.Nfine + 1));
    })
{
    connect(m_w.cmdPlay, &QPushButton::clicked, this, &PlaybackControls::play);
    connect(m_w.chekLoop, &QCheckBox::clicked, this, [this] { focusPlay(); });
    // Return can bring editingFinished as well as the loss of focus, so one edit may be validated
    // twice; the second time reads the number the first wrote back.
    connect(m_w.lblNini, &QLineEdit::editingFinished, this, &PlaybackControls::validateStart);
    connect(m_w.lblNfine, &QLineEdit::editingFinished, this, &PlaybackControls::validateEnd);
    connect(m_w.lblNini, &QLineEdit::returnPressed, this, [this] { focusPlay(); });
    connect(m_w.lblNfine, &QLineEdit::returnPressed, this, [this] { focusPlay(); });
    // A QLabel has no signal for a press or a release, so its mouse events are caught in
    // eventFilter.
    for (QLabel* arrow : m_w.lblid)
        arrow->installEventFilter(this);
    m_w.lblNt->installEventFilter(this);
}

bool PlaybackControls::playing() const
{
    // The caption is the state: the engine sets it when playing starts, when it is stopped and
    // again in closing().
    return m_w.cmdPlay->text() == u"Stop";
}

void PlaybackControls::play()
{
    // The range variables themselves are passed, not copies: the engine rereads them while
    // playing, and a held click keeps references to them.
    m_engine.playClicked(m_range.Nini, m_range.Nfine);
}

void PlaybackControls::playDelayed()
{
    m_engine.playDelayedClicked(m_range.Nini, m_range.Nfine);
}

void PlaybackControls::playStepEvent()
{
    // The same cursor as first and last makes a range of one event.
    m_engine.PlayRange(m_range.IndiceNotaPP, m_range.IndiceNotaPP);
}

void PlaybackControls::showRange()
{
    m_w.lblNini->setText(QString::number(m_range.Nini + 1));
    m_w.lblNfine->setText(QString::number(m_range.Nfine + 1));
}

bool PlaybackControls::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_w.lblNt && event->type() == QEvent::MouseButtonDblClick) {
        m_engine.toggleCka();
        return true;
    }
    const auto arrow = std::find(m_w.lblid.begin(), m_w.lblid.end(), watched);
    if (arrow != m_w.lblid.end()) {
        // Qt sends the second press of a fast pair as a double click; without that case it would
        // not move the range.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            arrowPressed(int(arrow - m_w.lblid.begin()));
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            arrowReleased();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void PlaybackControls::arrowPressed(int arrow)
{
    // The arrows' loop holds the thread while the button is down: during a note it starts
    // at the boundary, and only if the button is still held by then.
    m_heldArrow = arrow;
    m_engine.atBoundary([this, arrow] {
        if (m_heldArrow == arrow)
            m_arrows.press(arrow);
    });
}

void PlaybackControls::arrowReleased()
{
    // Clearing m_heldArrow cancels a press still waiting for the boundary; release() ends one that
    // is already looping.
    m_heldArrow = -1;
    m_arrows.release();
    focusPlay();
}

void PlaybackControls::validateStart()
{
    RangeBoxes::validateStart(m_w.lblNini->text(), m_range);
    // A refused text is overwritten too: with Nini at 4 the box goes back to 5.
    m_w.lblNini->setText(QString::number(m_range.Nini + 1));
}

void PlaybackControls::validateEnd()
{
    RangeBoxes::validateEnd(m_w.lblNfine->text(), m_range);
    m_w.lblNfine->setText(QString::number(m_range.Nfine + 1));
}

void PlaybackControls::setPlayCaption(const QString& caption)
{
    m_w.cmdPlay->setText(caption);
}

void PlaybackControls::setCancEnabled(bool enabled)
{
    m_w.cmdCanc->setEnabled(enabled);
}

void PlaybackControls::showPlayedNumber(const QString& text)
{
    m_w.lblNe->setText(text);
}

void PlaybackControls::showPlayedName(const QString& text)
{
    m_w.lblPnn->setText(text);
    m_w.lblPnn->repaint();
}

void PlaybackControls::HighlightKey(int keyIndex, bool on)
{
    // The hook may be left empty, and calling an empty std::function throws.
    if (m_hooks.highlightKey)
        m_hooks.highlightKey(keyIndex, on);
}

void PlaybackControls::focusPlay()
{
    m_w.cmdPlay->setFocus();
}

bool PlaybackControls::loopTicked() const
{
    return m_w.chekLoop->isChecked();
}

bool PlaybackControls::stepMode() const
{
    return m_range.StepMode;
}

void PlaybackControls::leaveStepMode()
{
    m_range.StepMode = false;
    if (m_hooks.hideEditPanel)
        m_hooks.hideEditPanel();
}
