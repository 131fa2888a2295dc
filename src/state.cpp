#include "state.h"

#include "core/statefile.h"
#include "sessionmanager.h"

#include <QFileDialog>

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

} // namespace

bool Save(SessionHandle& Handle) {
    const QString Path = ChooseFile(QFileDialog::AcceptSave);
    return !Path.isEmpty() && Handle.Session && StateFile::Save(*Handle.Session, Path);
}

bool Load(SessionHandle& Handle) {
    const QString Path = ChooseFile(QFileDialog::AcceptOpen);
    return !Path.isEmpty() && Handle.Session && StateFile::Load(*Handle.Session, Path);
}

} // namespace State
