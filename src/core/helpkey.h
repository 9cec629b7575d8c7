#pragma once

#include <functional>

class HelpService;
class QWidget;

// F1 anywhere in `window` opens the help at the topic `topic` gives at that moment.
void bindHelpKey(QWidget& window, HelpService& help, std::function<int()> topic);
void bindHelpKey(QWidget& window, HelpService& help, int topic);
