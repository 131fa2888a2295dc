#include "shell/aboutdialog.h"

#include <QIcon>
#include <QPixmap>

namespace {

const char* const AboutText = "<b>Tamsel Control</b> 3.0.0<br>"
                              "Copyright &copy; Orvalis. All rights reserved.<br>"
                              "Tamsel and Orvalis are trademarks of Orvalis.<br>"
                              "<br>"
                              "<a href=\"https://www.orvalis.example\">Visit our Site</a><br>"
                              "<br>"
                              "This software is a pre-release. Orvalis gives no guarantee of its quality "
                              "or of its fitness for any purpose.";

} // namespace

AboutDialog::AboutDialog() {
    UI.setupUi(this);
    UI.LogoLabel->setPixmap(QPixmap(":icons/aboutlogo.png"));
    UI.AboutLabel->setText(AboutText);
    setWindowIcon(QIcon(":icons/icon.png"));
    // Closed from its title bar it goes as when dismissed.
    setAttribute(Qt::WA_DeleteOnClose);
    // Left open, it must not keep the program running once the main window
    // is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(UI.DismissButton, &QPushButton::clicked, this, &AboutDialog::OnDismissClicked);
}

void AboutDialog::OnDismissClicked() {
    // Deferred: the click that asks for it is still being delivered.
    deleteLater();
}
