#include "state.h"

#include "core/log.h"
#include "core/statefile.h"
#include "sessionmanager.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include <string>

namespace State {

namespace {

// The chosen file, or empty when the operator cancelled. The toolkit's own
// dialog, not the platform's, modal and without a parent.
QString ChooseFile(QFileDialog::AcceptMode Mode) {
    QFileDialog Dialog(nullptr, QString(), QString(), QString());
    Dialog.setNameFilter("Tamsel state files (*.tmst)");
    Dialog.setAcceptMode(Mode);
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (Mode == QFileDialog::AcceptSave) {
        Dialog.setFileMode(QFileDialog::AnyFile);
        Dialog.setDefaultSuffix(".tmst");
    } else {
        Dialog.setFileMode(QFileDialog::ExistingFile);
    }
    Dialog.setModal(true);
    if (Dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList Files = Dialog.selectedFiles();
    return Files.isEmpty() ? QString() : Files.first();
}

// Tells the operator why the command failed, over the window it came from.
void ShowFailure(const QString& Command, const std::string& Failure) {
    QMessageBox Box(QMessageBox::Warning, Command, QString::fromStdString(Failure), QMessageBox::Ok,
                    QApplication::activeWindow());
    Box.setObjectName(FailureBoxName);
    Box.setTextFormat(Qt::PlainText); // a path may hold anything
    Box.exec();
}

// Runs Run (StateFile::Save or Load) on the chosen file; a failure is
// shown as well as logged.
bool RunOnFile(SessionHandle& Handle, QFileDialog::AcceptMode Mode, const QString& Title,
               bool (*Run)(Tamsel::Session&, const QString&, std::string*)) {
    const QString Path = ChooseFile(Mode);
    if (Path.isEmpty() || !Handle.Session)
        return false;
    // The unit's connection check runs while the dialog is open, and may have
    // found another unit at the unit's address.
    if (SessionManager::Instance && SessionManager::Instance->ReachesAnotherUnit(Handle.Session)) {
        const std::string Failure =
            "Another unit answers at the unit's address now: the state was neither saved nor sent.";
        TLOG_WARNING << Failure;
        ShowFailure(Title, Failure);
        return false;
    }
    std::string Failure;
    if (Run(*Handle.Session, Path, &Failure))
        return true;
    ShowFailure(Title, Failure);
    return false;
}

} // namespace

bool Save(SessionHandle& Handle) {
    return RunOnFile(Handle, QFileDialog::AcceptSave, "Save system state", StateFile::Save);
}

bool Load(SessionHandle& Handle) {
    return RunOnFile(Handle, QFileDialog::AcceptOpen, "Load system state", StateFile::Load);
}

} // namespace State
