/*
 * Carries notes from MIDI sources to the windows. A source's receiver emits received() on the back
 * end's thread, the queued connection brings it to deliver(), and noteOn() and noteOff() go on to
 * each MidiKeyboardNotes, which filters them for its window. Both classes keep a set of held keys,
 * so that a release is passed on only for a press that was, and held notes can be ended when a
 * source goes, input is disabled or a window hides.
 */
#include "midiinput.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

MidiInput::MidiInput(MidiInputPorts& ports, QObject* parent)
    : QObject(parent)
    , m_ports(ports)
{
    // Queued because received() is emitted on a reader thread, while the source map and the
    // windows belong to this object's thread.
    connect(this, &MidiInput::received, this, &MidiInput::deliver, Qt::QueuedConnection);
}

MidiInput::~MidiInput()
{
    closeAll();
}

void MidiInput::start()
{
    if (m_started)
        return;
    m_started = true;
    rescan();
    m_watching = m_ports.watch([this] { rescan(); });
    if (!m_watching) {
        m_rescan = new QTimer(this);
        m_rescan->setInterval(RescanMs);
        connect(m_rescan, &QTimer::timeout, this, &MidiInput::rescan);
        m_rescan->start();
    }
}

void MidiInput::rescan()
{
    const QStringList names = m_ports.names();
    // A source that would not open is left alone while the list stays the same, so the timer does
    // not retry it every 2 seconds.
    if (names != m_lastNames)
        m_failed.clear();
    m_lastNames = names;
    bool changed = false;
    for (auto it = m_sources.begin(); it != m_sources.end();) {
        if (names.contains(it->second.name)) {
            ++it;
            continue;
        }
        // Closing first guarantees that no receiver call follows the release; messages already
        // queued find their id gone in deliver().
        m_ports.close(it->second.name);
        release(it->second);
        it = m_sources.erase(it);
        changed = true;
    }
    for (const QString& name : names) {
        const bool connected = std::any_of(m_sources.begin(), m_sources.end(),
                                           [&name](const auto& s) { return s.second.name == name; });
        if (connected || m_failed.contains(name))
            continue;
        // Each attempt takes a new id, so messages queued before a source was dropped are not
        // credited to its reconnection. Rising ids also keep the map in connection order.
        const int id = m_nextId++;
        if (m_ports.open(name, [this, id](quint32 packed) { emit received(id, packed); })) {
            m_sources[id] = Source{name, {}};
            changed = true;
        } else {
            m_failed << name;
        }
    }
    if (changed)
        emit sourcesChanged(sources());
}

QStringList MidiInput::sources() const
{
    QStringList out;
    for (const auto& [id, source] : m_sources)
        out << source.name;
    return out;
}

void MidiInput::setEnabled(bool enabled)
{
    // deliver() ignores note-offs too while disabled, so held notes must be ended here or they
    // would sound on.
    if (!enabled)
        for (auto& [id, source] : m_sources)
            release(source);
    m_enabled = enabled;
}

void MidiInput::deliver(int id, quint32 packed)
{
    const auto it = m_sources.find(id);
    // A source closed meanwhile has had its notes released already.
    if (it == m_sources.end() || !m_enabled)
        return;
    Source& source = it->second;
    // The channel bits are dropped: 0x643C91 gives status 0x90, key 60, velocity 100, just as
    // 0x643C90 does.
    const int status = int(packed & 0xF0);
    const int data1 = int((packed >> 8) & 0x7F);
    const int data2 = int((packed >> 16) & 0x7F);
    if (status == 0x90 && data2 > 0) {
        source.held.insert(data1);
        emit noteOn(data1, data2);
    } else if (status == 0x80 || status == 0x90) {
        // Only notes passed on are ended: nothing stray reaches a window.
        if (source.held.erase(data1) > 0)
            emit noteOff(data1);
    } else if (status == 0xB0 && (data1 == 120 || data1 == 123)) {
        release(source);   // all sound off, all notes off
    }
}

void MidiInput::release(Source& source)
{
    // The set is emptied before any signal goes out, so a slot that leads back here does not
    // release the same keys twice.
    const std::set<int> held = std::move(source.held);
    source.held.clear();
    for (const int key : held)
        emit noteOff(key);
}

void MidiInput::closeAll()
{
    // Ports are closed before the object goes, since their receivers hold its pointer. No
    // note-offs are emitted here.
    for (auto& [id, source] : m_sources)
        m_ports.close(source.name);
    m_sources.clear();
}

MidiKeyboardNotes::MidiKeyboardNotes(MidiInput* input, QWidget* window, std::function<void(int, int)> pressed,
                                     std::function<void(int)> released)
    : m_window(window)
    , m_pressed(std::move(pressed))
    , m_released(std::move(released))
{
    if (!input)
        return;
    connect(input, &MidiInput::noteOn, this, &MidiKeyboardNotes::on);
    connect(input, &MidiInput::noteOff, this, &MidiKeyboardNotes::off);
    window->installEventFilter(this);
}

void MidiKeyboardNotes::on(int key, int velocity)
{
    // A key already held, perhaps from a second source, is not pressed again; the first note-off
    // then ends it.
    if (key < KeyLow || key > KeyHigh || !m_window->isVisible() || isHeld(key))
        return;
    // A dialog or message box in front takes the clicks, so it takes the keys too.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_window)
        return;
    m_held.insert(key);
    m_pressed(key, velocity);
}

void MidiKeyboardNotes::off(int key)
{
    if (m_held.erase(key) > 0)
        m_released(key);
}

void MidiKeyboardNotes::releaseAll()
{
    // Reads the first key afresh each time, as off() erases it before calling back and the
    // callback may change the set.
    while (!m_held.empty())
        off(*m_held.begin());
}

bool MidiKeyboardNotes::eventFilter(QObject* watched, QEvent* event)
{
    // The hide is only observed: the base filter returns false, so the window still handles it.
    if (watched == m_window && event->type() == QEvent::Hide)
        releaseAll();
    return QObject::eventFilter(watched, event);
}
