#pragma once
// Message boxes as they came up, read by a ModalDriver step: their text and the format Qt shows
// it in, so that a test can tell a box that reads a name as plain text from one that takes it for
// HTML.

#include "gui/ModalDriver.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <vector>

// A message box as it came up: its text and the format its text is shown in.
struct ShownBox {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

// The message box `w` is, its text and format kept in `boxes`; none (a failure, `w` closed) when
// another window came up.
inline QMessageBox* readMessageBox(QWidget* w, std::vector<ShownBox>& boxes) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box) {
        ADD_FAILURE() << "a window other than a message box came up: " << w->windowTitle().toStdString();
        w->close();
        return nullptr;
    }
    boxes.push_back({box->text(), box->textFormat()});
    return box;
}

// Reads the message box that comes up, then presses its button `answer` (none given: its escape
// button, OK for a box with only that).
inline ModalDriver::Step readBox(std::vector<ShownBox>& boxes, const QString& answer = QString()) {
    return [&boxes, answer](QWidget* w) {
        QMessageBox* box = readMessageBox(w, boxes);
        if (!box) return;
        for (QAbstractButton* b : box->buttons())
            if (!answer.isEmpty() && b->text() == answer) {
                b->click();
                return;
            }
        if (box->escapeButton()) box->escapeButton()->click();
        else box->close();
    };
}

// Reads the message box that comes up, then presses Return on it (its default button answers).
inline ModalDriver::Step readBoxThenReturn(std::vector<ShownBox>& boxes) {
    return [&boxes](QWidget* w) {
        QMessageBox* box = readMessageBox(w, boxes);
        if (!box) return;
        QTest::keyClick(box, Qt::Key_Return);
        if (box->isVisible()) {
            ADD_FAILURE() << "Return left the box up";
            box->reject();
        }
    };
}
