#pragma once
// The file a user chose to save onto, as it was at the moment of the choice: the name, the file the
// name led to then (a link followed to the file it points to), which file that was (its identity,
// or that no file was there) and which folder it lay in. A save replaces only that file, in that
// folder: a file made there after the choice, another file put in its place, a link or a folder
// put in place meanwhile was never offered to the user.
//
// The save dialog takes it when its user answers (before it asks whether to replace a file of that
// name, so that the question and the answer are about the same file); a save given only a name
// takes it as the save begins.

#include "engine/FileIdentity.h"

#include <QString>

struct ChosenFile {
    // The name as chosen (a link stays a link); empty when nothing was chosen.
    QString path;
    // The file the name led to when chosen: the name itself, or the file a link points to (through
    // every link), existing or not. Empty when links pointed round in a loop.
    QString destination;
    // Which file that was: empty when no file was there.
    FileIdentity file;
    // The folder `destination` lay in.
    FileIdentity folder;

    bool isEmpty() const { return path.isEmpty(); }
    // The file of that name, as it is now.
    static ChosenFile asNow(const QString& path);
};
