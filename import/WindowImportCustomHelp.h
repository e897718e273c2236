#pragma once
// The help of the custom import window: a plain window with the steps that set up a file there.
// The program keeps at most one; it is shown without modality beside the import window, stays
// open on its own after that window closes, and is discarded when the user closes it (the next
// "Help" then makes a fresh one with the unchanged text).

#include <QString>
#include <QWidget>

class QTextEdit;

class WindowImportCustomHelp : public QWidget {
    Q_OBJECT
public:
    // The help text, paragraphs separated by CR LF CR LF.
    static const QString HelpText;

    // The shared instance, made when there is none (on first use and after the last one closed).
    static WindowImportCustomHelp* Instance();
    // Shows the shared instance in front without waiting; returns it.
    static WindowImportCustomHelp* ShowShared();

    QTextEdit* TextAreaHelp;

private:
    WindowImportCustomHelp();
};
