#pragma once
// "About": the product's name, the running version, the maker's credit and notice, and two
// buttons that open the maker's page and the release notes in the browser.

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

// What the window shows of the running program: its version numbers ("0.100.0.9", empty when
// unknown) and the two web addresses (empty: the button is disabled and opens nothing).
struct AboutDetails {
    QString VersionNumbers;
    QString VisitUsAddress;
    QString ReleaseNotesAddress;
};

class WindowAbout : public QDialog {
    Q_OBJECT
public:
    // The one shared window, made when none is open; it goes away when it closes.
    static WindowAbout* instance(const AboutDetails& details, QWidget* parent = nullptr);

    explicit WindowAbout(const AboutDetails& details = {}, QWidget* parent = nullptr);

    const AboutDetails Details;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* PushButtonSubstack = nullptr;
    QPushButton* PushButtonRelease = nullptr;
    QLabel* Label3 = nullptr;

    // "Version " and the program's four version numbers joined by ".".
    void Label2_Open();
    // "Visit Us" and "Release Notes": open their address in the browser (nothing when unset).
    void PushButtonSubstack_Action();
    void PushButtonRelease_Action();

};
