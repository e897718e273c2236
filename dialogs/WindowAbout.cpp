/*
 * Builds a fixed-size modal About dialog from an AboutDetails value. It shows three labels: a
 * credit, a version line filled by Label2_Open, and the maker notice. Two buttons hand the
 * details' web addresses to QDesktopServices, and each is disabled when its address is empty.
 * instance() keeps one shared window in a static QPointer. Because the window deletes itself on
 * close, the next call after a close builds a fresh one with the details then given.
 */
#include "dialogs/WindowAbout.h"

#include "ui/AppInfo.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {
void openAddress(const QString& address) {
    // An empty address opens nothing; the buttons are already disabled in that case.
    if (!address.isEmpty()) QDesktopServices::openUrl(QUrl(address));
}
}  // namespace

WindowAbout* WindowAbout::instance(const AboutDetails& details, QWidget* parent) {
    // QPointer turns null when the dialog it watches is deleted, so this test also notices a
    // closed window.
    static QPointer<WindowAbout> shared;
    if (!shared) {
        shared = new WindowAbout(details, parent);
        // Closing deletes the window and nulls shared; while it stays open, later calls return it
        // with its first details and parent, ignoring theirs.
        shared->setAttribute(Qt::WA_DeleteOnClose);
    }
    return shared;
}

WindowAbout::WindowAbout(const AboutDetails& details, QWidget* parent) : QDialog(parent), Details(details) {
    setObjectName(QStringLiteral("WindowAbout"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinMaxButtonsHint);
    setModal(true);
    // Every child is placed by absolute geometry within this size, so the size and the geometries
    // must change together.
    setFixedSize(500, 316);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setText(QStringLiteral("Ostrel\r\n\r\nMade by\r\n\r\nOstrel team"));
    Label1->setGeometry(200, 20, 100, 77);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setGeometry(149, 121, 203, 20);

    PushButtonSubstack = new QPushButton(QStringLiteral("Visit Us"), this);
    PushButtonSubstack->setObjectName(QStringLiteral("PushButtonSubstack"));
    // Not auto-default, so a focused button does not take Enter and open a browser.
    PushButtonSubstack->setAutoDefault(false);
    PushButtonSubstack->setGeometry(200, 175, 101, 22);
    connect(PushButtonSubstack, &QPushButton::clicked, this, &WindowAbout::PushButtonSubstack_Action);

    PushButtonRelease = new QPushButton(QStringLiteral("Release Notes"), this);
    PushButtonRelease->setObjectName(QStringLiteral("PushButtonRelease"));
    PushButtonRelease->setAutoDefault(false);
    PushButtonRelease->setGeometry(200, 222, 101, 22);
    connect(PushButtonRelease, &QPushButton::clicked, this, &WindowAbout::PushButtonRelease_Action);

    Label3 = new QLabel(QStringLiteral("\u00A9 ") + AppInfo::MakerName, this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setGeometry(139, 276, 213, 20);

    // A button whose address is not set would do nothing: it is shown disabled.
    PushButtonSubstack->setEnabled(!Details.VisitUsAddress.isEmpty());
    PushButtonRelease->setEnabled(!Details.ReleaseNotesAddress.isEmpty());

    // Must run after Details is set and Label2 is made, or it would dereference a null label.
    Label2_Open();
}

void WindowAbout::Label2_Open() {
    Label2->setText(Details.VersionNumbers.isEmpty() ? QStringLiteral("Version")
                                                     : QStringLiteral("Version ") + Details.VersionNumbers);
}

void WindowAbout::PushButtonSubstack_Action() { openAddress(Details.VisitUsAddress); }

void WindowAbout::PushButtonRelease_Action() { openAddress(Details.ReleaseNotesAddress); }
