#pragma once

#include <QObject>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <map>
#include <set>

class QTimer;
class QWidget;

// Where incoming MIDI comes from: the system's ports through RtMidi, or a test's fake.
class MidiInputPorts {
public:
    // Called on whatever thread the back end reads on, with one packed short message
    // (status in the low byte, as the output's).
    using Receiver = std::function<void(quint32 packed)>;

    virtual ~MidiInputPorts() = default;
    // The sources present now, by name.
    virtual QStringList names() = 0;
    // Opens the source and hands each of its channel messages to `receive`.
    virtual bool open(const QString& name, Receiver receive) = 0;
    // Closed, no call of its receiver is under way or follows.
    virtual void close(const QString& name) = 0;
    // Calls `changed` on the user-interface thread whenever sources may have come or
    // gone. False when the back end cannot tell: the input then looks again now and then.
    virtual bool watch(std::function<void()> changed)
    {
        Q_UNUSED(changed);
        return false;
    }
};

// The program's one MIDI input. Every source present at start and every one that appears
// later is connected with no setup; their notes reach the user-interface thread through a
// queued signal. A source that goes away releases the notes it held, silently.
class MidiInput : public QObject {
    Q_OBJECT
public:
    // Looking again for sources when the back end cannot announce them.
    static constexpr int RescanMs = 2000;

    explicit MidiInput(MidiInputPorts& ports, QObject* parent = nullptr);
    ~MidiInput() override;

    // Connects what is there and starts watching for more.
    void start();
    // Lists the sources again: connects the new ones, drops the ones gone.
    void rescan();

    // The connected sources, in the order they were connected.
    QStringList sources() const;
    // "Usa la tastiera MIDI": off, notes are ignored (those held are released first).
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Sources are announced by the back end; otherwise a slow timer looks for them.
    bool watchesByEvents() const { return m_watching; }

signals:
    // A note-on with a velocity 1..127; a note-on with velocity 0 counts as a note-off.
    void noteOn(int key, int velocity);
    void noteOff(int key);
    void sourcesChanged(const QStringList& sources);
    // What a source's reader thread sends; queued to the user-interface thread.
    void received(int source, quint32 packed);

private:
    struct Source {
        QString name;
        std::set<int> held;
    };
    void deliver(int source, quint32 packed);
    void release(Source& source);
    void closeAll();

    MidiInputPorts& m_ports;
    std::map<int, Source> m_sources;
    int m_nextId = 0;
    QStringList m_failed;     // could not be opened; tried again when the list changes
    QStringList m_lastNames;
    bool m_enabled = true;
    bool m_watching = false;
    bool m_started = false;
    QTimer* m_rescan = nullptr;
};

// What one window plays from the MIDI keyboard: the keys of its keyboard (36..95) while the
// window is on screen. Each note-off ends only what this window's note-on started, and
// every note still held ends when the window hides. The window's class owns it as a
// member, so it is gone before the window hides on its way out.
class MidiKeyboardNotes : public QObject {
    Q_OBJECT
public:
    static constexpr int KeyLow = 36;
    static constexpr int KeyHigh = 95;

    // Nothing happens without an input (the program, or a test, listens to none).
    MidiKeyboardNotes(MidiInput* input, QWidget* window, std::function<void(int key, int velocity)> pressed,
                      std::function<void(int key)> released);

    void releaseAll();
    bool isHeld(int key) const { return m_held.count(key) != 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on(int key, int velocity);
    void off(int key);

    QWidget* m_window;
    std::function<void(int, int)> m_pressed;
    std::function<void(int)> m_released;
    std::set<int> m_held;
};
