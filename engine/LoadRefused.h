#pragma once
// A data file that is not loaded for a reason the program knows and the user can act on (settings
// that cannot make a table, a name SQLite cannot take, a file of only a header line). what() is
// that reason in plain words, shown with the file's name; nothing has changed when it is thrown.

#include <QString>
#include <stdexcept>

class LoadRefused : public std::runtime_error {
public:
    explicit LoadRefused(const QString& reason) : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString& reason() const noexcept { return reason_; }

private:
    QString reason_;
};
