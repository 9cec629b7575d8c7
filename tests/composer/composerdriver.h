#pragma once

#include "composer/frmcomposer.h"
#include "resources/pianokeyboard.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

// The composer's real controls, found and clicked by their names.
struct ComposerDriver {
    std::unique_ptr<FrmComposer> window;

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        T* w = window->findChild<T*>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    void click(const QString& name) { QTest::mouseClick(find(name), Qt::LeftButton); }
    void trigger(const QString& name) { find<QAction>(name)->trigger(); }
    PianoKeyboard* keyboard() const { return find<PianoKeyboard>(QStringLiteral("img2")); }
    // A click on the on-screen key of the MIDI note.
    void pressKey(int note)
    {
        const QPoint at = keyboard()->keyArea(note - 36).center().toPoint();
        QTest::mousePress(keyboard(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(keyboard(), Qt::LeftButton, {}, at);
    }
    // Each note played on the on-screen keyboard and entered with "Ins. Nota".
    void enter(std::initializer_list<int> notes)
    {
        for (const int note : notes) {
            pressKey(note);
            click(QStringLiteral("cmdInsNota"));
        }
    }
};
