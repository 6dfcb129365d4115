#include "kapp.h"
#include "kopenglprobe.h"

int main(int argc, char** argv)
{
    if (kolvarin::OpenGLProbeRequested())
        return kolvarin::RunOpenGLProbe(argc, argv);
    return kolvarin::KolvarinMain(argc, argv);
}
