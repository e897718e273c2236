#pragma once
// The system's own words for an error number ("No space left on device"), as the messages quote
// them.

#include <QString>
#include <cstring>

inline QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
