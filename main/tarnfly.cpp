// Tarnfly: posts one text ad to the sites of its advertising database.
#include "main/startup.h"
#include "platform/forms.h"

#include <QApplication>

int main(int argc, char** argv)
{
    PrepareApplication();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InitApplication();

    CreateAllForms();
    Application->Run();
    DestroyAllForms();
    return 0;
}
