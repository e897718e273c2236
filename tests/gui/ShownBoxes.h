#pragma once
// Message boxes as they came up, read by a ModalDriver step: their text and the format Qt shows
// it in, so that a test can tell a box that reads a name as plain text from one that takes it for
// HTML.

#include "gui/ModalDriver.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <vector>

// A message box as it came up: its text and the format its text is shown in.
struct ShownBox {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

// Reads the message box that comes up, then presses its button `answer` (none given: its escape
// button, OK for a box with only that).
inline ModalDriver::Step readBox(std::vector<ShownBox>& boxes, const QString& answer = QString()) {
    return [&boxes, answer](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            ADD_FAILURE() << "a window other than a message box came up: " << w->windowTitle().toStdString();
            w->close();
            return;
        }
        boxes.push_back({box->text(), box->textFormat()});
        for (QAbstractButton* b : box->buttons())
            if (!answer.isEmpty() && b->text() == answer) {
                b->click();
                return;
            }
        if (box->escapeButton()) box->escapeButton()->click();
        else box->close();
    };
}
