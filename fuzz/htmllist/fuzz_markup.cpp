// Lays arbitrary markup out: measuring, drawing and hit-testing must end,
// stay inside the bitmap and agree on the height; stripping must end.
// Runs with the leak setting leak_check_at_exit=0, given below: by the end of
// the process Qt's FreeType faces and glyph caches are held only by thread
// storage that static destruction has already taken down, and the check at
// exit counted them all. libFuzzer checks every input for leaks itself, so a
// leak of an input still fails the run.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gdi/bitmap.h"
#include "gdi/canvas.h"
#include "htmllist/htmldraw.h"
#include "htmllist/htmlpicturecache.h"
#include "htmllist/picturecontainer.h"

#include "guiapplication.h"

extern "C" const char* __lsan_default_options() { return "leak_check_at_exit=0"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kolvarin;
    const std::string markup(reinterpret_cast<const char*>(data), size);
    static TPictureContainer pictures;
    THTMLPictureCache cache; // web pictures start downloads that Clear cancels
    gdi::Bitmap bitmap(160, 80);
    gdi::Canvas canvas(bitmap);
    THTMLDrawArgs args;
    args.Canvas = &canvas;
    args.Text = markup;
    args.Rect = {4, 4, 150, 70};
    args.PictureContainer = &pictures;
    args.PictureCache = &cache;
    args.FocusAnchor = 0;
    THTMLDrawResult measured;
    args.MeasureOnly = true;
    HTMLDraw(args, measured);
    if (measured.Height <= 0 || measured.Width < 0)
        std::abort();
    args.MeasureOnly = false;
    THTMLDrawResult drawn;
    HTMLDraw(args, drawn);
    if (drawn.Height > measured.Height)
        std::abort(); // drawing stops at the rectangle, measuring never does
    args.HitTest = true;
    args.HitPoint = {10, 10};
    THTMLDrawResult hit;
    HTMLDraw(args, hit);
    if (hit.AnchorHit && (hit.HitAnchor < 0 || hit.HitAnchor >= hit.AnchorCount))
        std::abort();
    HTMLStrip(markup);
    cache.Clear();
    return 0;
}
