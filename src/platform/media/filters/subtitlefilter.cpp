/*
 * Passes video pictures from the Input pin to the Output pin and draws the selected subtitle track
 * into each timed one. Tracks come either from subtitle files, decoded whole when put_FileName
 * loads them, or from the Subtitle pin, whose packets are decoded into the embedded track as they
 * arrive. Text events go into a libass track and are rendered for each picture; bitmap subtitles
 * are kept as RGBA pictures with their own times. lock_ ties together the main thread's
 * IDirectVobSub calls, the subtitle pin's decoding and the video pin's drawing.
 */
#include "media/filters/subtitlefilter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include <QString>

extern "C" {
#include <ass/ass.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "codepage/codepage.h"
#include "media/core/filterbase.h"
#include "media/core/uuids.h"
#include "media/filters/ffmediatypes.h"

namespace kolvarin::media {
namespace {

// A decoded bitmap subtitle, shown while startMs <= time < endMs at (x, y) in picture pixels, w by
// h.
struct Picture {
    int64_t startMs = 0, endMs = 0;
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<uint32_t> rgba; // 0xAARRGGBB
};

// One source of subtitles: styled text events and decoded pictures.
struct Track {
    // The name given by get_LanguageName.
    std::u16string name;
    // Empty for the embedded track, so get_FileName then gives an empty name.
    std::u16string file;
    // Null when libass could not start; then only pictures are drawn.
    ASS_Track* ass = nullptr;
    std::vector<Picture> pictures;
    // Packets of the embedded stream taken (start in ms, bytes): a seek
    // back reads them again, and the decoder numbers them anew.
    std::set<std::pair<int64_t, std::string>> received;
};

// Frees a codec context when its CodecPtr goes.
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;

// Returns a decoder for the given stream parameters, or null when none exists, params is null or
// opening fails.
CodecPtr OpenSubtitleCodec(const AVCodecParameters* params)
{
    const AVCodec* codec = params ? avcodec_find_decoder(params->codec_id) : nullptr;
    CodecPtr ctx(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!ctx || avcodec_parameters_to_context(ctx.get(), params) < 0)
        return nullptr;
    // Packet times are taken in milliseconds, the unit of every start and duration passed to
    // Decode.
    ctx->pkt_timebase = {1, 1000};
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return nullptr;
    return ctx;
}

// Saturates to 0..255.
uint8_t Clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Blends one colour with coverage a (0..255) into the I420 picture at (x, y).
void BlendPixel(AVFrame* f, int x, int y, int r, int g, int b, int a)
{
    // Pixels outside the frame and zero coverage are skipped, so callers may pass rectangles that
    // overhang the picture.
    if (a <= 0 || x < 0 || y < 0 || x >= f->width || y >= f->height)
        return;
    // Luma of the colour on a 16-based scale: white (255, 255, 255) gives 16 + 219 = 235.
    const int yy = 16 + (65481 * r + 128553 * g + 24966 * b) / 255000;
    uint8_t& Y = f->data[0][size_t(y) * f->linesize[0] + x];
    // Moves the pixel toward the colour by a/255: with Y = 100, yy = 235 and a = 128, Y becomes
    // 100 + 135 * 128 / 255 = 167. With a = 255 the colour replaces the pixel.
    Y = Clamp(Y + (yy - Y) * a / 255);
    // I420 holds one chroma sample per 2 by 2 block, and only the even pixel of each block writes
    // it, so each sample is blended once.
    if ((x & 1) || (y & 1))
        return;
    // Chroma is centred on 128, so grey colours leave U and V at 128.
    const int u = 128 + (-37797 * r - 74203 * g + 112000 * b) / 255000;
    const int v = 128 + (112000 * r - 93786 * g - 18214 * b) / 255000;
    uint8_t& U = f->data[1][size_t(y / 2) * f->linesize[1] + x / 2];
    uint8_t& V = f->data[2][size_t(y / 2) * f->linesize[2] + x / 2];
    U = Clamp(U + (u - U) * a / 255);
    V = Clamp(V + (v - V) * a / 255);
}

class SubtitleFilter final : public Extend<BaseFilter, IDirectVobSub> {
public:
    // Pins are added in the order Input, Output, Subtitle.
    SubtitleFilter() : Extend(CLSID_SubtitleFilter, u"DirectVobSub")
    {
        input_ = &AddInputPin(u"Input");
        output_ = &AddOutputPin(u"Output");
        subtitle_ = &AddInputPin(u"Subtitle");
        library_ = ass_library_init();
        if (library_) {
            // An empty callback keeps libass from printing its messages.
            ass_set_message_cb(
                library_, [](int, const char*, va_list, void*) {}, nullptr);
            // Without a library there is no renderer, and text tracks are never drawn.
            renderer_ = ass_renderer_init(library_);
        }
    }
    ~SubtitleFilter() override
    {
        for (auto& t : tracks_)
            if (t.ass)
                ass_free_track(t.ass);
        if (renderer_)
            ass_renderer_done(renderer_);
        if (library_)
            ass_library_done(library_);
    }

    // ---- pins
    HRESULT CheckMediaType(BasePin& pin, const AMMediaType& type) override
    {
        // The Subtitle pin takes subtitle or text types; the video pins go through the shared
        // picture type check.
        if (&pin == subtitle_)
            return type.majortype == MEDIATYPE_Subtitle || type.majortype == MEDIATYPE_Text ? S_OK
                                                                                            : VFW_E_TYPE_NOT_ACCEPTED;
        return CheckPassedPictureType(pin, *input_, *output_, type);
    }
    HRESULT GetMediaType(BasePin& pin, int position, AMMediaType* type) override
    {
        return GetPassedPictureType(pin, *input_, *output_, position, type);
    }
    HRESULT CompleteConnect(BasePin& pin, IPin*) override
    {
        // Connecting the subtitle pin opens its decoder and adds an embedded track after any file
        // tracks. That track becomes selected only when no track was selected yet, and each
        // connection adds a track of its own.
        if (&pin != subtitle_)
            return S_OK;
        CodecParametersPtr params = CodecParametersOfType(pin.CurrentMediaType());
        MutexLock lock(lock_);
        embeddedCodec_ = OpenSubtitleCodec(params.get());
        Track t;
        t.name = EmbeddedName(pin.CurrentMediaType());
        t.ass = NewAssTrack(embeddedCodec_.get());
        tracks_.push_back(std::move(t));
        embedded_ = static_cast<int>(tracks_.size()) - 1;
        if (selected_ < 0)
            selected_ = embedded_;
        return S_OK;
    }
    void BreakConnect(BasePin& pin) override
    {
        // Only the decoder goes; the embedded track keeps what it decoded and stays in the list.
        if (&pin == subtitle_) {
            MutexLock lock(lock_);
            embeddedCodec_.reset();
        }
    }

    HRESULT Receive(InputPin& pin, IMediaSample* sample) override
    {
        if (&pin == subtitle_)
            return ReceiveSubtitle(sample);
        // Samples without a picture, or with no output connected, are dropped with success.
        const AVFrame* frame = FrameOf(sample);
        if (!frame || !output_->IsConnected())
            return S_OK;
        REFERENCE_TIME start = 0, stop = 0;
        // Untimed pictures pass through with no subtitles.
        const bool timed = Succeeded(sample->GetTime(&start, &stop));
        ComPtr<MediaSample> out = MakeCom<MediaSample>(0);
        AVFrame* work = nullptr;
        // Sample times run from the segment start, so adding it gives the stream time, and /10000
        // turns 100 ns into ms: 5,000,000 + 20,000,000 gives 2500 ms.
        if (timed)
            work = Draw(frame, (start + videoSegment_) / 10000);
        // When nothing is drawn, the input frame itself goes out.
        out->AttachFrame(work ? work : frame);
        av_frame_free(&work);
        if (timed)
            out->SetTime(&start, &stop);
        // Every output sample is a sync point.
        out->SetSyncPoint(true);
        AMMediaType changed;
        // A type change on the input is passed on to the output pin and to its sample.
        if (sample->GetMediaType(&changed) == S_OK) {
            output_->SetCurrentMediaType(changed);
            out->SetMediaType(&changed);
        }
        return output_->Deliver(out.get());
    }
    HRESULT EndOfStream(InputPin& pin) override
    {
        // Only the video input's ends and flushes go downstream; the subtitle pin's are absorbed.
        return &pin == input_ && output_->IsConnected() ? output_->DeliverEndOfStream() : S_OK;
    }
    HRESULT BeginFlush(InputPin& pin) override
    {
        return &pin == input_ && output_->IsConnected() ? output_->DeliverBeginFlush() : S_OK;
    }
    HRESULT EndFlush(InputPin& pin) override
    {
        return &pin == input_ && output_->IsConnected() ? output_->DeliverEndFlush() : S_OK;
    }
    HRESULT NewSegment(InputPin& pin, REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override
    {
        // The subtitle segment start is kept to turn subtitle sample times into stream times;
        // nothing is forwarded.
        if (&pin == subtitle_) {
            subtitleSegment_ = start;
            return S_OK;
        }
        videoSegment_ = start;
        return output_->IsConnected() ? output_->DeliverNewSegment(start, stop, rate) : S_OK;
    }

    // ---- IDirectVobSub
    HRESULT put_FileName(const std::u16string& file) override
    {
        // The file is decoded whole before the lock is taken, so drawing does not wait on the
        // load.
        Track t;
        t.file = file;
        // The track's name is the file's name without its folder.
        t.name = codepage::FileNameToUtf16(std::filesystem::path(codepage::Utf16ToFileName(file)).filename().string());
        if (!LoadFile(file, t))
            return E_FAIL;
        MutexLock lock(lock_);
        tracks_.push_back(std::move(t));
        // A loaded file becomes the selected language.
        selected_ = static_cast<int>(tracks_.size()) - 1;
        return S_OK;
    }
    HRESULT get_FileName(std::u16string* file) override
    {
        if (!file)
            return E_POINTER;
        MutexLock lock(lock_);
        *file = selected_ >= 0 ? tracks_[selected_].file : std::u16string();
        return S_OK;
    }
    HRESULT get_LanguageCount(int32_t* count) override
    {
        if (!count)
            return E_POINTER;
        MutexLock lock(lock_);
        *count = static_cast<int32_t>(tracks_.size());
        return S_OK;
    }
    HRESULT get_LanguageName(int32_t index, std::u16string* name) override
    {
        if (!name)
            return E_POINTER;
        MutexLock lock(lock_);
        if (index < 0 || index >= static_cast<int32_t>(tracks_.size()))
            return E_INVALIDARG;
        *name = tracks_[index].name;
        return S_OK;
    }
    HRESULT get_EmbeddedLanguage(int32_t* index) override
    {
        if (!index)
            return E_POINTER;
        // Stays -1 until the Subtitle pin has connected.
        MutexLock lock(lock_);
        *index = embedded_;
        return S_OK;
    }
    HRESULT get_SelectedLanguage(int32_t* index) override
    {
        if (!index)
            return E_POINTER;
        MutexLock lock(lock_);
        *index = selected_;
        return S_OK;
    }
    HRESULT put_SelectedLanguage(int32_t index) override
    {
        // Out-of-range indexes leave the selection as it was.
        MutexLock lock(lock_);
        if (index < 0 || index >= static_cast<int32_t>(tracks_.size()))
            return E_INVALIDARG;
        selected_ = index;
        return S_OK;
    }
    HRESULT get_HideSubtitles(bool* hide) override
    {
        if (!hide)
            return E_POINTER;
        *hide = hide_;
        return S_OK;
    }
    HRESULT put_HideSubtitles(bool hide) override
    {
        // Atomic, so drawing reads it without lock_.
        hide_ = hide;
        return S_OK;
    }
    // These settings are accepted and ignored.
    HRESULT put_OSD(bool) override { return S_OK; }
    HRESULT put_PreBuffering(bool) override { return S_OK; }
    HRESULT put_VobSubSettings(bool, bool, bool) override { return S_OK; }
    HRESULT put_LoadSettings(int32_t, bool, bool, bool) override { return S_OK; }

private:
    static std::u16string EmbeddedName(const AMMediaType& type)
    {
        // Prefers the stream's track name, then its language code with zero bytes skipped, then
        // Embedded.
        if (auto info = ReadSubtitleInfo(type.formatBytes())) {
            if (!info->TrackName.empty())
                return info->TrackName;
            std::u16string lang;
            for (char c : info->IsoLang)
                if (c)
                    lang += static_cast<char16_t>(c);
            if (!lang.empty())
                return lang;
        }
        return u"Embedded";
    }

    // lock_ held or the track not shared yet.
    ASS_Track* NewAssTrack(AVCodecContext* codec)
    {
        // Null without libass; a track like that draws bitmap pictures only.
        if (!library_)
            return nullptr;
        ASS_Track* t = ass_new_track(library_);
        // The decoder's subtitle header gives the track its styles before any event arrives.
        if (t && codec && codec->subtitle_header && codec->subtitle_header_size > 0)
            ass_process_codec_private(t, reinterpret_cast<char*>(codec->subtitle_header), codec->subtitle_header_size);
        return t;
    }

    // The source now sends another of its streams: the embedded language
    // starts afresh with that stream's codec, so nothing of the old one
    // shows.
    void SwitchEmbedded(const AMMediaType& type) REQUIRES(lock_)
    {
        // Nothing happens before the Subtitle pin has connected.
        if (embedded_ < 0)
            return;
        CodecParametersPtr params = CodecParametersOfType(type);
        embeddedCodec_ = OpenSubtitleCodec(params.get());
        Track& t = tracks_[embedded_];
        if (t.ass)
            ass_free_track(t.ass);
        t.ass = NewAssTrack(embeddedCodec_.get());
        // The old stream's pictures and received packets are dropped along with its text.
        t.pictures.clear();
        t.received.clear();
        t.name = EmbeddedName(type);
    }

    // Adds what one decoded subtitle holds to a track (start/duration in ms).
    static void AddSubtitle(Track& t, const AVSubtitle& sub, int64_t startMs, int64_t durationMs)
    {
        // Each rect is either text for libass or a palette bitmap; other kinds are ignored.
        for (unsigned i = 0; i < sub.num_rects; ++i) {
            const AVSubtitleRect* r = sub.rects[i];
            if (r->type == SUBTITLE_ASS && r->ass && t.ass) {
                // libass keeps the event with its start and duration in ms.
                ass_process_chunk(t.ass, r->ass, static_cast<int>(std::strlen(r->ass)), startMs, durationMs);
            } else if (r->type == SUBTITLE_BITMAP && r->w > 0 && r->h > 0 && r->w <= 8192 && r->h <= 8192 &&
                       r->data[0] && r->data[1]) {
                // Bitmaps up to 8192 pixels a side, with both an index plane and a palette, are
                // kept.
                Picture p;
                p.startMs = startMs + sub.start_display_time;
                // The end comes from the subtitle when it states one past its start, else from the
                // packet's duration: a start of 10,000 ms with display times 0 and 0 and a 3000 ms
                // duration gives 10,000..13,000.
                p.endMs = sub.end_display_time > sub.start_display_time ? startMs + sub.end_display_time
                                                                        : startMs + durationMs;
                p.x = r->x;
                p.y = r->y;
                p.w = r->w;
                p.h = r->h;
                p.rgba.resize(size_t(r->w) * r->h);
                // data[1] holds the palette of 0xAARRGGBB colours, indexed by the bytes of
                // data[0].
                const auto* palette = reinterpret_cast<const uint32_t*>(r->data[1]);
                for (int y = 0; y < r->h; ++y)
                    for (int x = 0; x < r->w; ++x) {
                        const uint8_t index = r->data[0][size_t(y) * r->linesize[0] + x];
                        // Indexes past the palette become fully transparent.
                        p.rgba[size_t(y) * r->w + x] = index < r->nb_colors ? palette[index] : 0;
                    }
                t.pictures.push_back(std::move(p));
            }
        }
    }

    // Reads the best subtitle stream of the file through FFmpeg and decodes all its packets into
    // t. It is false when the file does not open, has no such stream or has no decoder for it; a
    // decoder found counts as success even if nothing decodes.
    bool LoadFile(const std::u16string& file, Track& t)
    {
        const std::string path = codepage::Utf16ToFileName(file);
        AVFormatContext* fmt = nullptr;
        if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
            return false;
        bool ok = false;
        if (avformat_find_stream_info(fmt, nullptr) >= 0) {
            const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
            CodecPtr codec = index >= 0 ? OpenSubtitleCodec(fmt->streams[index]->codecpar) : nullptr;
            if (codec) {
                t.ass = NewAssTrack(codec.get());
                const AVStream* st = fmt->streams[index];
                AVPacket* packet = av_packet_alloc();
                while (packet && av_read_frame(fmt, packet) >= 0) {
                    // Packet times are rescaled from the stream's time base to ms.
                    if (packet->stream_index == index)
                        Decode(*codec, packet, av_rescale_q(packet->pts, st->time_base, {1, 1000}),
                               av_rescale_q(packet->duration, st->time_base, {1, 1000}), t);
                    // The same packet is reused for each read.
                    av_packet_unref(packet);
                }
                av_packet_free(&packet);
                ok = true;
            }
        }
        avformat_close_input(&fmt);
        return ok;
    }

    static void Decode(AVCodecContext& codec, AVPacket* packet, int64_t startMs, int64_t durationMs, Track& t)
    {
        AVSubtitle sub{};
        int got = 0;
        // Failures and packets that yield no subtitle add nothing; only a decoded subtitle needs
        // freeing.
        if (avcodec_decode_subtitle2(&codec, &sub, &got, packet) >= 0 && got) {
            AddSubtitle(t, sub, startMs, durationMs);
            avsubtitle_free(&sub);
        }
    }

    HRESULT ReceiveSubtitle(IMediaSample* sample)
    {
        REFERENCE_TIME start = 0, stop = 0;
        // Untimed subtitle samples are dropped.
        if (Failed(sample->GetTime(&start, &stop)))
            return S_OK;
        uint8_t* data = nullptr;
        sample->GetPointer(&data);
        const int length = sample->GetActualDataLength();
        AVPacket* packet = av_packet_alloc();
        // Allocation failures drop the sample but report success, so the source keeps sending.
        if (!packet || av_new_packet(packet, length) < 0) {
            av_packet_free(&packet);
            return S_OK;
        }
        std::memcpy(packet->data, data, static_cast<size_t>(length));
        // Stream time in ms, as in Receive; a stop before the start gives duration 0.
        const int64_t startMs = (start + subtitleSegment_) / 10000;
        packet->pts = startMs;
        packet->duration = std::max<int64_t>(0, (stop - start) / 10000);
        MutexLock lock(lock_);
        AMMediaType changed;
        // A type change means the source switched streams, so the embedded track restarts before
        // this packet is decoded into it.
        if (sample->GetMediaType(&changed) == S_OK)
            SwitchEmbedded(changed);
        // A packet seen before with the same start and bytes, as after a seek back, is not decoded
        // twice. Decoding also needs an open decoder and an embedded track.
        if (embeddedCodec_ && embedded_ >= 0 &&
            tracks_[embedded_].received.emplace(startMs, std::string(reinterpret_cast<char*>(data), length)).second)
            Decode(*embeddedCodec_, packet, startMs, packet->duration, tracks_[embedded_]);
        av_packet_free(&packet);
        return S_OK;
    }

    // A writable copy of the picture with the subtitles of time ms drawn in;
    // nullptr when nothing shows.
    AVFrame* Draw(const AVFrame* frame, int64_t ms)
    {
        // Checked before the lock, so hidden subtitles cost no locking.
        if (hide_)
            return nullptr;
        MutexLock lock(lock_);
        if (selected_ < 0 || selected_ >= static_cast<int>(tracks_.size()))
            return nullptr;
        Track& t = tracks_[selected_];
        ASS_Image* images = nullptr;
        if (t.ass && renderer_) {
            // The renderer is resized and its fonts set only when the picture size changes.
            if (frameSize_ != std::pair{frame->width, frame->height}) {
                frameSize_ = {frame->width, frame->height};
                ass_set_frame_size(renderer_, frame->width, frame->height);
                ass_set_storage_size(renderer_, frame->width, frame->height);
                ass_set_fonts(renderer_, nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
            }
            int changed = 0;
            // Text images for ms, as a linked list that is empty when no event shows.
            images = ass_render_frame(renderer_, t.ass, ms, &changed);
        }
        const bool pictures = std::any_of(t.pictures.begin(), t.pictures.end(),
                                          [ms](const Picture& p) { return p.startMs <= ms && ms < p.endMs; });
        // With nothing to draw, the picture is not copied.
        if (!images && !pictures)
            return nullptr;
        AVFrame* work = av_frame_clone(frame);
        // make_writable copies the data when the clone shares it, so the input picture stays as it
        // was.
        if (!work || av_frame_make_writable(work) < 0) {
            av_frame_free(&work);
            return nullptr;
        }
        for (const ASS_Image* img = images; img; img = img->next) {
            // libass colours are RGBA with the low byte as transparency, so opacity is 255 minus
            // it. Bitmap coverage 200 at alpha 64 blends with 200 * 191 / 255 = 149.
            const int r = img->color >> 24 & 0xFF, g = img->color >> 16 & 0xFF, b = img->color >> 8 & 0xFF;
            const int opacity = 255 - static_cast<int>(img->color & 0xFF);
            for (int y = 0; y < img->h; ++y)
                for (int x = 0; x < img->w; ++x)
                    BlendPixel(work, img->dst_x + x, img->dst_y + y, r, g, b,
                               img->bitmap[size_t(y) * img->stride + x] * opacity / 255);
        }
        // Bitmap pictures go on top of the text, and their alpha byte is the coverage.
        for (const Picture& p : t.pictures)
            if (p.startMs <= ms && ms < p.endMs)
                for (int y = 0; y < p.h; ++y)
                    for (int x = 0; x < p.w; ++x) {
                        const uint32_t c = p.rgba[size_t(y) * p.w + x];
                        BlendPixel(work, p.x + x, p.y + y, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF, c >> 24);
                    }
        return work;
    }

    InputPin* input_;
    OutputPin* output_;
    InputPin* subtitle_;
    ASS_Library* library_ = nullptr;
    // The languages and the drawing, between the main thread, the subtitle
    // pin's thread and the video pin's thread; taken alone.
    Mutex lock_;
    ASS_Renderer* renderer_ GUARDED_BY(lock_) = nullptr;
    std::vector<Track> tracks_ GUARDED_BY(lock_);
    // Indexes into tracks_; -1 for none.
    int selected_ GUARDED_BY(lock_) = -1, embedded_ GUARDED_BY(lock_) = -1;
    // Decoder for the Subtitle pin's current stream; null while that pin is not connected.
    CodecPtr embeddedCodec_ GUARDED_BY(lock_);
    std::atomic<bool> hide_{false};
    // The size last given to the renderer; 0 by 0 forces the first setup.
    std::pair<int, int> frameSize_ GUARDED_BY(lock_){0, 0};
    // Segment starts in 100 ns, set by NewSegment on each input.
    REFERENCE_TIME videoSegment_ = 0, subtitleSegment_ = 0;
};

} // namespace

ComPtr<IBaseFilter> MakeSubtitleFilter()
{
    return ComPtr<IBaseFilter>(static_cast<IBaseFilter*>(MakeCom<SubtitleFilter>().get()));
}

} // namespace kolvarin::media
