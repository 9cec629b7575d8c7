/*
 * Binds F1 as a shortcut owned by the window, so the binding ends with it.
 */
#include "helpkey.h"

#include "helpservice.h"

#include <QShortcut>
#include <QWidget>

void bindHelpKey(QWidget& window, HelpService& help, std::function<int()> topic)
{
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &window);
    f1->setObjectName(QStringLiteral("helpKey"));
    f1->setContext(Qt::WindowShortcut);
    // Asks for the topic at each press; help is held by reference and must outlive the window.
    QObject::connect(f1, &QShortcut::activated, &window, [&help, topic = std::move(topic)] { help.showTopic(topic()); });
}

void bindHelpKey(QWidget& window, HelpService& help, int topic)
{
    bindHelpKey(window, help, [topic] { return topic; });
}
