#pragma once
// "Help" of the fixed-width import window: a few lines on marking fields and accepting. One
// shared window: "Help" shows the open one again, or makes a new one (with the text as written
// here) once the user has closed it. It belongs to no import window, so it stays open when the
// import window closes, and it is not blocked while an import window is shown.

#include <QWidget>

class QTextEdit;

class WindowImportFixedWidthHelp : public QWidget {
    Q_OBJECT
public:
    // The help text: five paragraphs, an empty line between each two, lines ended by CR LF.
    static const QString HelpText;

    // The open help window, or a new one when none is open. It is deleted when it closes.
    static WindowImportFixedWidthHelp* instance();
    // Shows the shared window and brings it to the front.
    static WindowImportFixedWidthHelp* showShared();

    QTextEdit* TextAreaHelp;

private:
    WindowImportFixedWidthHelp();
};
