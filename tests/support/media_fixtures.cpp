/*
 * Builds test media with the ffmpeg command into one folder per process, named after the pid and
 * removed when the program exits. Every fixture goes through Make, which returns a file that
 * already exists and otherwise runs ffmpeg, so each file is made once and then reused. The
 * single-file fixtures also keep their path in a function-local static, while OggCommentedFixture,
 * ToneClip and TimedClip are cached by file name. Picture and Tone build the lavfi input arguments
 * that the fixtures combine.
 */
#include "media_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

namespace ktest::media {
namespace {

// The process's own folder. A folder of the same name may be left by an
// earlier process with the same id that was killed: it starts empty, so no
// fixture is taken from it or authored on top of it.
class ProcessFolder {
public:
    ProcessFolder() : path_(std::filesystem::temp_directory_path() / ("kolvarin-media-" + std::to_string(::getpid())))
    {
        // Errors are ignored, so a folder that does not exist is no failure; create_directories
        // takes no error code and throws if the folder cannot be made.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::create_directories(path_);
    }
    ~ProcessFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& Folder()
{
    // Made on the first call and destroyed at exit, which removes the folder and every fixture in
    // it.
    static const ProcessFolder folder;
    return folder.Path();
}

std::string Hex(unsigned rgb)
{
    char text[16];
    // Six hex digits after a 0x prefix, for example 0x2040C0.
    std::snprintf(text, sizeof text, "0x%06X", rgb);
    return text;
}

// The two-colour picture as an ffmpeg input.
std::string Picture(int seconds, int width, int height, int rate)
{
    // A full frame of the right colour, then a filled box over the left half: at 160x120 the box
    // is 80x120 at x=0.
    return "-f lavfi -i \"color=c=" + Hex(kRightColour) + ":s=" + std::to_string(width) + "x" + std::to_string(height) +
           ":r=" + std::to_string(rate) + ":d=" + std::to_string(seconds) +
           ",drawbox=x=0:y=0:w=" + std::to_string(width / 2) + ":h=" + std::to_string(height) +
           ":color=" + Hex(kLeftColour) + ":t=fill\"";
}

std::string Tone(int seconds, int hz)
{
    return "-f lavfi -i \"sine=f=" + std::to_string(hz) + ":d=" + std::to_string(seconds) + "\"";
}

std::filesystem::path Make(const std::string& name, const std::string& args)
{
    const auto out = Folder() / name;
    if (std::filesystem::exists(out))
        return out;
    // -y lets ffmpeg overwrite without asking and -nostdin keeps it from reading the terminal; the
    // output path is quoted for the shell.
    const std::string cmd = "ffmpeg -nostdin -loglevel error -y " + args + " \"" + out.string() + "\"";
    // A zero exit that leaves no file is also treated as a failure.
    if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(out))
        throw std::runtime_error("ffmpeg failed: " + cmd);
    return out;
}

} // namespace

std::u16string FileName(const std::filesystem::path& path) { return path.u16string(); }

const std::filesystem::path& MediaFolder() { return Folder(); }

std::filesystem::path WriteFile(const std::string& name, const std::string& bytes)
{
    const auto out = Folder() / name;
    // The stream is a temporary, so the file is closed before the path is returned; an existing
    // file is overwritten.
    std::ofstream(out, std::ios::binary) << bytes;
    return out;
}

const std::filesystem::path& MkvFixture()
{
    // The subtitle file is written inside the lambda so it exists before ffmpeg reads it. Inputs
    // are numbered in order: 0 is the picture, 1 the 440 Hz tone, 2 the 880 Hz tone and 3 the
    // subtitles.
    static const auto file = [] {
        const auto srt = WriteFile("subs.srt", "1\n00:00:00,000 --> 00:00:01,500\nHello subtitles\n\n");
        return Make(
            "clip.mkv",
            Picture(2, kWidth, kHeight, 25) + " " + Tone(2, 440) + " " + Tone(2, 880) + " -i \"" + srt.string() +
                "\" -map 0:v -map 1:a -map 2:a -map 3:s -c:v libx264 -preset ultrafast -pix_fmt "
                "yuv420p -c:a aac -c:s srt -metadata:s:a:0 language=eng -metadata:s:a:0 BPS=96000 -metadata:s:a:0 "
                "title=Main -metadata:s:a:1 language=ger -metadata:s:a:1 title=Комментарий "
                "-metadata:s:s:0 language=eng");
    }();
    return file;
}

const std::filesystem::path& AviFixture()
{
    static const auto file = Make("clip.avi", Picture(2, kWidth, kHeight, 25) + " " + Tone(2, 440) +
                                                  " -c:v mpeg4 -vtag XVID -q:v 2 -c:a libmp3lame -b:a 128k");
    return file;
}

std::filesystem::path OggCommentedFixture(std::size_t commentBytes)
{
    const std::string size = std::to_string(commentBytes);
    const auto meta = Folder() / ("comment-" + size + ".txt");
    if (!std::filesystem::exists(meta))
        std::ofstream(meta) << ";FFMETADATA1\ntitle=Clip\ncomment=" << std::string(commentBytes, 'x') << "\n";
    // For example, 1000 bytes gives comment-1000.txt and commented-1000.ogv; -map_metadata 2 takes
    // the global tags from the third input, the metadata file.
    return Make("commented-" + size + ".ogv", Picture(2, kWidth, kHeight, 25) + " " + Tone(2, 440) + " -i \"" +
                                                  meta.string() +
                                                  "\" -map 0:v -map 1:a -map_metadata 2 -c:v libtheora -c:a libvorbis");
}

const std::filesystem::path& MjpegFixture()
{
    static const auto file = Make("clip-mjpeg.avi", Picture(1, kWidth, kHeight, 25) + " " + Tone(1, 440) +
                                                        " -c:v mjpeg -pix_fmt yuvj420p -q:v 2 -c:a pcm_s16le");
    return file;
}

const std::filesystem::path& Mp4Fixture()
{
    static const auto file = Make("clip.mp4", Picture(2, kWidth, kHeight, 25) + " " + Tone(2, 440) +
                                                  " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac");
    return file;
}

const std::filesystem::path& AnamorphicFixture()
{
    // setsar=4/3 keeps 160x120 stored pixels but shows them 213.3 wide, and 213.3/120 is 16/9.
    static const auto file =
        Make("wide.mkv", Picture(2, kWidth, kHeight, 25) + " " + Tone(2, 440) +
                             " -vf setsar=4/3 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac");
    return file;
}

const std::filesystem::path& AudioFixture()
{
    static const auto file = Make("tone.flac", Tone(1, 440) + " -ac 2 -ar 44100");
    return file;
}

const std::filesystem::path& PcmMkvFixture()
{
    static const auto file = Make("tone-pcm.mkv", Tone(3, 440) + " -ac 2 -ar 44100 -c:a pcm_s16le");
    return file;
}

std::filesystem::path ToneClip(const std::string& name, int seconds)
{
    return Make(name, Tone(seconds, 440) + " -ac 2 -ar 44100");
}

std::filesystem::path TimedClip(const std::string& name, int seconds, int width, int height, int rate)
{
    // testsrc2 gives a moving test pattern instead of the two-colour picture.
    return Make(name, "-f lavfi -i testsrc2=s=" + std::to_string(width) + "x" + std::to_string(height) +
                          ":r=" + std::to_string(rate) + ":d=" + std::to_string(seconds) + " " + Tone(seconds, 440) +
                          " -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac");
}

} // namespace ktest::media
