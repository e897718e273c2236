#pragma once
// What the windows show about the application itself: its maker, and the two web addresses of
// the About window (the release notes also feed the main window's hidden viewer). The addresses
// are settings of the build (OSTREL_VISIT_US_ADDRESS, OSTREL_RELEASE_NOTES_ADDRESS); empty ones
// open and fetch nothing.

#include <QString>

namespace AppInfo {

inline const QString MakerName = QStringLiteral("The Ostrel developers");

#ifndef OSTREL_VISIT_US_ADDRESS
#define OSTREL_VISIT_US_ADDRESS ""
#endif
#ifndef OSTREL_RELEASE_NOTES_ADDRESS
#define OSTREL_RELEASE_NOTES_ADDRESS ""
#endif

inline QString VisitUsAddress() { return QStringLiteral(OSTREL_VISIT_US_ADDRESS); }
inline QString ReleaseNotesAddress() { return QStringLiteral(OSTREL_RELEASE_NOTES_ADDRESS); }

}  // namespace AppInfo
