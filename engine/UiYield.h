#pragma once
// Lets the window paint and its timers tick while a long loop runs on the user-interface
// thread: at most every ~50 ms, and next to nothing in between. What a yield does is given by
// the owner (the session lets its host yield to the user interface, user input excluded).

#include <QElapsedTimer>
#include <functional>

class UiYield {
public:
    using Step = std::function<void()>;
    explicit UiYield(Step step = {}) : step_(std::move(step)) {}

    // Once per step of a long loop (a line, a row, a cell): checks the clock every 256 calls.
    void sometimes() {
        if ((++counter_ & 255u) == 0) ifDue();
    }
    // The same check without the call counter, for loops whose steps are large (file chunks).
    void ifDue();
    // Yields at once, whatever the clock says: for a thread that only waits for work done on
    // another thread and may as well keep the window up to date all the while.
    void now();

    void setStep(Step step) { step_ = std::move(step); }

private:
    Step step_;
    QElapsedTimer timer_;
    unsigned counter_ = 0;
};
