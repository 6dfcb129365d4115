#include "kapp.h"
#include "kplatform.h"

int main(int argc, char** argv)
{
    kolvarin::ChooseWindowPlatform();
    return kolvarin::KolvarinMain(argc, argv);
}
