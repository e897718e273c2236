#pragma once
// Return and the keypad's Enter, which the import windows take alike: tests run their key steps
// once for each.

#include <Qt>

struct EnterKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
};

inline const EnterKey kEnterKeys[] = {{Qt::Key_Return, Qt::NoModifier, "Return"},
                                      {Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"}};
