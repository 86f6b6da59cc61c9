// KelvarRemoteLoader: started by the terminal program when this installation has neither the
// network server nor the sales module. It explains how to set the computer up and ends; it never
// starts the terminal program again, which would only come straight back here.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMessageBox box(QMessageBox::Information, "Zentova",
                    "This installation of Zentova has neither the Network Server nor the Sales module, so no "
                    "terminal can start here.");
    box.setObjectName("remoteloaderbox");
    box.setInformativeText(
        "To make this computer a terminal, run \"kelvarappconfig\" in the program folder and enable the Sales "
        "module (a standalone or client terminal) or the Network Server module (the shop's server).\n\n"
        "To use it as a client of another terminal, enable the Sales module and start \"Zentova client\".");
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return 0;
}
