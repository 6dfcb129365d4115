// The codec of a sound as the file-information dialog and the media
// information balloon name it: the format database's name where it has one,
// FFmpeg's where it has none, and the rate FFmpeg measured where the stream
// states none.
#include <string>

#include <QPlainTextEdit>
#include <QStringList>

#include <gtest/gtest.h>

#include "audio_fixtures.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kcodecnames.h"
#include "core/settings/kconfig.h"
#include "core/settings/kformatdb.h"
#include "core/text/kstrings.h"
#include "forms/playlistdialogs/edititemform.h"
#include "media/filters/mediadet.h"
#include "video/kstreaminfo.h"

using namespace kolvarin;
namespace ka = ktest::audio;

namespace {

struct TCodecCase {
    const char* File;
    const char* Args;
    const char* Name;
};

// One second of the reference sound in each format ffmpeg writes.
const TCodecCase kCases[] = {
    {"codec.flac", "-c:a flac", "FLAC"},
    {"codec.ogg", "-c:a libvorbis", "Vorbis"},
    {"codec.opus", "-c:a libopus", "Opus"},
    {"codec-alac.m4a", "-c:a alac", "ALAC"},
    {"codec.tta", "-c:a tta", "TTA"},
    {"codec.wv", "-c:a wavpack", "WavPack"},
    // The database's own name stands.
    {"codec.mp3", "-c:a libmp3lame", "MPEG1 Layer-3"},
};

class CodecNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        Config = &config_;
        Playlist = &list_;
        SetDefaultAudioFormats(audioFormats_);
        AudioFormatDB = &audioFormats_;
    }
    void TearDown() override
    {
        AudioFormatDB = nullptr;
        Playlist = nullptr;
        Config = nullptr;
    }

    TKConfig config_;
    TKPlaylist list_;
    TKFormatDatabase audioFormats_;
};

TEST_F(CodecNames, TheFileInformationNamesEveryCodecAndItsRate)
{
    TfrmEditItem form;
    for (const TCodecCase& c : kCases) {
        SCOPED_TRACE(c.File);
        const auto file = ka::encodedReference(c.File, c.Args);
        ASSERT_FALSE(file.empty());
        PlaylistAdd(u"x", Utf8ToUtf16(file.string()), "00:00:01", false, "00");
        ASSERT_TRUE(form.LoadEntry(PlaylistCount() - 1));
        const QStringList lines = form.memFileInfo->toPlainText().split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        const QString audio = lines.filter(QStringLiteral("Audio format: ")).value(0);
        EXPECT_TRUE(
            audio.startsWith(QStringLiteral("Audio format: ") + QString::fromLatin1(c.Name) + QStringLiteral(", ")))
            << audio.toStdString();
        EXPECT_FALSE(audio.contains(QStringLiteral("Unknown"))) << audio.toStdString();
        EXPECT_FALSE(audio.contains(QStringLiteral(" 0 kBit/s"))) << audio.toStdString();
        EXPECT_FALSE(audio.contains(QStringLiteral("- kBit/s"))) << audio.toStdString();
    }
}

// What the balloon and the on-screen text of a sound the video side plays
// read: the stream record of the splitter's type.
TEST_F(CodecNames, TheStreamRecordOfASoundNamesItsCodecAndRate)
{
    for (const TCodecCase& c : kCases) {
        SCOPED_TRACE(c.File);
        const auto file = ka::encodedReference(c.File, c.Args);
        ASSERT_FALSE(file.empty());
        media::ComPtr<media::IMediaDet> detector = media::MakeMediaDet();
        int32_t streams = 0;
        ASSERT_TRUE(detector && media::Succeeded(detector->put_Filename(Utf8ToUtf16(file.string()))) &&
                    media::Succeeded(detector->get_OutputStreams(&streams)) && streams == 1);
        detector->put_CurrentStream(0);
        media::AMMediaType type;
        ASSERT_TRUE(media::Succeeded(detector->get_StreamMediaType(&type)));
        const video::TKMediaFormat format = video::MediaTypeToStreamInfo(type);
        media::FreeMediaType(type);
        EXPECT_EQ(format.Codec, c.Name);
        EXPECT_GT(format.BitRate, 0);
    }
}

} // namespace
