/*
 * Reads audio CD tracks, from a drive or a .cue, .toc or .nrg image, through libcdio's paranoia
 * reader and gives each as a PcmSource of 44.1 kHz stereo floats. CdDisc::open checks the disc's
 * track numbering. openTrack maps a zero-based track index to the disc's track number and opens a
 * cdda drive and paranoia reader on the disc's CdIo handle. It wraps the CdTrackSource in a
 * read-ahead source. The track source owns the disc, so the CdIo handle is destroyed only after
 * the drive and paranoia objects that use it. cdDrives returns the list set by setCdDrives when it
 * is not empty, else libcdio's devices.
 */
#include "audio/cd_source.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "audio/bass.h"
#include "audio/cd_drives.h"
#include "audio/read_ahead_source.h"

namespace kolvarin::audio {
namespace {

constexpr int kFramesPerSector = CDIO_CD_FRAMESIZE_RAW / 4; // 588

// Guards the drives' override; taken alone.
std::mutex drivesMutex;
std::vector<std::string> drivesOverride;

driver_id_t driverFor(const std::string& path)
{
    // Only the last four characters are compared, in all lower or all upper case. ".Cue" falls
    // through to a device, as does a path of four characters or fewer.
    const std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
    if (ext == ".cue" || ext == ".CUE")
        return DRIVER_BINCUE;
    if (ext == ".toc" || ext == ".TOC")
        return DRIVER_CDRDAO;
    if (ext == ".nrg" || ext == ".NRG")
        return DRIVER_NRG;
    return DRIVER_DEVICE;
}

} // namespace

std::vector<std::string> cdDrives()
{
    {
        std::lock_guard lock(drivesMutex);
        // A non-empty override wins, and setting an empty list brings back the device scan. The
        // copy is made while the lock is held.
        if (!drivesOverride.empty())
            return drivesOverride;
    }
    std::vector<std::string> drives;
    if (char** list = cdio_get_devices(DRIVER_DEVICE)) {
        for (char** p = list; *p; ++p)
            drives.emplace_back(*p);
        cdio_free_device_list(list);
    }
    return drives;
}

void setCdDrives(std::vector<std::string> drives)
{
    std::lock_guard lock(drivesMutex);
    drivesOverride = std::move(drives);
}

std::unique_ptr<CdDisc> CdDisc::open(const std::string& drive)
{
    // A library does not write to the program's stderr.
    static const bool quiet = (cdio_log_set_handler([](cdio_log_level_t, const char*) {}), true);
    (void)quiet;
    CdIo_t* cdio = cdio_open(drive.c_str(), driverFor(drive));
    if (!cdio)
        return nullptr;
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    // An invalid first track, an invalid count or a disc without tracks gives no CdDisc.
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
        cdio_destroy(cdio);
        return nullptr;
    }
    std::unique_ptr<CdDisc> disc(new CdDisc());
    disc->cdio_ = cdio;
    disc->first_ = first;
    disc->count_ = count;
    return disc;
}

CdDisc::~CdDisc()
{
    if (cdio_)
        cdio_destroy(static_cast<CdIo_t*>(cdio_));
}

int CdDisc::tracks() const { return count_; }

std::int64_t CdDisc::trackBytes(int track) const
{
    // track is zero-based within count_. With first_ 1, track 0 is the disc's track 1. Data tracks
    // and tracks with no sectors give -1. For example, 10000 sectors give 23,520,000 bytes.
    if (track < 0 || track >= count_)
        return -1;
    auto* cdio = static_cast<CdIo_t*>(cdio_);
    const track_t t = static_cast<track_t>(first_ + track);
    if (cdio_get_track_format(cdio, t) != TRACK_FORMAT_AUDIO)
        return -1;
    const unsigned int sectors = cdio_get_track_sec_count(cdio, t);
    return sectors == 0 ? -1 : static_cast<std::int64_t>(sectors) * CDIO_CD_FRAMESIZE_RAW;
}

class CdTrackSource final : public PcmSource {
public:
    CdTrackSource(std::unique_ptr<CdDisc> disc, cdrom_drive_t* drive, cdrom_paranoia_t* paranoia, lsn_t first,
                  std::int64_t sectors)
        : disc_(std::move(disc)), drive_(drive), paranoia_(paranoia), first_(first), sectors_(sectors)
    {
        // The first read starts at the track's first sector.
        cdio_paranoia_seek(paranoia_, first_, SEEK_SET);
    }
    ~CdTrackSource() override
    {
        cdio_paranoia_free(paranoia_);
        cdio_cddap_close_no_free_cdio(drive_);
    }
    PcmFormat format() const override { return {44100, 2, bass::kCtypeCd, 16}; }
    std::int64_t length() const override { return sectors_ * kFramesPerSector; }

    std::int64_t read(float* out, std::int64_t frames, ReadStatus& status) override
    {
        std::int64_t done = 0;
        while (done < frames && sector_ < sectors_) {
            if (!loaded_) {
                // One sector per call. A null result stops the loop, and the short count is then
                // reported as Ended. The sector is copied so that its frames can be taken across
                // several read calls.
                const int16_t* data = cdio_paranoia_read(paranoia_, nullptr);
                if (!data)
                    break;
                std::copy_n(data, kFramesPerSector * 2, samples_);
                loaded_ = true;
            }
            // With 1000 frames asked and offset_ 500, 88 frames finish this sector, and the loop
            // loads the next one.
            const std::int64_t n = std::min<std::int64_t>(frames - done, kFramesPerSector - offset_);
            for (std::int64_t i = 0; i < n * 2; ++i)
                out[done * 2 + i] = samples_[offset_ * 2 + i] / 32768.0f;
            done += n;
            offset_ += static_cast<int>(n);
            if (offset_ == kFramesPerSector) {
                offset_ = 0;
                loaded_ = false;
                ++sector_;
            }
        }
        // Only Ok or Ended is given: the end of the track and a failed sector read both look like
        // an end.
        status = done < frames ? ReadStatus::Ended : ReadStatus::Ok;
        return done;
    }

    bool seek(std::int64_t frame) override
    {
        if (frame < 0 || frame > length())
            return false;
        // Frame 1000 is sector 1, offset 412. Seeking to length() is allowed: the next read
        // returns 0 frames and Ended.
        sector_ = frame / kFramesPerSector;
        offset_ = static_cast<int>(frame % kFramesPerSector);
        loaded_ = false;
        // The partial sector is read again from its start, and offset_ skips into it.
        cdio_paranoia_seek(paranoia_, static_cast<int32_t>(first_ + sector_), SEEK_SET);
        return true;
    }
    std::int64_t filePosition(DWORD mode) const override
    {
        switch (mode) {
        // Positions are whole sectors in raw bytes. They are read from the atomic sector_, so
        // another thread can ask while reading goes on.
        case bass::kFilePosCurrent: return sector_ * CDIO_CD_FRAMESIZE_RAW;
        case bass::kFilePosDownload:
        case bass::kFilePosEnd: return sectors_ * CDIO_CD_FRAMESIZE_RAW;
        default: return -1;
        }
    }

private:
    std::unique_ptr<CdDisc> disc_;
    cdrom_drive_t* drive_;
    cdrom_paranoia_t* paranoia_;
    lsn_t first_;
    std::int64_t sectors_;
    std::atomic<std::int64_t> sector_{0}; // read for file positions while the drive reads
    int offset_ = 0;
    bool loaded_ = false;
    int16_t samples_[kFramesPerSector * 2] = {};
};

std::unique_ptr<PcmSource> CdDisc::openTrack(std::unique_ptr<CdDisc> disc, int track, int& error)
{
    const std::int64_t bytes = disc->trackBytes(track);
    if (bytes < 0) {
        // Any problem with the index or the track's format is reported as a drive error.
        error = bass::kErrorCdDrive;
        return nullptr;
    }
    auto* cdio = static_cast<CdIo_t*>(disc->cdio_);
    const lsn_t first = cdio_get_track_lsn(cdio, static_cast<track_t>(disc->first_ + track));
    // The drive is always closed without freeing the CdIo handle, which the CdDisc still owns.
    cdrom_drive_t* drive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    if (!drive || cdio_cddap_open(drive) != 0) {
        if (drive)
            cdio_cddap_close_no_free_cdio(drive);
        error = bass::kErrorCdDrive;
        return nullptr;
    }
    cdrom_paranoia_t* paranoia = cdio_paranoia_init(drive);
    if (!paranoia) {
        cdio_cddap_close_no_free_cdio(drive);
        error = bass::kErrorCdDrive;
        return nullptr;
    }
    // XOR clears the never-skip bit from full checking, so paranoia may give up on a sector after
    // its retries instead of retrying forever.
    cdio_paranoia_modeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    // A drive may take seconds to spin up: the mixer never waits for it.
    ReadAheadOptions readAhead;
    readAhead.rebuffer = true;
    // bytes is always sectors × 2352, so dividing gives the exact sector count back.
    return makeReadAheadSource(
        std::make_unique<CdTrackSource>(std::move(disc), drive, paranoia, first, bytes / CDIO_CD_FRAMESIZE_RAW),
        std::move(readAhead));
}

} // namespace kolvarin::audio
