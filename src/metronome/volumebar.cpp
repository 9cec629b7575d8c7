/*
 * The scroll bar's own value stays the distance from the top, and this code converts it to a
 * volume wherever it leaves the widget. Handle moves go out through volumeChanged(), while a
 * factory registered with Qt gives assistive tools an interface that speaks in volumes. Changes
 * made there pass through setVolume(), so they raise the same signal as a drag.
 */
#include "volumebar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace {

// What a screen reader reads and sets is the volume, not the handle's distance from the
// top that the scroll bar counts.
class VolumeBarAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit VolumeBarAccessible(VolumeBar* bar) : QAccessibleWidget(bar, QAccessible::ScrollBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed because the caller gets a bare void pointer, which must address the
        // value interface base and not the start of this object.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(bar()->volume());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return bar()->volume(); }
    void setCurrentValue(const QVariant& value) override { bar()->setVolume(value.toInt()); }
    QVariant maximumValue() const override { return bar()->maximum() - bar()->minimum(); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return bar()->singleStep(); }

private:
    VolumeBar* bar() const { return static_cast<VolumeBar*>(widget()); }
};

QAccessibleInterface* accessibleVolumeBar(const QString& className, QObject* object)
{
    if (className == QLatin1String(VolumeBar::staticMetaObject.className()) && object && object->isWidgetType())
        return new VolumeBarAccessible(static_cast<VolumeBar*>(object));
    return nullptr;
}

}

VolumeBar::VolumeBar(int maximum, QWidget* parent)
    : QScrollBar(Qt::Vertical, parent)
{
    // The static initialiser installs the factory once, however many bars are built.
    static const bool accessible = (QAccessible::installFactory(accessibleVolumeBar), true);
    Q_UNUSED(accessible);
    setRange(0, maximum);
    // With a maximum of 127, a value of 27 is reported as volume 100.
    connect(this, &QScrollBar::valueChanged, this, [this](int value) { emit volumeChanged(this->maximum() - value); });
}
