/*
 * Runs the owner's step once 50 ms have passed; a first check only starts the clock.
 */
#include "engine/UiYield.h"

void UiYield::ifDue() {
    if (!timer_.isValid()) {
        timer_.start();
        return;
    }
    if (timer_.elapsed() >= 50) {
        if (step_) step_();
        timer_.restart();
    }
}

void UiYield::now() {
    if (step_) step_();
    timer_.restart();
}
