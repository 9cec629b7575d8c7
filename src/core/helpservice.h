#pragma once

// Opens the program's help at a window's topic (F1, "Aiuto"). Windows take it by reference,
// so tests can record which topic was asked for.
class HelpService {
public:
    virtual ~HelpService() = default;
    virtual void showTopic(int topic) = 0;
};
