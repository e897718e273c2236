#include "ui/PlainFileDialog.h"

#include "engine/ShownName.h"
#include "ui/PlainText.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QUrl>

namespace {
// The role of Look in's entries that holds the address of the entry's folder.
constexpr int kLookInUrlRole = Qt::UserRole + 1;
}  // namespace

// Hands the dialog every event of the application before its receiver gets it: the dialog's own
// widgets (and the lists Qt makes for them, Look in's and the completer's, which are windows of
// their own) come and go as Qt pleases, and each tool tip among them must be seen.
class PlainFileDialog::EventWatch : public QObject {
public:
    explicit EventWatch(PlainFileDialog& dialog) : dialog_(dialog) { QCoreApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override { return dialog_.watchEvent(watched, event); }

private:
    PlainFileDialog& dialog_;
};

PlainFileDialog::PlainFileDialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
    : QFileDialog(parent, caption, start, filter) {
    // A read-only view offers no Delete, Rename or New Folder: Qt asks the delete confirmation,
    // and tells of a name it cannot give a new folder or a renamed file, in boxes that read the
    // name as HTML.
    setOption(ReadOnly);
    setSupportedSchemes({QStringLiteral("file")});
    keepOnlyFoldersThatAreThere();
    watch_ = std::make_unique<EventWatch>(*this);
}

// The watch goes first, before the dialog it calls is taken apart.
PlainFileDialog::~PlainFileDialog() { watch_.reset(); }

void PlainFileDialog::keepOnlyFoldersThatAreThere() {
    // The "Look in" list offers the folders visited lately; Qt tells of one that is no longer
    // there in a box that reads its path as HTML, so only folders still there are offered.
    const QStringList visited = history();
    QStringList there = visited;
    there.removeIf([](const QString& folder) { return !QFileInfo(folder).isDir(); });
    if (there != visited) setHistory(there);
    // The sidebar keeps its entries in a settings file that other programs write as well. Its
    // "Computer" entry names no folder.
    const QList<QUrl> entries = sidebarUrls();
    QList<QUrl> kept = entries;
    kept.removeIf([](const QUrl& entry) {
        if (!entry.isLocalFile()) return true;
        const QString folder = entry.toLocalFile();
        return !folder.isEmpty() && !QFileInfo(folder).isDir();
    });
    if (kept != entries) setSidebarUrls(kept);
}

void PlainFileDialog::showEvent(QShowEvent* event) {
    QFileDialog::showEvent(event);
    if (lookIn_ || !showsQtWidgets()) return;
    lookIn_ = findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    if (!lookIn_) return;
    // Qt enters the folder chosen in Look in itself, and tells of one that has gone in a box that
    // reads its path as HTML: the dialog takes the choice instead. Where Qt's handler is not found
    // wired as this dialog knows it (another Qt may wire Look in otherwise), Look in is turned off,
    // so that no choice in it reaches Qt's handler; the sidebar, the list and the name field still
    // lead to every folder.
    if (!QObject::disconnect(lookIn_, SIGNAL(textActivated(QString)), this, SLOT(_q_goToDirectory(QString)))) {
        qWarning("PlainFileDialog: Look in's handler in Qt could not be taken off; Look in is turned off");
        lookIn_->setEnabled(false);
        return;
    }
    connect(lookIn_, &QComboBox::activated, this, [this](int index) { lookInChosen(index); });
}

bool PlainFileDialog::watchEvent(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip:
        if (watched->isWidgetType() && holds(static_cast<QWidget*>(watched))) {
            ShowPlainToolTip(static_cast<QWidget*>(watched), static_cast<QHelpEvent*>(event));
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        // Look in's list is made as it opens, from the folders visited lately.
        if (lookIn_ && watched == lookIn_) keepOnlyFoldersThatAreThere();
        break;
    default:
        break;
    }
    return false;
}

bool PlainFileDialog::holds(const QWidget* widget) const {
    for (const QWidget* above = widget; above; above = above->parentWidget())
        if (above == this) return true;
    for (QCompleter* completer : findChildren<QCompleter*>()) {
        const QWidget* list = completer->popup();
        if (list && (list == widget || list->isAncestorOf(widget))) return true;
    }
    return false;
}

void PlainFileDialog::lookInChosen(int index) {
    const QVariant address = lookIn_->itemData(index, kLookInUrlRole);
    if (!address.isValid()) return;  // a heading of the list
    const QString folder = address.toUrl().toLocalFile();
    if (folder.isEmpty()) {
        setDirectory(QString());  // "Computer": the roots of the file systems
        return;
    }
    if (QFileInfo(folder).isDir()) {
        setDirectory(folder);
        return;
    }
    tellNotFound(folder, QStringLiteral("Directory not found.\nPlease verify the correct directory name was given."));
    keepOnlyFoldersThatAreThere();
}

bool PlainFileDialog::showsQtWidgets() const {
    // Qt makes its widgets (the item delegate among them) only when it shows them itself.
    return itemDelegate() != nullptr;
}

QString PlainFileDialog::filterSuffix(const QString& nameFilter) {
    QString patterns = nameFilter;
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = nameFilter.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open) patterns = nameFilter.mid(open + 1, close - open - 1);
    const QString first = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    if (!first.startsWith(QLatin1String("*."))) return {};
    const QString suffix = first.mid(2);
    for (const QChar c : suffix)
        if (c == u'*' || c == u'?' || c == u'[' || c == u'.') return {};
    return suffix;
}

void PlainFileDialog::accept() {
    if (showsQtWidgets() && fileMode() == AnyFile && acceptMode() == AcceptSave) {
        // The extension of the type chosen goes to a name typed without one (Qt adds the default
        // suffix to such a name); the name of a folder, as typed, opens that folder.
        const QString suffix = filterSuffix(selectedNameFilter());
        const QString added = suffix.isEmpty() ? defaultSuffix() : suffix;
        setDefaultSuffix(QString());
        const QStringList typed = selectedFiles();
        const bool folder = !typed.isEmpty() && QFileInfo(typed.constFirst()).isDir();
        if (!folder) setDefaultSuffix(added);
        const QStringList files = selectedFiles();
        if (!folder && !files.isEmpty()) {
            const QFileInfo chosen(files.constFirst());
            // The user answers with this name now: what it names is the file the question is about,
            // or that no file is there.
            answeredWith_ = files.constFirst();
            if (answered_) answered_(answeredWith_);
            // The question is QFileDialog::accept()'s own, asked on the same name; once it is
            // settled Qt finds nothing left to ask.
            if (chosen.exists() && !chosen.isDir() && !replaceAgreed(chosen.fileName())) return;
            setOption(DontConfirmOverwrite);
        }
        QFileDialog::accept();
        setDefaultSuffix(added);
        return;
    }
    const QStringList files = selectedFiles();
    if (showsQtWidgets() && !files.isEmpty()) {
        // The questions below are the ones QFileDialog::accept() would ask here, on the same
        // names; once they are settled it finds nothing left to ask.
        switch (fileMode()) {
        case AnyFile:
            break;
        case ExistingFile:
        case ExistingFiles:
            for (const QString& file : files) {
                const QFileInfo chosen(file);
                if (!chosen.exists()) {
                    tellNotFound(chosen.fileName(), QStringLiteral("File not found.\nPlease verify the correct file "
                                                                   "name was given."));
                    return;
                }
                if (chosen.isDir()) break;  // the dialog opens that folder
            }
            break;
        case Directory:
            if (const QFileInfo chosen(files.constFirst()); !chosen.exists()) {
                tellNotFound(chosen.fileName(), QStringLiteral("Directory not found.\nPlease verify the correct "
                                                               "directory name was given."));
                return;
            }
            break;
        }
    }
    QFileDialog::accept();
}

bool PlainFileDialog::replaceAgreed(const QString& fileName) {
    PlainMessageBox question(QMessageBox::Warning, windowTitle(),
                             ShownName(fileName) + QStringLiteral(" already exists.\nDo you want to replace it?"),
                             QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::No);
    return question.exec() == QMessageBox::Yes;
}

void PlainFileDialog::tellNotFound(const QString& fileName, const QString& what) {
    PlainMessageBox::tell(this, QMessageBox::Warning, windowTitle(), ShownName(fileName) + QLatin1Char('\n') + what);
}

QString PlainFileDialog::chooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                        const QString& filter) {
    PlainFileDialog dialog(parent, caption, folder, filter);
    dialog.setFileMode(ExistingFile);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

QStringList PlainFileDialog::chooseOpenFiles(QWidget* parent, const QString& caption, const QString& folder,
                                             const QString& filter) {
    PlainFileDialog dialog(parent, caption, folder, filter);
    dialog.setFileMode(ExistingFiles);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString PlainFileDialog::chooseSaveFile(QWidget* parent, const QString& caption, const QString& start,
                                        const QString& filter, const std::function<void(const QString&)>& answered) {
    PlainFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(AcceptSave);
    dialog.setFileMode(AnyFile);
    // A name typed without an extension gets the type's.
    dialog.setDefaultSuffix(filterSuffix(filter));
    dialog.answered_ = answered;
    if (dialog.exec() != QDialog::Accepted) return {};
    const QString file = dialog.selectedFiles().value(0);
    // The platform's own dialog asks its questions itself: its answer is told as it comes back.
    if (answered && file != dialog.answeredWith_) answered(file);
    return file;
}

QString PlainFileDialog::chooseFolder(QWidget* parent, const QString& caption, const QString& start) {
    PlainFileDialog dialog(parent, caption, start);
    dialog.setFileMode(Directory);
    dialog.setOption(ShowDirsOnly);
    dialog.setLabelText(Accept, QStringLiteral("Select"));
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}
